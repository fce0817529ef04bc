// Declarators of variables, final objects, constant tables and named constants: their
// trees, bindings, storage offsets and pool entries. The messages of VarDecln are whole
// programs under tests/programs/errors/.
#include <gtest/gtest.h>

#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/functors.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/rulestack.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"
#include "tests/parser/declaration_run.h"

namespace {

// Fixture whose helpers run VarDecln on one declarator, compile a whole source through Declare,
// and make a bare fn node to act as the owner.
class VariableTest : public DeclarationRun {
 protected:
  Node* N(const char* name) { return names_.at(name); }
  // VarDecln on the text after a type: the owner, modifiers and type given, no name read
  // yet, in the global scope. The declaration's tree, or null when it did not match.
  Node* Declarator(Node* owner, const char* type, const std::string& text) {
    if (!Start("//\n" + text + "\n")) return nullptr;
    Node* decl = nullptr;
    int result = 0;
    // Zero name and modifiers mean no name is read yet; the tree goes to decl and the widened
    // scope back into env_.
    if (!Runs([&] { result = VarDecln(owner, 0, 0, N(type), env_, nullptr, &decl, &env_); })) {
      return nullptr;
    }
    return result == 1 ? decl : nullptr;
  }
  // Every top-level declaration of the source; true when all were read.
  bool Compile(const std::string& text) {
    if (!Start(text)) return false;
    // Declare gives 1 per declaration read; anything else stops the loop, and only 0 at the end
    // token counts as the whole source read.
    int result = 1;
    while (result == 1) result = Declare();
    return result == 0 && CurTok == TokEnd;
  }
  // With this owner the offset node is a bare of(); a null owner gives of(gl()).
  Node* Function() { return MakeNode(FunctorCode("fn"), nullptr); }
};

// The modifiers argument passed to VarDecln for a final declaration.
constexpr int32_t kFinal = 64;

TEST_F(VariableTest, BracketsBeforeTheNameMakeAnAnonymousArray) {
  // The brackets before x build an unnamed int[5]; its size, 5 × 2 = 10, also shows as the cn
  // child, which scalars and open arrays leave empty.
  Node* decl = Declarator(Function(), "int", "[5] x;");
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(S(decl),
            "vr{\"x\"}(-, #1=ty(-, sz{10}(), ar(ty(-, sz{2}(), rn(cn(), cn{4}(), $int)), $int, #1)), "
            "cn{10}(), of())");
  EXPECT_EQ(Bound("x"), decl);
}

TEST_F(VariableTest, OpenArrayBracketsGiveAReference) {
  // The open array keeps upper -1 and no size child: the variable holds a reference.
  Node* decl = Declarator(Function(), "char", "[] a;");
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(S(decl),
            "vr{\"a\"}(-, #1=ty(-, sz{2}(), ar(ty(-, sz{2}(), rn(cn(), cn{-1}(), $int)), $char, #1)), "
            "-, of())");
}

TEST_F(VariableTest, FurtherDeclaratorsChainAndMayTakeBrackets) {
  // The later declarator holds the earlier as its first child; only y is bound to the returned
  // tree, and x is bound too.
  Node* decl = Declarator(nullptr, "int", "x, [3] y;");
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(S(decl),
            "vr{\"y\"}(vr{\"x\"}(-, $int, -, of(gl())), #1=ty(-, sz{6}(), ar(ty(-, sz{2}(), "
            "rn(cn(), cn{2}(), $int)), $int, #1)), cn{6}(), of(gl()))");
  EXPECT_NE(Bound("x"), nullptr);
  EXPECT_EQ(Bound("y"), decl);
}

TEST_F(VariableTest, OnlyInitialisedVariablesTakeOffsets) {
  // a and c each sit inside an as node with their value and take offsets 6 and 8, two apart, since
  // b between them takes none.
  Node* decl = Declarator(nullptr, "int", "a = 1, b, c = 3;");
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(S(decl),
            "as{$int}(vr{\"c\"}(vr{\"b\"}(as{$int}(vr{\"a\"}(-, $int, up(), of{6}(gl())), -, cn{1}(), "
            "-), $int, -, of(gl())), $int, up(), of{8}(gl())), -, cn{3}(), -)");
}

TEST_F(VariableTest, InitialValueIsReadBeforeTheNameIsBound) {
  // int x = x; takes the value of the x declared before.
  ASSERT_TRUE(Start("//\nint x;\nvoid f() {\n  int x = x;\n}\n"));
  ASSERT_EQ(Declare(), 1);
  Node* global = Bound("x");
  ASSERT_EQ(Declare(), 1);
  // The body: nn(no(nn{4}(zz{0}(as(nn(vr{x}(..)), -, value, -))), -)).
  Node* push = At(At(At(At(At(Bound("f"), 5), 1), 1), 1), 1);
  ASSERT_TRUE(IsNode(push, FunctorCode("as"))) << S(At(Bound("f"), 5));
  // The pushed value is the global x's offset child, so the right-hand x was looked up before the
  // local x was bound.
  EXPECT_EQ(At(At(push, 3), 1), At(global, 4)) << S(push);
}

TEST_F(VariableTest, InitialisedReferenceIsCountedUnlessAlreadyCounted) {
  struct Case {
    const char* value;
    const char* mark;
  };
  // A variable's value gets the pt() mark; a call's result is taken as already counted and gets
  // none.
  for (const Case& c : {Case{"t", "pt()"}, Case{"g()", "-"}}) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(Start(std::string("//\nString t;\nString g() { return t; }\ns = ") + c.value + ";\n"));
    ASSERT_EQ(Declare(), 1);
    ASSERT_EQ(Declare(), 1);
    Node* decl = nullptr;
    ASSERT_TRUE(Runs([&] {
      ASSERT_EQ(VarDecln(Function(), 0, 0, N("String"), env_, nullptr, &decl, &env_), 1);
    }));
    EXPECT_EQ(At(decl, 0), N("String"));
    // A local with a value becomes nn{4} round a vr at offset 6, carrying up().
    EXPECT_EQ(S(At(decl, 1)), "nn{4}(vr{\"s\"}(-, $String, up(), of{6}(-)))");
    EXPECT_EQ(At(decl, 2), nullptr);
    EXPECT_EQ(S(At(decl, 4)), c.mark);
  }
}
TEST_F(VariableTest, NullInitialValueIsAConstant) {
  Node* decl = Declarator(nullptr, "String", "s = null;");
  ASSERT_NE(decl, nullptr);
  // null folds to cn{0} and, unlike a variable's value, takes no mark.
  EXPECT_EQ(S(At(decl, 3)), "cn{0}()");
  EXPECT_EQ(S(At(decl, 4)), "-");
}

TEST_F(VariableTest, OpenArrayLocalsJoinThePointerLocals) {
  ASSERT_TRUE(Compile("//\nvoid f() {\n  int[] a;\n  int b;\n  String s;\n}\n"));
  Node* list = At(At(At(Bound("f"), 2), 4), 1);  // no(vr(vr(-, a), s))
  EXPECT_EQ(StringText(Value(At(list, 2))), std::string("s"));
  EXPECT_EQ(StringText(Value(At(At(list, 1), 2))), std::string("a"));
  // b, an int, is left out: only a and s are listed, and a ends the list.
  EXPECT_EQ(At(At(list, 1), 1), nullptr);
}
TEST_F(VariableTest, FinalObjectIsStoredInPlace) {
  ASSERT_TRUE(Compile("//\nclass C { int v; }\nfinal C c = new C();\n"));
  Node* c = Bound("c");
  // A final object's type child is the class node inside C, its offset is of(bg()), and it has no
  // size child.
  EXPECT_EQ(At(c, 2), At(At(Bound("C"), 3), 1)) << "the class node itself";
  EXPECT_EQ(S(At(c, 4)), "of(bg())");
  EXPECT_EQ(At(c, 3), nullptr);
}
TEST_F(VariableTest, FinalObjectInAClassOrFunctionIsBasedIn) {
  Node* decl = nullptr;
  ASSERT_TRUE(Start("//\nclass C { int v; }\n= new C();\n"));
  ASSERT_EQ(Declare(), 1);
  ASSERT_TRUE(Runs([&] {
    // The name is given as already read and the modifiers as final; with a fn owner the offset
    // becomes of(in()).
    ASSERT_EQ(VarDecln(Function(), Word("c"), kFinal, Bound("C"), env_, nullptr, &decl, &env_), 1);
  })) << Output();
  EXPECT_EQ(S(At(decl, 4)), "of(in())");
}
TEST_F(VariableTest, TablesFromBraceLists) {
  // Each table is a tk pool entry that holds the one before it; values nest last outermost, so {1,
  // 2, 3} reads in{3}(in{2}(in{1}(sz()))), and {'a', 'b'} fixes char[] at upper 1, size 4.
  ASSERT_TRUE(Compile("//\nfinal int[3] t = {1, 2, 3};\nfinal char[] u = {'a', 'b'};\n")) << Output();
  EXPECT_EQ(S(Bound("t")),
            "df(-, #1=ty(-, sz{6}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{2}(), -)), $int, #1), -), "
            "tk(-, in{3}(in{2}(in{1}(sz())))))");
  EXPECT_EQ(S(Bound("u")),
            "df(-, #1=ty(-, sz{4}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{1}(), -)), $char, #1), -), "
            "tk(tk(-, in{3}(in{2}(in{1}(sz())))), in{98}(in{97}(sz()))))");
  // The pool holds the entries newest first.
  EXPECT_EQ(At(pool_, 1), At(Bound("u"), 3));
  EXPECT_EQ(At(At(pool_, 1), 1), At(Bound("t"), 3));
}

TEST_F(VariableTest, TableDeclarationIsANamedConstantInTheChain) {
  ASSERT_TRUE(Compile("//\nint x;\nfinal int[] t = {5};\n"));
  // The variable x comes first in the code chain.
  EXPECT_EQ(S(code_).substr(0, 9), "no(vr{\"x\"");
  // The table is a df at child 3 of the chain's newest link, with nothing at child 2.
  EXPECT_EQ(At(code_, 3), Bound("t"));
  EXPECT_EQ(At(code_, 2), nullptr);
}

TEST_F(VariableTest, TablesFromStrings) {
  ASSERT_TRUE(Compile("//\nfinal char[] s = \"ab\";\nfinal char[] e = \"\";\nfinal String h = \"ab\";\n"));
  // The number InternText gives for a text is the one its st entry shows.
  const std::string text = std::to_string(InternText("ab", 2));
  // "ab" makes a char table of two, size 4 and upper 1, with ch nodes last first and an st entry.
  EXPECT_EQ(S(Bound("s")),
            "df(-, #1=ty(-, sz{4}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{1}(), -)), $char, #1), st()), "
            "tk(-, ch{98}(ch{97}(sz())), st{" + text + "}()))");
  // An empty string is a table of no elements, with a pool entry of its own (not null).
  const std::string empty = std::to_string(InternText("", 2));
  // With no characters the size is 0 and the upper -1, and sz() carries no ch node.
  EXPECT_EQ(S(Bound("e")),
            "df(-, #1=ty(-, sz{0}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), -)), $char, #1), st()), "
            "tk(tk(-, ch{98}(ch{97}(sz())), st{" + text + "}()), sz(), st{" + empty + "}()))");
  EXPECT_EQ(At(Bound("h"), 3), At(Bound("s"), 3)) << "one pool entry per text";
  EXPECT_EQ(At(pool_, 1), At(Bound("e"), 3)) << "the pool holds the entries newest first";
  EXPECT_EQ(At(At(pool_, 1), 1), At(Bound("s"), 3));
}
TEST_F(VariableTest, NamedConstantsChain) {
  ASSERT_TRUE(Compile("//\nfinal int N = 5, M = N + 1;\n"));
  // N is a named constant, so N + 1 folds to cn{6}; each df joins code_ as its own no link.
  EXPECT_EQ(S(Bound("N")), "df(-, $int, cn{5}())");
  EXPECT_EQ(S(Bound("M")), "df(-, $int, cn{6}())");
  EXPECT_EQ(S(code_), "no(no(-, -, df(-, $int, cn{5}())), -, df(-, $int, cn{6}()))");
}

}  // namespace
