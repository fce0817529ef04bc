// The tree notation of the test tables: reading, writing back, sharing and cycles.
#include "tests/support/tree_notation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "tests/support/fresh_run.h"

namespace {

using testsupport::ParseTree;
using testsupport::ShowTree;

class TreeNotation : public testsupport::FreshRun {};

TreeNode* T(Node* n) { return AsTree(n); }

TEST_F(TreeNotation, CanonicalTextsRoundTrip) {
  const char* const texts[] = {
      "-",
      "sz()",
      "sz{2}()",
      "cn{-2147483648}()",
      "ty{\"int\"}(-, sz{2}(), rn(cn{-2147483648}(), cn{2147483647}(), -))",
      "mt{ty{\"String\"}(-, sz{2}())}(dr(of{6}(-)), ty{ty{\"int\"}()}())",
      "#1=ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), #1))",
      "ar(#1=ty(-, sz{2}()), #1, -)",
      "vr{\"x\"}(-, -, -, -, -, -, -, {7})",
      "ty{\"int[10]\"}()",
      "fn{3}()",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ShowTree(ParseTree(text)), text);
  }
}

TEST_F(TreeNotation, ReadsSlotsArityAndWords) {
  Node* t = ParseTree("ty{\"int\"}(-, sz{2}, rn(cn{ -5 }(), cn{}(), -))");
  ASSERT_NE(T(t), nullptr);
  EXPECT_EQ(T(t)->functor, FunctorCode("ty"));
  EXPECT_EQ(T(t)->arity, 3);
  EXPECT_EQ(LeftmostValue(T(t)->slot[0]), InternText("int", WordKind));
  EXPECT_EQ(T(t)->slot[1], nullptr);
  EXPECT_EQ(T(T(t)->slot[2])->arity, 0);
  EXPECT_EQ(LeftmostValue(T(T(t)->slot[3])->slot[1]), -5);
  EXPECT_EQ(T(T(T(t)->slot[3])->slot[2])->slot[0], nullptr);
  // Words are the scanner's: a keyword keeps the number the scanner gave it.
  EXPECT_EQ(LeftmostValue(T(ParseTree("ty{\"void\"}()"))->slot[0]), InternText("void", WordKind));
  // Non-canonical forms print canonically.
  EXPECT_EQ(ShowTree(ParseTree(" of { - } ( - ) ")), "of(-)");
  EXPECT_EQ(ShowTree(ParseTree("gl{}")), "gl()");
  // A number in slot 0 of a functor that carries no name prints as a number.
  EXPECT_EQ(ShowTree(ParseTree("cn{\"int\"}()")), "cn{" + std::to_string(InternText("int", WordKind)) + "}()");
}

TEST_F(TreeNotation, LabelsDenoteOneObject) {
  Node* s = ParseTree("ad(#5=of{4}(-), #5)");
  EXPECT_EQ(T(s)->slot[1], T(s)->slot[2]);
  Node* leaf = ParseTree("ad(of{#1=4}(-), of{#1}(-))");
  EXPECT_EQ(T(T(leaf)->slot[1])->slot[0], T(T(leaf)->slot[2])->slot[0]);
  // Leaves are not labelled in print.
  EXPECT_EQ(ShowTree(leaf), "ad(of{4}(-), of{4}(-))");
  // A change to the shared node shows at both places.
  ReplaceTree(T(s)->slot[1], ParseTree("gl{8}()"));
  EXPECT_EQ(ShowTree(s), "ad(#1=gl{8}(), #1)");
  // The cycle of a type that is its own base type.
  Node* root = ParseTree("#1=ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), #1))");
  EXPECT_EQ(T(T(root)->slot[3])->slot[3], root);
  // Labels are numbered in order of appearance.
  EXPECT_EQ(ShowTree(ParseTree("ad(#7=gl(), #3=gl(), #3, #7)")), "ad(#1=gl(), #2=gl(), #2, #1)");
}

TEST_F(TreeNotation, NamesHandInNodes) {
  Node* integer = ParseTree("ty{\"int\"}(-, sz{2}())");
  const testsupport::TreeNames names{{"int", integer}};
  Node* v = ParseTree("vr{\"x\"}(-, $int, -, of{6}(-))", names);
  EXPECT_EQ(T(v)->slot[2], integer);
  EXPECT_EQ(ShowTree(v, names), "vr{\"x\"}(-, $int, -, of{6}(-))");
  EXPECT_EQ(ShowTree(v), "vr{\"x\"}(-, ty{\"int\"}(-, sz{2}()), -, of{6}(-))");
}

TEST_F(TreeNotation, SymbolListsPrintFinitely) {
  Node* type = ParseTree("ty{\"C\"}(-, sz{2}(), cl{\"C\"}(-, -, -, -, -, sz()))");
  Node* list = nullptr;
  ASSERT_EQ(into(15, nullptr, type, &list), 1);
  ASSERT_EQ(into(InternText("f", WordKind), list, ParseTree("cn{1}()"), &list), 1);
  // The class's member list holds the type that holds the class: a cycle through the list.
  Node* cls = T(type)->slot[3];
  T(cls)->slot[5] = list;
  EXPECT_EQ(ShowTree(type),
            "#1=ty{\"C\"}(-, sz{2}(), cl{\"C\"}(-, -, -, -, [\"f\"=cn{1}(), 15=#1], sz()))");
  // A list shared as the tail of another list is labelled.
  Node* scoped = nullptr;
  ASSERT_EQ(open(list, &scoped), 1);
  T(cls)->slot[4] = scoped;
  EXPECT_EQ(ShowTree(cls),
            "#1=cl{\"C\"}(-, -, -, [^ | #2=[\"f\"=cn{1}(), 15=ty{\"C\"}(-, sz{2}(), #1)]], #2, "
            "sz())");
}

TEST_F(TreeNotation, BadTextThrows) {
  const char* const bad[] = {
      "",  "zq()", "int", "ty(", "ty{2(", "ty() x", "ty(#1)", "ty(#1=sz(), #1=sz())",
      "ty(-, -, -, -, -, -, -, -, -)", "cn{99999999999}()", "vr{\"\"}()", "vr(\"x\")",
      "vr($int)", "ty(5)", "ad(ty(), {ty()})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseTree(text), std::invalid_argument);
  }
  const testsupport::TreeNames names;
  EXPECT_THROW(ParseTree("ad($nope, -)", names), std::invalid_argument);
}

}  // namespace
