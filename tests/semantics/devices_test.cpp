// The device class builders: a device class with its type, its object at a fixed address,
// its fields at absolute addresses in a member list of its own, and named constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ParseTree;
using testsupport::ShowTree;

int32_t Word(const char* text) { return InternText(text, WordKind); }

class DeviceBuilders : public testsupport::FreshRun {
 protected:
  Node* int_ = nullptr;
  Node* list_ = nullptr;      // the list the device is declared in
  Node* class_ = nullptr;
  Node* members_ = nullptr;
  Node* place_ = nullptr;
  Node* previous_ = nullptr;

  void SetUp() override {
    FreshRun::SetUp();
    int_ = ParseTree("ty{\"int\"}(-, sz{2}())");
    previous_ = ParseTree("df{\"before\"}()");
  }

  testsupport::TreeNames Names() const {
    return {{"int", int_}, {"class", class_}, {"previous", previous_}};
  }

  // Declares the device Dev at address with size, and the fields (name, offset) in order;
  // gives the last field.
  Node* Declare(int32_t address, int32_t size, std::initializer_list<std::pair<const char*, int32_t>> fields) {
    EXPECT_EQ(BasicIOclass(Word("Dev"), address, size, previous_, nullptr, &list_, &class_,
                           &members_, &place_),
              1);
    Node* field = nullptr;
    for (const auto& [name, offset] : fields) {
      EXPECT_EQ(BasicIOfield(Word(name), offset, class_, int_, place_, field, members_, &members_,
                             &field),
                1)
          << name;
    }
    Node* result = nullptr;
    EXPECT_EQ(BasicIOparts(class_, field, members_, &result), 1);
    EXPECT_EQ(result, class_);
    return field;
  }

  Node* Bound(const char* name, Node* list) {
    Node* value = nullptr;
    int32_t level = 0;
    From(Word(name), list, &value, &level);
    return value;
  }
};

TEST_F(DeviceBuilders, DeviceObjectTrees) {
  Node* last = Declare(-48, 4, {{"first", 44}, {"second", 0}, {"third", 2}});
  // The device variable, its class type and its class; the type and the class form a cycle.
  EXPECT_EQ(ShowTree(Bound("Dev", list_), Names()),
            "vr{\"Dev\"}(-, ty{\"Dev\"}(-, sz{4}(), $class), up{$class}(), cn{-48}())");
  EXPECT_EQ(ShowTree(class_, {{"int", int_}}),
            "#1=cl{\"Dev\"}(-, ty{\"Dev\"}(-, sz{4}(), #1), -, "
            "#2=vr{\"third\"}(#3=vr{\"second\"}(#4=vr{\"first\"}(-, $int, up{#1}(), cn{-4}()), $int, "
            "up{#1}(), cn{-48}()), $int, up{#1}(), cn{-46}()), "
            "[\"third\"=#2, \"second\"=#3, \"first\"=#4, -1=#1, ^], sz())");
  EXPECT_EQ(AsTree(class_)->slot[5], members_);
  EXPECT_EQ(AsTree(class_)->slot[4], last);
  EXPECT_EQ(ShowTree(place_), "cn{-48}()");
  // The member list: fields newest first, the owner key, the level mark; all at level 1.
  int32_t keys[6] = {};
  int i = 0;
  for (Node* c = members_; c != nullptr; c = AsEnv(c)->next, ++i) {
    ASSERT_LT(i, 5);
    EXPECT_EQ(AsEnv(c)->level, 1);
    keys[i] = AsEnv(c)->key;
  }
  EXPECT_EQ(i, 5);
  EXPECT_EQ(keys[0], Word("third"));
  EXPECT_EQ(keys[2], Word("first"));
  EXPECT_EQ(keys[3], KeyOwner);
  EXPECT_EQ(keys[4], 0);
  // The device list holds the device alone, at level 0.
  EXPECT_EQ(AsEnv(list_)->next, nullptr);
  EXPECT_EQ(AsEnv(list_)->level, 0);
}

TEST_F(DeviceBuilders, FieldPlaces) {
  struct Case {
    const char* base;
    int32_t offset;
    const char* place;
  };
  const Case cases[] = {
      {"cn{-48}()", 44, "cn{-4}()"},  // beyond the class's size: accepted
      {"cn{-10}()", 0, "cn{-10}()"},
      {"cn{0}()", 0, "cn{0}()"},
      {"cn{2147483647}()", 1, "cn{-2147483648}()"},  // 32-bit sum without a range check
  };
  for (const Case& c : cases) {
    Node* list = nullptr;
    Node* field = nullptr;
    ASSERT_EQ(BasicIOfield(Word("f"), c.offset, nullptr, int_, ParseTree(c.base), nullptr, nullptr,
                           &list, &field),
              1);
    EXPECT_EQ(ShowTree(field, Names()), std::string("vr{\"f\"}(-, $int, up(), ") + c.place + ")")
        << c.base << " + " << c.offset;
  }
}

TEST_F(DeviceBuilders, ConstantAndPreviousItems) {
  Node* list = nullptr;
  Node* constant = nullptr;
  ASSERT_EQ(BasicIOconst(Word("DoText"), 32768, int_, previous_, nullptr, &list, &constant), 1);
  EXPECT_EQ(ShowTree(constant, Names()), "df{\"DoText\"}($previous, $int, cn{32768}())");
  EXPECT_EQ(Bound("DoText", list), constant);
  // The previous item of a device class is part of no tree.
  Declare(-8, 2, {{"datum", 0}});
  EXPECT_EQ(AsTree(class_)->slot[1], nullptr);
  EXPECT_EQ(AsTree(Bound("Dev", list_))->slot[1], nullptr);
}

TEST_F(DeviceBuilders, NamesBoundTwiceAreRefused) {
  Node* list = nullptr;
  Node* constant = nullptr;
  ASSERT_EQ(BasicIOconst(Word("k"), 1, int_, nullptr, nullptr, &list, &constant), 1);
  Node* before = list;
  Node* again = reinterpret_cast<Node*>(1);
  EXPECT_EQ(BasicIOconst(Word("k"), 2, int_, nullptr, list, &again, &constant), 0);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(list, before);
  again = reinterpret_cast<Node*>(1);
  Node* field = nullptr;
  EXPECT_EQ(BasicIOfield(Word("k"), 0, nullptr, int_, nullptr, nullptr, list, &again, &field), 0);
  EXPECT_EQ(again, nullptr);
  Node* classNode = nullptr;
  Node* members = nullptr;
  Node* place = nullptr;
  again = reinterpret_cast<Node*>(1);
  EXPECT_EQ(BasicIOclass(Word("k"), -2, 2, nullptr, list, &again, &classNode, &members, &place), 0);
  EXPECT_EQ(again, nullptr);
  // Only a class node can be completed.
  Node* result = nullptr;
  EXPECT_EQ(BasicIOparts(ParseTree("ty()"), nullptr, nullptr, &result), 0);
}

// The entry line shows the in-parameters, previous included; the exit line the outputs.
TEST_F(DeviceBuilders, TraceLines) {
  const int32_t name = Word("Dev");
  const std::string trace = Traced(1, [&] {
    BasicIOclass(name, -48, 4, previous_, nullptr, &list_, &class_, &members_, &place_);
  });
  EXPECT_EQ(trace.rfind("+BasicIOclass " + std::to_string(name) + " -48 4 <df", 0), 0u) << trace;
  // newList, classNode, memberList, place
  EXPECT_NE(trace.find("-BasicIOclass; <cl "), std::string::npos) << trace;
}

}  // namespace
