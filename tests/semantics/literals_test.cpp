// The string-literal pool: entries added once per text, newest first, characters masked to
// 7 bits; the search passes over constant-table entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ParseTree;
using testsupport::ShowTree;

class LiteralPool : public testsupport::FreshRun {
 protected:
  Node* root_ = nullptr;
  Node* env_ = nullptr;

  void SetUp() override {
    FreshRun::SetUp();
    root_ = ParseTree("tk(-, -)");
    ASSERT_EQ(into(KeyLiteralPool, nullptr, root_, &env_), 1);
  }

  static int32_t Literal(const std::string& text) { return InternText(text.c_str(), LiteralKind); }

  Node* Add(int32_t s) {
    Node* entry = reinterpret_cast<Node*>(1);
    EXPECT_EQ(StringConstant(s, env_, &entry), 1);
    return entry;
  }
};

std::string N(int32_t v) { return std::to_string(v); }

TEST_F(LiteralPool, TwoTextsGiveThePoolTree) {
  const int32_t hi = Literal("Hi");
  const int32_t a = Literal("A");
  Node* first = Add(hi);
  Node* second = Add(a);
  EXPECT_EQ(ShowTree(root_), "tk(tk(tk(-, ch{105}(ch{72}(sz())), st{" + N(hi) +
                                 "}()), ch{65}(sz()), st{" + N(a) + "}()))");
  EXPECT_EQ(AsTree(root_)->arity, 1);
  EXPECT_EQ(AsTree(root_)->slot[1], second);
  EXPECT_EQ(AsTree(second)->slot[1], first);
  // The root is the node the list binds: rebuilt in place.
  Node* bound = nullptr;
  int32_t level = 0;
  From(KeyLiteralPool, env_, &bound, &level);
  EXPECT_EQ(bound, root_);
}

TEST_F(LiteralPool, ARepeatedTextGivesTheSameEntry) {
  const int32_t abc = Literal("abc");
  Node* first = Add(abc);
  Add(Literal("x"));
  EXPECT_EQ(Add(abc), first);
  EXPECT_EQ(Add(Literal("abc")), first);  // the same text interns to the same number
  // Letter case makes a different text.
  Node* upper = Add(Literal("ABC"));
  EXPECT_NE(upper, first);
  EXPECT_EQ(AsTree(root_)->slot[1], upper);
  // Three entries in all.
  int entries = 0;
  for (Node* e = AsTree(root_)->slot[1]; e != nullptr; e = AsTree(e)->slot[1]) ++entries;
  EXPECT_EQ(entries, 3);
}

TEST_F(LiteralPool, ElementsOfEdgeTexts) {
  const int32_t empty = Literal("");
  EXPECT_EQ(ShowTree(Add(empty)), "tk(-, sz(), st{" + N(empty) + "}())");
  // A byte of 128 or more is stored with its top bit cleared.
  const int32_t high = Literal("\xE9\x80z");
  Node* entry = Add(high);
  EXPECT_EQ(ShowTree(AsTree(entry)->slot[2]), "ch{122}(ch{0}(ch{105}(sz())))");
  EXPECT_EQ(AsTree(entry)->slot[0], nullptr);  // the image address comes later
}

TEST_F(LiteralPool, SearchPassesOverConstantTables) {
  const int32_t older = Literal("older");
  const int32_t newer = Literal("newer");
  Node* olderEntry = Add(older);
  // A constant table put at the head as the declaration rules do it.
  Node* table = ParseTree("tk(-, ch{5}(sz()))");
  AsTree(table)->slot[1] = olderEntry;
  ASSERT_EQ(InsertStuff(table, root_), 1);
  Node* newerEntry = Add(newer);
  EXPECT_EQ(AsTree(newerEntry)->slot[1], table);
  EXPECT_EQ(Add(older), olderEntry);
  Node* found = nullptr;
  ASSERT_EQ(aFindString(older, &found, table), 1);
  EXPECT_EQ(found, olderEntry);
  ASSERT_EQ(aFindString(newer, &found, table), 1);  // newer lies before the table
  EXPECT_EQ(found, nullptr);
}

TEST_F(LiteralPool, SearchEnds) {
  Node* found = reinterpret_cast<Node*>(1);
  // An empty chain and an empty pool: found nothing.
  EXPECT_EQ(aFindString(30, &found, nullptr), 1);
  EXPECT_EQ(found, nullptr);
  found = reinterpret_cast<Node*>(1);
  EXPECT_EQ(aFindString(30, &found, root_), 1);
  EXPECT_EQ(found, nullptr);
  // A chain holding something else fails.
  EXPECT_EQ(aFindString(30, &found, ParseTree("tk(no())")), 0);
  EXPECT_EQ(aFindString(30, &found, ParseTree("no()")), 0);
  // Without a pool in the list nothing is added.
  Node* entry = nullptr;
  EXPECT_EQ(StringConstant(Literal("a"), nullptr, &entry), 0);
  EXPECT_EQ(ShowTree(root_), "tk(-, -)");
}

}  // namespace
