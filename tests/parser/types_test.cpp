// Type expressions: a type name and its array suffixes, each suffix a new named array type.
// The messages of aType are whole programs under tests/programs/errors/.
#include <gtest/gtest.h>

#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/driver.h"
#include "runtime/strings.h"
#include "runtime/tree.h"
#include "runtime/rulestack.h"
#include "scanner/scanner.h"
#include "tests/parser/declaration_run.h"

namespace {

// Fixture over DeclarationRun whose helpers start a source, read any leading declarations, then
// run aType, turning a throw or a non-match into null so each test compares only trees and sizes.
class TypeTest : public DeclarationRun {
 protected:
  // Uses at rather than operator[], so a name never entered throws instead of quietly giving null.
  Node* N(const char* name) { return names_.at(name); }
  // Reads the declarations before the type, then the type; null when aType did not match.
  Node* TypeAfter(const std::string& declarations, const std::string& type) {
    if (!Start("//\n" + declarations + "\n" + type + "\n")) return nullptr;
    // R is child 1 of the int node; an open array's index prints as $R.
    names_["R"] = At(names_["int"], 1);
    while (!declarations.empty() && LineNo == 2 && Declare() == 1) {
    }
    Node* t = nullptr;
    int result = 0;
    // Runs is false when aType did not return normally; that and any result other than 1 both give
    // null.
    if (!Runs([&] { result = aType(env_, &t); })) return nullptr;
    return result == 1 ? t : nullptr;
  }
  Node* Type(const std::string& type) { return TypeAfter("", type); }
  // Starts at -1, so a size TypeSize does not write shows as -1.
  int32_t Size(Node* t) {
    int32_t size = -1;
    TypeSize(&size, t);
    return size;
  }
};

TEST_F(TypeTest, NameAloneIsTheBoundType) {
  ASSERT_TRUE(Start("//\nint x\n"));
  // Counted first: a bare type name must give the bound node and build nothing.
  const int32_t nodes = NodeCount;
  Node* t = nullptr;
  ASSERT_TRUE(Runs([&] { EXPECT_EQ(aType(env_, &t), 1); }));
  EXPECT_EQ(t, N("int"));
  EXPECT_EQ(NodeCount, nodes) << "no node is built";
  EXPECT_EQ(CurTok, TokWord) << "the name after the type is left";
}

TEST_F(TypeTest, FixedArray) {
  Node* t = Type("int[5]");
  // int[5] runs over indices 0 to 4, five two-byte ints, so its size is 10; its name is the text
  // as written.
  EXPECT_EQ(S(t), "#1=ty{\"int[5]\"}(-, sz{10}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{4}(), $int)), $int, #1))");
}

TEST_F(TypeTest, OpenArrayIndexIsTheRootRange) {
  Node* t = Type("char[]");
  // Open array: the index is the root range, the size is 2, and the upper bound reads -1.
  EXPECT_EQ(S(t), "#1=ty{\"char[]\"}(-, sz{2}(), ar($R, $char, #1))");
  int32_t upper = 0;
  int32_t elem = 0;
  ASSERT_EQ(ArrayBounds(&upper, &elem, t), 1);
  EXPECT_EQ(upper, -1);
}

TEST_F(TypeTest, SuffixesApplyLeftToRight) {
  struct Case {
    const char* writing;
    int32_t size;
    int32_t upper;
    int32_t elemSize;
  };
  // int[3][4] is four elements of int[3] (6 bytes), 24 in all, upper 3; byte[][2] is two open
  // arrays of 2 bytes; int[2][] is open, with 4-byte elements; 'A' as a bound gives 65 ints, upper
  // 64, 130 bytes.
  for (const Case& c : {Case{"int[3][4]", 24, 3, 6}, Case{"byte[][2]", 4, 1, 2},
                        Case{"int[2][]", 2, -1, 4}, Case{"int['A']", 130, 64, 2}}) {
    SCOPED_TRACE(c.writing);
    Node* t = Type(c.writing);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Size(t), c.size);
    int32_t upper = 0;
    int32_t elem = 0;
    ASSERT_EQ(ArrayBounds(&upper, &elem, t), 1);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(elem, c.elemSize);
  }
  // Only the outermost type is checked for its written text.
  EXPECT_EQ(StringText(Value(At(Type("int[3][4]"), 0))), std::string("int[3][4]"));
}

TEST_F(TypeTest, TwoWritingsAreEqualButNotShared) {
  ASSERT_TRUE(Start("//\nint[3] int[3]\n"));
  Node* a = nullptr;
  Node* b = nullptr;
  ASSERT_TRUE(Runs([&] {
    EXPECT_EQ(aType(env_, &a), 1);
    EXPECT_EQ(aType(env_, &b), 1);
  }));
  // Each writing builds its own node: equal by TreeEq, yet two pointers.
  EXPECT_NE(a, b);
  EXPECT_EQ(TreeEq(a, b), 1);
}

TEST_F(TypeTest, ClassNameIsItsReferenceType) {
  Node* t = TypeAfter("class C { int v; }", "C");
  ASSERT_NE(t, nullptr);
  // A class name gives the class's bound node itself, not a new type.
  EXPECT_EQ(t, Bound("C"));
  EXPECT_EQ(Size(t), 2);
}

TEST_F(TypeTest, AliasOfAnArrayTypeIsUsable) {
  // The alias denotes the derived type int[3], whose own name is bound nowhere.
  Node* t = TypeAfter("class V = int[3];", "V[2]");
  ASSERT_NE(t, nullptr);
  // V[2] is two 6-byte int[3] elements, 12 bytes, and its element type is the very node bound to
  // V.
  EXPECT_EQ(Size(t), 12);
  EXPECT_EQ(At(At(t, 3), 2), Bound("V"));
  Node* alone = TypeAfter("class V = int[3];", "V");
  EXPECT_EQ(alone, Bound("V"));
}

TEST_F(TypeTest, AliasOfAnArrayTypeInDeclarations) {
  ASSERT_TRUE(Start("//\nclass V = char[4];\nclass W = char[];\nV g;\nint f(W p) { return 0; }\n"));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Declare(), 1);
  EXPECT_EQ(At(Bound("g"), 2), Bound("V"));
  EXPECT_EQ(S(At(Bound("g"), 3)), "cn{8}()");
  // The parameter's type is W itself, not a copy of char[].
  EXPECT_EQ(At(At(At(Bound("f"), 2), 2), 2), Bound("W")) << "the parameter's type";
}

TEST_F(TypeTest, NoTypeNameFailsQuietly) {
  // A leading bracket is no type name: aType returns 0 and takes no token, so a caller can try
  // another rule.
  ASSERT_TRUE(Start("//\n[5] x\n"));
  Node* t = nullptr;
  int result = -1;
  ASSERT_TRUE(Runs([&] { result = aType(env_, &t); }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TokensTaken, 0);
}

}  // namespace
