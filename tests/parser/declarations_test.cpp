// The declaration rules on whole declarations: imports, modifiers, classes and aliases,
// members, methods with their parameters, prototypes and bodies. Trees are shown in the
// tree notation; the messages of these rules are whole programs under tests/programs/.
#include <gtest/gtest.h>

#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/rulestack.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "semantics/semantics.h"
#include "tests/parser/declaration_run.h"
#include "tests/support/scratch_run.h"
#include "tests/support/trace_text.h"

namespace {

// The five fixtures add nothing to DeclarationRun; they only group the tests by the rule they
// exercise.
class ImportTest : public DeclarationRun {};
class ModifierTest : public DeclarationRun {};
class ClassTest : public DeclarationRun {};
class MemberTest : public DeclarationRun {};
class MethodTest : public DeclarationRun {};

// The bindings that one import makes, newest first, as the names they bind.
std::string BoundNames(Node* from, Node* upTo) {
  std::string names;
  // Walks the environment cells from `from` until `upTo` or the end of the chain; with `upTo` null
  // the whole chain is listed.
  for (EnvCell* cell = AsEnv(from); cell != nullptr && cell != upTo; cell = AsEnv(cell->next)) {
    // A space goes before every name but the first, so the result has no leading or trailing
    // space.
    if (cell != from) names += " ";
    // A key that is a string number is shown as its text, any other key as its decimal value; that
    // is how the 20 in the expected lists appears.
    names += IsStringNumber(cell->key) ? StringText(cell->key) : std::to_string(cell->key);
  }
  return names;
}

TEST_F(ImportTest, BindsThePackageThenEveryMemberNewestFirst) {
  // Both import forms, with and without ".*", must bind the same names in the same order.
  for (const char* form : {"import Semaphores;", "import Semaphores.*;"}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(Start(std::string(form) + "\n"));
    // The environment before the import marks where BoundNames stops, so only the import's own
    // bindings are listed.
    Node* before = env_;
    Node* code = code_;
    ASSERT_EQ(Import(), 1);
    EXPECT_EQ(code_, code) << "imports add no code";
    Node* package = nullptr;
    int32_t level = 0;
    // The package is looked up from the environment as it stood before the import, so it is found
    // there and not through the new bindings.
    ASSERT_EQ(From(Word("Semaphores"), before, &package, &level), 1);
    // The package's name first, then its members from the newest to the oldest, so the
    // environment holds them in the opposite order of the member list.
    EXPECT_EQ(BoundNames(Slot(package, 5), nullptr), "Wait Signal Semaphore 20");
    EXPECT_EQ(BoundNames(env_, before), "20 Semaphore Signal Wait Semaphores");
    EXPECT_EQ(LevelOf("Semaphores"), 1);
    // The import takes the whole line, its ';' included, leaving only the end token.
    EXPECT_EQ(CurTok, TokEnd);
  }
}

TEST_F(ImportTest, NotAnImportFailsQuietly) {
  ASSERT_TRUE(Start("int x;\n"));
  Node* before = env_;
  // A source that does not begin with import gives 0 rather than -1. The rule binds nothing and
  // takes no token, so another rule can try the same tokens.
  EXPECT_EQ(Import(), 0);
  EXPECT_EQ(env_, before);
  EXPECT_EQ(TokensTaken, 0);
}

TEST_F(ImportTest, TracesThePackageMembersAtLevelOne) {
  ASSERT_TRUE(Start("import Semaphores;\n"));
  // The level is set only around the call and reset right after, so later trace calls add nothing
  // at level one.
  TraceLevel = 1;
  ASSERT_EQ(Import(), 1);
  TraceLevel = 0;
  const std::string trace = Trace();
  // The marker byte must occur at least twice, so a trace with a single entry would not pass.
  const size_t first = trace.find('\xA5');
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(trace.find('\xA5', first + 1), std::string::npos);
}

TEST_F(ModifierTest, BitsCountedOnce) {
  struct Case {
    const char* source;
    int32_t bits;
  };
  // A repeated modifier adds nothing: "static static" gives 2 and "final final" 64. Distinct
  // modifiers combine their bits: final, static and synchronized give 64 + 2 + 8 = 74.
  for (const Case& c : {Case{"class", 0}, Case{"static static class", 2},
                        Case{"final static synchronized class", 74}, Case{"final final", 64}}) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(Start(std::string(c.source) + "\n"));
    // The bits start at -1, so the "class" case proves that ModifiersOpt writes 0 when no modifier
    // is present.
    int32_t bits = -1;
    // ModifiersOpt returns 1 also when no modifier comes first, as the "class" case shows.
    ASSERT_TRUE(Runs([&] { EXPECT_EQ(ModifiersOpt(&bits), 1); }));
    EXPECT_EQ(bits, c.bits);
  }
}

TEST_F(ModifierTest, TraceAtLevelOne) {
  ASSERT_TRUE(Start("static class\n"));
  int32_t bits = 0;
  testsupport::ConsoleCapture console;  // the trace's progress echo
  // The two "@@" markers bracket the trace of ModifiersOpt alone, so whatever Start traced before
  // it is cut away below.
  TraceNewline();
  TracePrint("@@");
  TraceLevel = 1;
  ASSERT_TRUE(Runs([&] { ModifiersOpt(&bits); }));
  TraceLevel = 0;
  TracePrint("@@");
  std::string trace = Trace();
  // The +2 skips the first marker, and the substring ends where the second marker begins.
  const size_t from = trace.find("@@") + 2;
  trace = trace.substr(from, trace.find("@@", from) - from);
  const std::string lines = testsupport::WithoutTokenTexts(testsupport::Lines(trace));
  // The first Modifier call succeeds with 2 for static, the second fails on "class", and
  // ModifiersOpt ends with 2 and true.
  EXPECT_EQ(lines,
            "+ModifiersOpt\n"
            "(+Modifier\n"
            "|-Modifier 2 true\n"
            "')*(+Modifier\n"
            "||-Modifier  ---- false\n"
            ")*-ModifiersOpt 2 true\n");
}

TEST_F(ClassTest, AliasIsTheVeryType) {
  ASSERT_TRUE(Start("class A = int;\nA a;\n"));
  Node* code = code_;
  ASSERT_EQ(Declare(), 1);
  // The alias binds A to the int type node itself and emits no code.
  EXPECT_EQ(Bound("A"), names_["int"]);
  EXPECT_EQ(code_, code);
  ASSERT_EQ(Declare(), 1);
  // A variable declared through A carries $int as its type.
  EXPECT_EQ(S(Bound("a")), "vr{\"a\"}(-, $int, -, of(gl()))");
}

TEST_F(ClassTest, ClassNodeTypeAndMembers) {
  ASSERT_TRUE(Start("//\nclass P { int x; byte b; }\n"));
  ASSERT_EQ(Declare(), 1);
  // The class node (cl) and its type point to each other: slot 2 of the node holds the type, and
  // slot 1 of the type's slot 3 holds the node.
  Node* type = Bound("P");
  Node* node = code_;
  ASSERT_TRUE(IsNode(node, FunctorCode("cl")));
  EXPECT_EQ(Slot(node, 2), type);
  EXPECT_EQ(Slot(Slot(type, 3), 1), node);
  // With these names, S prints the node as $K and the type as $T in the expected trees.
  names_["K"] = node;
  names_["T"] = type;
  EXPECT_EQ(S(Slot(type, 3)), "pt($K)");
  EXPECT_EQ(S(Slot(type, 2)), "sz{2}()");
  // The node has six slots, and slots 1 and 3 stay empty for this class.
  EXPECT_EQ(AsTree(node)->arity, 6);
  EXPECT_EQ(Slot(node, 1), nullptr);
  EXPECT_EQ(Slot(node, 3), nullptr);
  EXPECT_EQ(S(Slot(node, 6)), "sz{4}()");
  // The member code: the declaration pass's zero words for both fields, under the line
  // record of the class's line.
  EXPECT_EQ(S(Slot(node, 4)),
            "nn{2}(vr{\"b\"}(vr{\"x\"}(zz{2}(-), $int, up{$K}(), of{0}(-)), $byte, up{$K}(), "
            "of{2}(-)))");
  // The fields are bound in the member list, placed from offset 0.
  Node* x = nullptr;
  Node* b = nullptr;
  int32_t level = 0;
  // Fields are looked up in the member list in slot 5, not in the global environment.
  ASSERT_EQ(From(Word("x"), Slot(node, 5), &x, &level), 1);
  ASSERT_EQ(From(Word("b"), Slot(node, 5), &b, &level), 1);
  // x comes first at offset 0 and b follows at 2, in declaration order.
  EXPECT_EQ(Value(Slot(x, 4)), 0);
  EXPECT_EQ(Value(Slot(b, 4)), 2);
  // The member list holds key -1 bound to the class node, and no global name.
  Node* owner = nullptr;
  ASSERT_EQ(From(KeyOwner, Slot(node, 5), &owner, &level), 1);
  EXPECT_EQ(owner, node);
  Node* none = nullptr;
  EXPECT_EQ(From(Word("main"), Slot(node, 5), &none, &level), 0);
}

TEST_F(ClassTest, EmptyClassKeepsAnEmptySize) {
  ASSERT_TRUE(Start("//\nfinal class A { }\n"));
  ASSERT_EQ(Declare(), 1);
  Node* size = Slot(code_, 6);
  EXPECT_TRUE(IsNode(size, FunctorCode("sz")));
  // An empty class still gets an sz node, and its slot 0 stays null.
  EXPECT_EQ(Slot(size, 0), nullptr);
}

TEST_F(ClassTest, FieldOfAGlobalTypeIsUnknownInTheClass) {
  ASSERT_TRUE(Start("//\nclass S { String s; }\n"));
  // The field's type String cannot be found from inside the class, so Declare reports the error
  // and returns -1.
  EXPECT_EQ(Declare(), -1);
  const std::string out = Output();
  // The output uses "\r\n" line ends; only the nested-error line is checked.
  EXPECT_NE(out.find("\r\nNested error"), std::string::npos) << out;
}

TEST_F(MemberTest, VariablesAndLoneSemicolon) {
  // The source holds a two-variable declaration, a lone ';', and a '}', with which no declaration
  // begins.
  ASSERT_TRUE(Start("//\nint x, y = 3;\n;\n}\n"));
  ASSERT_EQ(Declare(), 1);
  EXPECT_TRUE(IsNode(Bound("x"), FunctorCode("vr")));
  EXPECT_TRUE(IsNode(Bound("y"), FunctorCode("vr")));
  Node* code = code_;
  Node* env = env_;
  ASSERT_EQ(Declare(), 1);  // ";"
  // The lone semicolon is accepted with 1, yet it adds neither code nor bindings.
  EXPECT_EQ(code_, code);
  EXPECT_EQ(env_, env);
  const int32_t taken = TokensTaken;
  EXPECT_EQ(Declare(), 0);  // "}" begins no declaration
  // On '}' Declare returns 0 and takes no token, leaving the brace for the enclosing rule.
  EXPECT_EQ(TokensTaken, taken);
  EXPECT_EQ(CurTok, 1164);
}

TEST_F(MethodTest, MainIsProcedureTwoWithoutParameters) {
  ASSERT_TRUE(Start("//\nvoid main() { }\n"));
  ASSERT_EQ(Declare(), 1);
  Node* main = Bound("main");
  // The method node becomes the head of the code chain.
  EXPECT_EQ(code_, main);
  // Without parameters, the signature's parameter slot is empty and its list is nn{0}.
  EXPECT_EQ(S(Slot(main, 2)), "xf{1}($void, -, nn{0}(), no(-))");
  EXPECT_EQ(Value(Slot(main, 4)), 2);
  // Declaring a method writes its listing line, "! main", to the output.
  EXPECT_EQ(Output(), "\r\n! main\r\n");
}

TEST_F(MethodTest, ParametersLaidOutFromTheLast) {
  ASSERT_TRUE(Start("//\nint f(int a, char b);\n"));
  ASSERT_EQ(Declare(), 1);
  Node* f = Bound("f");
  // Offsets are handed out from the last parameter backwards in steps of 2: b gets -2 and a gets
  // -4.
  EXPECT_EQ(S(Slot(f, 2)),
            "xf{3}($int, vr{\"a\"}(vr{\"b\"}(-, $char, -, of{-2}(-)), $int, -, of{-4}(-)), nn(), "
            "no(-))");
  EXPECT_EQ(Slot(f, 5), nullptr) << "a prototype has no body";
}

TEST_F(MethodTest, ReferenceParameterAndLocalsArePointerLocals) {
  ASSERT_TRUE(Start("//\nvoid g(int[] p) { int a; int[] r; }\n"));
  ASSERT_EQ(Declare(), 1);
  Node* signature = Slot(Bound("g"), 2);
  EXPECT_EQ(Value(Slot(signature, 3)), 2) << "a and r take two words";
  // The newest entry outermost: r, then p.
  Node* list = Slot(signature, 4);
  // The list is newest first: r sits in slot 2 of the first entry, and p in slot 2 of the entry
  // after it.
  Node* r = Slot(Slot(list, 1), 2);
  Node* p = Slot(Slot(Slot(list, 1), 1), 2);
  // Slot 0 of each entry holds the name's word.
  EXPECT_EQ(Value(Slot(r, 0)), Word("r"));
  EXPECT_EQ(Value(Slot(p, 0)), Word("p"));
}

TEST_F(MethodTest, DefinitionReusesThePrototype) {
  // "int g;" between the prototype and the definition shows that the definition does not move f in
  // the code chain.
  ASSERT_TRUE(Start("//\nint f(int x);\nint g;\nint f(int y) { return y; }\n"));
  ASSERT_EQ(Declare(), 1);
  Node* f = Bound("f");
  ASSERT_EQ(Declare(), 1);
  // After g's declaration, g heads the chain.
  Node* g = code_;
  ASSERT_EQ(Declare(), 1);
  EXPECT_EQ(Bound("f"), f);
  EXPECT_EQ(code_, g) << "the chain keeps the declarations after the prototype";
  EXPECT_NE(Slot(f, 5), nullptr) << "the body joins the prototype's node";
  EXPECT_EQ(Value(Slot(f, 4)), 2);
  EXPECT_EQ(Value(Slot(Slot(f, 2), 2)), Word("x")) << "the first declaration's signature stays";
}

TEST_F(MethodTest, PrototypeAfterDefinitionChangesNothing) {
  ASSERT_TRUE(Start("//\nvoid f() { }\nvoid f();\n"));
  ASSERT_EQ(Declare(), 1);
  Node* f = Bound("f");
  // The printed tree is compared, not only the pointer, so any change inside the node would show.
  const std::string before = S(f);
  ASSERT_EQ(Declare(), 1);
  EXPECT_EQ(S(f), before);
}

// A definition must repeat the prototype's parameter types: calls use the prototype's
// signature, the body the definition's offsets.
TEST_F(MethodTest, DefinitionMustMatchThePrototypesParameters) {
  struct Case {
    const char* source;
    bool accepted;
  };
  const Case cases[] = {
      {"//\nint f(int x);\nint f(int y) { return y; }\n", true},
      {"//\nint f(int x);\nint f(int x, int y) { return y; }\n", false},
      {"//\nint f(int x, int y);\nint f(int x) { return x; }\n", false},
      {"//\nint f(int x);\nint f(char x) { return 1; }\n", false},
      {"//\nint f();\nint f(int x) { return x; }\n", false},
      {"//\nvoid f(int[] a);\nvoid f(int[] b) { }\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(Start(c.source));
    ASSERT_EQ(Declare(), 1);
    // The definition returns 1 when it matches and -1 otherwise. Parameter names may differ (x and
    // y, a and b); a different count, a different type, or parameters added to an empty prototype
    // fail.
    EXPECT_EQ(Declare(), c.accepted ? 1 : -1);
    const std::string out = Output();
    if (!c.accepted) {
      // rfind takes the last "Method" message, so any earlier output does not matter.
      EXPECT_EQ(out.substr(out.rfind("\r\nMethod")),
                "\r\nMethod body (or ';') expected here\r\nNested error");
    }
  }
}

// A reused node does not take its parameters into the pointer locals a second time.
TEST_F(MethodTest, ReferenceParameterOfAPrototypeCountedOnce) {
  ASSERT_TRUE(Start("//\nvoid g(int[] p);\nvoid g(int[] p) { }\n"));
  ASSERT_EQ(Declare(), 1);
  ASSERT_EQ(Declare(), 1);
  Node* list = Slot(Slot(Bound("g"), 2), 4);
  ASSERT_NE(Slot(list, 1), nullptr);
  // After prototype and definition, the pointer list holds exactly one entry: its slot 1 is set
  // and its successor is null.
  EXPECT_EQ(Slot(Slot(list, 1), 1), nullptr) << S(list);
}

TEST_F(MethodTest, FrameCounterAndListing) {
  ASSERT_TRUE(Start("//\nvoid f() { int a; int[] r; }\n"));
  ASSERT_EQ(Declare(), 1);
  // Signature slot 3 counts 2 for the locals a and r.
  EXPECT_EQ(Value(Slot(Slot(Bound("f"), 2), 3)), 2);
  // The listing names the locals newest first, r before a, each with its number and letter.
  EXPECT_EQ(Output(), "\r\n! f\r\n!  8 A r\r\n!  6 I a\r\n");
}

}  // namespace
