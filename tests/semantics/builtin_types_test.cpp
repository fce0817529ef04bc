// The built-in environment: its bindings in order, the trees as built, the int range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

using testsupport::ShowTree;
using testsupport::TreeNames;

class BuiltinTypesTest : public testsupport::BuiltinRun {
 protected:
  // The tree under the name, written with the other built-in names.
  std::string Whole(const char* name) {
    // Erasing the name itself lets ShowTree write that tree in full at the root, while every other
    // built-in tree still shows as a $name reference.
    TreeNames others = names_;
    others.erase(name);
    return ShowTree(N(name), others);
  }
  // The cell that binds key, or null.
  EnvCell* CellOf(int32_t key) {
    // Walks the environment chain from its head through next, so the first cell with the key is
    // returned, as seen from env_.
    for (EnvCell* c = AsEnv(env_); c != nullptr; c = AsEnv(c->next)) {
      if (c->key == key) return c;
    }
    return nullptr;
  }
};

TEST_F(BuiltinTypesTest, BindingsInOrderAllAtLevelZero) {
  std::vector<std::string> keys;
  // String-number keys are shown as their text and any other key as its decimal value, so one
  // vector can hold both kinds in chain order.
  for (EnvCell* c = AsEnv(env_); c != nullptr; c = AsEnv(c->next)) {
    EXPECT_EQ(c->level, 0);
    keys.push_back(IsStringNumber(c->key) ? StringText(c->key) : std::to_string(c->key));
  }
  const std::vector<std::string> expected = {
      "9",    "LENGTH", "ORD", "CHR",     "void", "String", "15", "16", "8",    "null", "7",
      "char", "4",      "3",   "boolean", "2",    "11",     "10", "byte", "13", "int",  "1"};
  EXPECT_EQ(keys, expected);
  // Both String keys must reach the very same type node, not two equal trees.
  EXPECT_EQ(CellOf(KeyString2)->value, CellOf(KeyString)->value);
  EXPECT_EQ(CellOf(InternText("String", WordKind))->value, N("String"));
  // null and void keep the numbers the scanner gave the keywords.
  EXPECT_EQ(InternText("void", WordKind), 78);
  EXPECT_EQ(InternText("null", WordKind), 87);
}

TEST_F(BuiltinTypesTest, TreesAsBuilt) {
  struct Case {
    const char* name;
    const char* tree;
  };
  const Case cases[] = {
      {"R", "#1=ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), #1))"},
      {"int", "#1=ty{\"int\"}($R, sz{2}(), rn(cn{-2147483648}(), cn{2147483647}(), #1))"},
      {"byte", "ty{\"byte\"}($int, sz{1}(), rn(cn{0}(), cn{255}(), $int))"},
      {"boolean", "#1=ty{\"boolean\"}($byte, sz{2}(), en(#1, $true))"},
      {"false", "df(-, $boolean, cn{0}())"},
      {"true", "df($false, $boolean, cn{1}())"},
      {"char", "ty{\"char\"}($boolean, sz{2}(), ch())"},
      {"String", "#1=ty{\"String\"}($char, sz{2}(), ar($R, $char, #1), st())"},
      {"void", "ty{\"void\"}($String, sz(), vt())"},
      {"null", "df{\"null\"}($void, $nullType, cn())"},
      {"nullType", "ty{\"null\"}(-, sz{2}(), pt(nl()))"},
      {"CHR", "fn{\"CHR\"}(-, fn{3}())"},
      {"ORD", "fn{\"ORD\"}(-, fn{1}())"},
      {"LENGTH", "fn{\"LENGTH\"}(-, fn{2}())"},
      {"packages", "pk($null, -, -, -)"},
  };
  // SCOPED_TRACE tags each failure with the case's name, since all cases share one loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Whole(c.name), c.tree);
  }
}

TEST_F(BuiltinTypesTest, ObjectAndItsMemberList) {
  // Naming Object's own cell L15 lets the member list print as $L15; erasing ObjectClass below
  // makes the class tree appear inline inside Object's tree.
  EnvCell* l15 = CellOf(KeyObject);
  ASSERT_NE(l15, nullptr);
  names_["L15"] = l15;
  Node* objectClass = N("ObjectClass");
  names_.erase("ObjectClass");
  EXPECT_EQ(Whole("Object"), "#1=ty{\"Object\"}($null, sz{2}(), cl{\"Object\"}(-, #1, -, -, $L15, sz()))");
  // Slot 5 of the class tree is its member list, and it is the environment cell that binds Object
  // itself.
  Node* members = AsTree(objectClass)->slot[5];
  EXPECT_EQ(members, l15);
  Node* value = nullptr;
  int32_t level = 0;
  // Lookups from that cell find the bindings that follow it in the chain order checked above;
  // String, void and CHR come before it and stay out of reach.
  for (const char* name : {"int", "byte", "boolean", "char", "null"}) {
    EXPECT_EQ(From(InternText(name, WordKind), members, &value, &level), 1) << name;
  }
  for (int32_t key : {1, 2, 3, 4, 7, 8, 10, 11, 13, 15, 16}) {
    EXPECT_EQ(From(key, members, &value, &level), 1) << key;
  }
  for (const char* name : {"String", "void", "CHR"}) {
    EXPECT_EQ(From(InternText(name, WordKind), members, &value, &level), 0) << name;
  }
  // The second String type, the predecessor of the hidden class, is bound nowhere.
  for (EnvCell* c = AsEnv(env_); c != nullptr; c = AsEnv(c->next)) {
    // Slot 1 of a type tree holds its predecessor, so a match here means some binding was chained
    // after Object.
    if (AsTree(c->value) != nullptr && AsTree(c->value)->slot[1] == N("Object")) {
      ADD_FAILURE() << "a binding follows Object in the built-in chain: " << c->key;
    }
  }
}

TEST_F(BuiltinTypesTest, IntRangeIsExact) {
  int32_t lo = 0, hi = 0;
  // On success GetTypeRange returns 1 and writes both bounds through the pointers.
  ASSERT_EQ(GetTypeRange(&lo, &hi, N("int")), 1);
  EXPECT_EQ(lo, INT32_MIN);
  EXPECT_EQ(hi, INT32_MAX);
}

// A name that the full string tables refuse ends the compile with a message, not quietly.
TEST_F(BuiltinTypesTest, FullStringTablesEndTheCompile) {
  const int32_t saved = EndStrs;
  EndStrs = StringNumberLimit;  // initbl takes no new string
  Node* list = nullptr;
  EXPECT_FALSE(Runs([&] { BuiltinTypes(nullptr, &list); }));
  // EndStrs is restored before the checks, so a failed expectation cannot leave the string tables
  // full.
  EndStrs = saved;
  EXPECT_EQ(Output(), "\r\nCan't build the built-in environment");
}

}  // namespace
