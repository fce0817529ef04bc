// Statements: the trees of assignments, if, loops, switch, break, continue and return as the
// code generator reads them, their line records, and which statements can run off their
// end. Each case is one statement read by Statment on the parser bench's standard scope;
// whole programs that end with these rules' messages are under tests/programs/errors/.
#include <gtest/gtest.h>

#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/functors.h"
#include "runtime/symlist.h"
#include "semantics/semantics.h"
#include "tests/support/expr_bench.h"

namespace {

using testsupport::BenchResult;
using testsupport::BenchScope;
using testsupport::ExprBench;

// A bench whose statements stand in the body of int g(int u, int w) (bound as the current
// function under the name g).
ExprBench InFunction() {
  // g is declared as a function entered under KeyFunction, so return statements check against its
  // int result and its signature. Recording g in names makes trees print it as $g.
  ExprBench bench;
  bench.Declare([](BenchScope& s) {
    Node* g = s.Method("g", s.Named("int"), {{"u", s.Named("int")}, {"w", s.Named("int")}});
    into(KeyFunction, s.env, g, &s.env);
    s.names["g"] = g;
  });
  return bench;
}

// One statement: out.node is its tree, out.lo whether its end is reachable.
BenchResult Stmt(ExprBench& bench, const std::string& source, int32_t reachable = 1) {
  // No chain comes before the statement, and there is no enclosing loop or switch. That is why a
  // bare break or continue reports that there is nothing to leave. reachable is the flag for
  // whether the statement's start can be reached.
  return bench.Run(source, [reachable](BenchScope& s, BenchResult& out) {
    return Statment(nullptr, s.env, reachable, nullptr, nullptr, &out.node, &out.lo);
  });
}

// Builds a fresh bench for each call, so no names or trees carry over from one case to the next.
BenchResult Stmt(const std::string& source, int32_t reachable = 1) {
  ExprBench bench = InFunction();
  return Stmt(bench, source, reachable);
}

// ---- Assignments ----

TEST(AssignmentTree, Shapes) {
  struct Case {
    const char* source;
    const char* tree;
  };
  // In an as node, slot 1 is the line record, slot 2 the target's place, slot 3 the value and slot
  // 4 the reference mark. Slot 4 is "-" for scalars.
  const Case cases[] = {
      // The slot 0 is the target's type; a constant value is folded.
      {"x = 2 + 3;", "as{$int}(nn{1}(-), $x_at, cn{5}(), -)"},
      // A byte's place is the low byte of its word.
      {"b = b;", "as{$byte}(nn{1}(-), bt(of{1}($b_at)), dr{1}(of{1}($b_at)), -)"},
      // The value is not converted.
      {"c = 'A';", "as{$char}(nn{1}(-), $c_at, cn{65}(), -)"},
      // References: null and a call's result are counted already (pm), others not (pt).
      {"o = null;", "as{$C}(nn{1}(-), $o_at, cn{0}(), pm())"},
      {"o = o;", "as{$C}(nn{1}(-), $o_at, dr($o_at), pt())"},
      {"s = s;", "as{$String}(nn{1}(-), $s_at, dr($s_at), pt())"},
  };
  // Every case parses, returns 1 and leaves its end reachable (lo 1).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const BenchResult r = Stmt(c.source);
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.tree, c.tree);
    EXPECT_EQ(r.lo, 1);
  }
}

// Reads only slot 4 of the as node. Assigning an int from a call gets no mark, and new C() gets
// pt() like a plain variable.
TEST(AssignmentTree, MarksOfReferences) {
  struct Case {
    const char* source;
    const char* mark;
  };
  for (const Case& c : {Case{"o = null;", "pm()"}, Case{"o = fc();", "pm()"},
                        Case{"o = o;", "pt()"}, Case{"o = new C();", "pt()"},
                        Case{"o = o.next;", "pt()"}, Case{"s = S;", "pt()"},
                        Case{"oa = oa;", "pt()"}, Case{"x = f0();", "-"}}) {
    SCOPED_TRACE(c.source);
    const BenchResult r = Stmt(c.source);
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(testsupport::ShowTree(Slot(r.node, 4)), c.mark);
  }
}

// A byte element target is wrapped in bt, like a byte variable, while an int element target is an
// rx node. Only the start of each tree is compared.
TEST(AssignmentTree, ElementTargets) {
  const BenchResult r = Stmt("ba[2] = b;");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree.substr(0, 23), "as{$byte}(nn{1}(-), bt(");
  const BenchResult w = Stmt("a[x] = 1;");
  ASSERT_FALSE(w.ended) << w.message;
  EXPECT_EQ(w.tree.substr(0, 22), "as{$int}(nn{1}(-), rx{");
}

// Each source reports exactly this first message. "a = a;" shows that whole arrays cannot be
// assigned, and a bare call to an int function is rejected.
TEST(AssignmentTree, Messages) {
  struct Case {
    const char* source;
    const char* message;
  };
  for (const Case& c : {
           Case{"K = 1;", "Variable name expected here"},
           Case{"x + 1;", "Assignment operator '=' expected here"},
           Case{"x;", "Assignment operator '=' expected here"},
           Case{"x = ;", "Expression value expected for assignment"},
           Case{"x = p;", "Expression value must be compatible type with variable"},
           Case{"o = x;", "Expression value must be compatible type with variable"},
           Case{"a = a;", "Cannot assign larger structures"},
           Case{"f0();", "Function value must be used"},
           Case{"x = 1 }", "Malformed statement or missing semicolon ';'"},
       }) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Stmt(c.source).message, c.message);
  }
}

// AssignStmt is called as if the designator x has already been read, so the input starts at "=".
// At trace level 1 the rule's entry line starts with "+" followed by its inputs, and its exit line
// starts with "-". rfind(...,0) == 0 tests for a prefix.
TEST(AssignmentTree, AssignStmtTrace) {
  ExprBench bench = InFunction();
  bench.Trace(1);
  const BenchResult r = bench.Run("= 1", [](BenchScope& s, BenchResult& out) {
    return AssignStmt(0, s.Named("x"), s.Named("int"), s.env, nullptr, s.Named("x_at"), &out.node,
                      &out.lo, &out.hi);
  });
  ASSERT_FALSE(r.ended) << r.message;
  // The empty-designator alternative fails first ("|"); the vr test is a marked choice.
  EXPECT_EQ(r.trace.rfind("+AssignStmt false", 0), 0u) << r.trace;
  EXPECT_NE(r.trace.find("\n|'"), std::string::npos) << r.trace;
  EXPECT_NE(r.trace.find("-AssignStmt "), std::string::npos) << r.trace;
  EXPECT_NE(r.trace.find(" 1 1 true"), std::string::npos) << r.trace;
}

// ---- Line records and trace directives ----

TEST(StatementLines, DirectivesMakeNoTree) {
  // Any number of "?" and "!" before a statement leave its tree the same as the plain one. A
  // directive followed by no statement ends with the generic syntax error.
  const BenchResult plain = Stmt("x = 1;");
  for (const char* source : {"? x = 1;", "! x = 1;", "? ! ? x = 1;"}) {
    SCOPED_TRACE(source);
    const BenchResult r = Stmt(source);
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(r.tree, plain.tree);
  }
  EXPECT_EQ(Stmt("? }").message, " syntax error");
}

// An empty statement is only its line record. Since its start is unreachable here, its end stays
// unreachable.
TEST(StatementLines, EmptyStatementIsItsLineRecord) {
  const BenchResult r = Stmt(";", 0);
  EXPECT_EQ(r.tree, "nn{1}(-)");
  EXPECT_EQ(r.lo, 0);
}

// Tokens that cannot begin a statement give result 0 with no message, and the caller decides what
// follows.
TEST(StatementLines, NoStatementFailsQuietly) {
  for (const char* source : {"}", "case 1:", "default:", "else x = 1;", "5;"}) {
    SCOPED_TRACE(source);
    const BenchResult r = Stmt(source);
    EXPECT_FALSE(r.ended) << r.message;
    EXPECT_EQ(r.result, 0);
  }
}

TEST(StatementLines, BlockStatementsChainWithLines) {
  ExprBench bench = InFunction();
  const BenchResult r = bench.Run("{ x = 1;\r  y = 2;\r}", [](BenchScope& s, BenchResult& out) {
    // env receives the block's own scope, and these tests never read it.
    Node* env = nullptr;
    return Blocks(nullptr, s.env, 1, nullptr, &out.node, &out.lo, &env);
  });
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree,
            "nn{3}(no(nn{1}(zz{0}(-)), as{$int}(nn{2}(as{$int}(nn{1}(-), $x_at, cn{1}(), -)), $y_at, "
            "cn{2}(), -)))");
}

// ---- if, while, do ----

TEST(KeywordTree, IfElseBodiesBeginChainsOfTheirOwn) {
  // In an if node, slot 2 is the condition, slot 3 the then part and slot 4 the else part, which
  // is "-" when there is no else. Each branch starts with an empty line record of its own.
  const BenchResult r = Stmt("if (p) x = 1; else x = 2;");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree,
            "if(nn{1}(-), dr($p_at), as{$int}(nn{1}(-), $x_at, cn{1}(), -), "
            "as{$int}(nn{1}(-), $x_at, cn{2}(), -))");
  EXPECT_EQ(Stmt("if (p) x = 1;").tree, "if(nn{1}(-), dr($p_at), as{$int}(nn{1}(-), $x_at, cn{1}(), -), -)");
}

// With the constant true there is no test: the body goes straight into slot 2. With no break, the
// end is unreachable (lo 0).
TEST(KeywordTree, WhileTrueHasNoTest) {
  const BenchResult r = Stmt("while (true) x = x + 1;");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree, "wh(nn{1}(-), as{$int}(nn{1}(-), $x_at, ad{$int}(dr($x_at), cn{1}()), -))");
  EXPECT_EQ(r.lo, 0);
}

// Any other condition, even false, becomes an if in slot 2 with an empty slot 1, whose else is an
// ex pointing back at the loop. That cycle is why the tree prints the loop as #1.
TEST(KeywordTree, WhileLowersItsTestToAnIfWhoseElseLeavesTheLoop) {
  for (const char* cond : {"p", "false"}) {
    SCOPED_TRACE(cond);
    const BenchResult r = Stmt(std::string("while (") + cond + ") x = 1;");
    ASSERT_FALSE(r.ended) << r.message;
    Node* loop = r.node;
    Node* test = Slot(loop, 2);
    ASSERT_TRUE(IsNode(test, kIf));
    EXPECT_EQ(Slot(test, 1), nullptr);
    EXPECT_TRUE(IsNode(Slot(test, 4), kEx));
    EXPECT_EQ(Slot(Slot(test, 4), 0), loop);
    EXPECT_EQ(r.lo, 1);
  }
  EXPECT_EQ(Stmt("while (p) x = 1;").tree,
            "#1=wh(nn{1}(-), if(-, dr($p_at), as{$int}(nn{1}(-), $x_at, cn{1}(), -), ex{#1}()))");
}

// A do loop is an lp node. Its test if holds the body in slot 1, the repeat nx in slot 3 and the
// leaving ex in slot 4. A continue in the body becomes an nx with a line record child.
TEST(KeywordTree, DoLoopWithContinue) {
  const BenchResult r = Stmt("do { if (p) continue; x = 1; } while (q);");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree,
            "#1=lp(nn{1}(-), if(nn{1}(no(nn{1}(zz{0}(nn{1}(-))), as{$int}(nn{1}(if(nn{1}(-), dr($p_at), "
            "nx{#1}(nn{1}(-)), -)), $x_at, cn{1}(), -))), dr($q_at), nx{#1}(), ex{#1}()))");
  // The code generator tells the loop's own repeat (the then part of the test) from a
  // continue by this shape: the test is the loop's child 2 and its then part has no child.
  Node* loop = r.node;
  Node* test = Slot(loop, 2);
  EXPECT_TRUE(IsNode(loop, kLp));
  EXPECT_TRUE(IsNode(Slot(test, 3), kNx));
  EXPECT_EQ(Slot(Slot(test, 3), 0), loop);
}

// ---- switch, break, continue ----

TEST(KeywordTree, SwitchTree) {
  // sw carries the selector's type. Slot 3 chains cs nodes backward, each cs being (earlier case,
  // label, body). default has "-" as its label, and a break wraps the case body before it in an ex
  // of the switch. rt holds the line record, the value, the result slot and the mark.
  const BenchResult r = Stmt("switch (x) { case 1: y = 2; break; default: return 0; }");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree,
            "#1=sw{$int}(nn{1}(-), dr($x_at), cs(cs(-, cn{1}(-), ex{#1}(nn{1}(as{$int}(nn{1}(-), "
            "$y_at, cn{2}(), -)))), -, rt{$g}(nn{1}(-), cn{0}(), of{-6}(-), -)))");
  EXPECT_EQ(r.lo, 1) << "a switch's end counts as reachable";
}

// The path goes through the while's test if, then its then part (the block), the block's no node,
// and finally the sw. last is the default case and first the case before it. Each case keeps its
// final statement in slot 3.
TEST(KeywordTree, BreakAndContinueInsideASwitchInsideAWhile) {
  const BenchResult r = Stmt("while (p) { switch (x) { case 1: break; default: continue; } }");
  ASSERT_FALSE(r.ended) << r.message;
  Node* loop = r.node;
  ASSERT_TRUE(IsNode(loop, kWh));
  Node* test = Slot(loop, 2);
  Node* sw = Slot(Slot(Slot(test, 3), 1), 2);  // the block nn(no(-, sw))
  ASSERT_TRUE(IsNode(sw, kSw));
  Node* last = Slot(sw, 3);
  Node* first = Slot(last, 1);
  ASSERT_TRUE(IsNode(first, kCs));
  Node* brk = Slot(first, 3);
  Node* cont = Slot(last, 3);
  ASSERT_TRUE(IsNode(brk, kEx));
  ASSERT_TRUE(IsNode(cont, kNx));
  EXPECT_EQ(Slot(brk, 0), sw) << "break leaves the switch";
  EXPECT_EQ(Slot(cont, 0), loop) << "continue repeats the loop";
}

// A lone break body sits directly in slot 1 of the inner do loop's test if, and it leaves the
// inner loop rather than the while.
TEST(KeywordTree, BreakInAnInnerLoopTargetsIt) {
  const BenchResult r = Stmt("while (p) { do break; while (q); }");
  ASSERT_FALSE(r.ended) << r.message;
  Node* inner = Slot(Slot(Slot(Slot(r.node, 2), 3), 1), 2);
  ASSERT_TRUE(IsNode(inner, kLp));
  Node* brk = Slot(Slot(inner, 2), 1);
  ASSERT_TRUE(IsNode(brk, kEx));
  EXPECT_EQ(Slot(brk, 0), inner);
}

// An empty switch has "-" in slot 3. A char label 'A' is folded to cn{65} in the case's slot 2,
// and the switch takes the type char.
TEST(KeywordTree, SwitchLabels) {
  EXPECT_EQ(Stmt("switch (x) { }").tree, "sw{$int}(nn{1}(-), dr($x_at), -)");
  const BenchResult c = Stmt("switch (c) { case 'A': break; }");
  ASSERT_FALSE(c.ended) << c.message;
  EXPECT_EQ(testsupport::ShowTree(Slot(Slot(c.node, 3), 2)), "cn{65}(-)");
  EXPECT_EQ(c.tree.substr(0, 13), "#1=sw{$char}(");
}

// Conditions must be boolean and a switch selector scalar. A label must be a constant of the
// selector's exact type, so 65 is rejected for char and 'A' for int. A case that falls through or
// into the next label reports the break message.
TEST(KeywordTree, Messages) {
  struct Case {
    const char* source;
    const char* message;
  };
  for (const Case& c : {
           Case{"if (x) y = 1;", "Boolean expression expected"},
           Case{"if (p) }", "Boolean expression expected"},
           Case{"while (x) y = 1;", "Boolean expression expected"},
           Case{"while (p) }", "Boolean expression expected"},
           Case{"do y = 1; while (x);", "Boolean expression expected"},
           Case{"do y = 1; while (p) }", "Semicolon expected at end of do"},
           Case{"switch (s) { }", "Scalar expression expected"},
           Case{"switch (x) case 1: break;", "Switch cases need surrounding braces"},
           Case{"switch (x) { y = 1; }", "Switch cases need final close brace"},
           Case{"break;", "There is nothing to break out of here"},
           Case{"while (p) break }", "Semicolon expected after break"},
           Case{"continue;", "There is no loop to continue here"},
           Case{"switch (x) { default: continue; }", "There is no loop to continue here"},
           Case{"while (p) continue }", "Continue needs semicolon"},
           Case{"return;", "Return value expression expected here"},
           Case{"return );", "Return value expression or semicolon expected here"},
           Case{"return p;", "Return expression must match function result type"},
           Case{"return 1 }", "Semicolon expected at end of return"},
           Case{"switch (x) { case 1: y = 1; }", "Missing break at end of case"},
           Case{"switch (x) { case 1: case 2: break; }", "Missing break at end of case"},
           Case{"switch (x) { default: y = 0; }", "Missing break at end of case"},
           Case{"switch (c) { case 65: break; }", "Case label must be a constant same type as switch expression"},
           Case{"switch (x) { case 'A': break; }", "Case label must be a constant same type as switch expression"},
           Case{"switch (x) { case : break; }", "Case label must be a constant same type as switch expression"},
           Case{"switch (x) { case x: break; }", "Constant value expected here"},
           Case{"switch (x) { case 1 y = 1; break; }", "Colon expected after case label"},
           Case{"switch (x) { default y = 1; break; }", "Colon expected here"},
       }) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Stmt(c.source).message, c.message);
  }
}

// A malformed token right after if, while, do or else gives only the generic message, which starts
// with a space.
TEST(KeywordTree, SyntaxErrorsAfterTheKeyword) {
  for (const char* source : {"if p) x = 1;", "while x = 1;", "do x = 1; x = 2;", "if (p) x = 1; else }"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(Stmt(source).message, " syntax error");
  }
}

// ---- return ----

TEST(ReturnTree, ResultSlotFromTheSignatureCount) {
  // g has two parameters: its signature count is 3, its result slot at -6.
  const BenchResult r = Stmt("return x;");
  ASSERT_FALSE(r.ended) << r.message;
  // Nothing after return can run, so lo is 0.
  EXPECT_EQ(r.tree, "rt{$g}(nn{1}(-), dr($x_at), of{-6}(-), -)");
  EXPECT_EQ(r.lo, 0);
}

// h takes no parameters, so its result slot is -2. Unlike assignment, which gives null and call
// results pm(), a return of these gets no mark, while o and new C() still get pt().
TEST(ReturnTree, ReturnedReferenceIsCountedUnlessAlreadyCounted) {
  struct Case {
    const char* value;
    const char* mark;
  };
  for (const Case& c : {Case{"null", "-"}, Case{"fc()", "-"}, Case{"o", "pt()"}, Case{"new C()", "pt()"}}) {
    SCOPED_TRACE(c.value);
    ExprBench bench;
    bench.Declare([](BenchScope& s) {
      Node* h = s.Method("h", s.Named("C"), {});
      into(KeyFunction, s.env, h, &s.env);
      s.names["h"] = h;
    });
    const BenchResult r = Stmt(bench, std::string("return ") + c.value + ";");
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(testsupport::ShowTree(Slot(r.node, 4)), c.mark);
    EXPECT_EQ(testsupport::ShowTree(Slot(r.node, 3)), "of{-2}(-)");
  }
}

// h has one parameter, so its result slot is -4. A void return leaves the value slot empty, and
// returning a value from h is a type error.
TEST(ReturnTree, VoidFunction) {
  ExprBench bench;
  bench.Declare([](BenchScope& s) {
    Node* h = s.Method("h", s.Named("void"), {{"v", s.Named("int")}});
    into(KeyFunction, s.env, h, &s.env);
    s.names["h"] = h;
  });
  const BenchResult r = Stmt(bench, "return;");
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.tree, "rt{$h}(nn{1}(-), -, of{-4}(-), -)");
  EXPECT_EQ(Stmt(bench, "return 1;").message, "Return expression must match function result type");
}

// ---- Reachability: a case group must not run off its end ----

TEST(Reachability, CaseGroupEnds) {
  // Each group is put before a default label and passes only if its end cannot be reached. A break
  // followed by more statements still passes. A switch counts as reaching its end, and so does a
  // do loop whose condition is not the constant true, even when its body returns.
  struct Case {
    const char* group;
    bool passes;
  };
  const Case cases[] = {
      {"return 1;", true},
      {"break;", true},
      {"break; x = 2;", true},
      {"{ return 1; }", true},
      {"if (p) break; else return 1;", true},
      {"if (p) break;", false},
      {"x = 1;", false},
      {";", false},
      {"while (true) { x = 1; }", true},
      {"while (true) { break; }", false},
      {"while (true) { while (p) break; }", true},
      {"while (true) { switch (x) { default: break; } }", true},
      {"while (p) { x = 1; }", false},
      {"while (false) { x = 1; }", false},
      {"do { x = 1; } while (true);", true},
      {"do { break; } while (true);", false},
      {"do { x = 1; } while (p);", false},
      {"do { continue; } while (p);", false},
      {"do { return 1; } while (p);", false},
      {"switch (x) { default: return 1; }", false},
  };
  // The default case returns, so only the tested group can fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const BenchResult r =
        Stmt(std::string("switch (x) { case 1: ") + c.group + " default: return 0; }");
    EXPECT_EQ(r.ended, !c.passes);
    if (!c.passes) {
      EXPECT_EQ(r.message, "Missing break at end of case");
    }
  }
}

TEST(Reachability, StatementEnds) {
  // A loop's end is reachable when its start is, unless it can only be left by a break and
  // none leaves it; a do loop's continue reaches the condition test.
  struct Case {
    const char* stmt;
    int32_t reach;
  };
  const Case cases[] = {
      {"while (p) x = 1;", 1},          {"while (false) x = 1;", 1},
      {"while (true) x = 1;", 0},       {"while (true) break;", 1},
      {"while (true) { if (p) break; }", 1},
      {"do x = 1; while (p);", 1},      {"do x = 1; while (true);", 0},
      {"do continue; while (p);", 1},   {"do break; while (true);", 1},
      {"do return 1; while (p);", 1},
      {"if (p) x = 1;", 1},             {"if (p) return 1; else x = 1;", 1},
      {"if (p) return 1; else return 2;", 0}, {"if (true) return 1;", 1},
      {"switch (x) { default: break; }", 1},
      {";", 1},                         {"{ }", 1},
      {"{ return 1; }", 0},             {"x = 1;", 1},
      {"v0();", 1},                     {"return 1;", 0},
  };
  for (const Case& c : cases) {
    // Each statement is also run with its start unreachable, and its end must then be unreachable
    // too. The condition of an if is not treated as constant, so "if (true) return 1;" still
    // reaches its end.
    for (int32_t reachable : {1, 0}) {
      SCOPED_TRACE(std::string(c.stmt) + (reachable != 0 ? " reachable" : " unreachable"));
      const BenchResult r = Stmt(c.stmt, reachable);
      ASSERT_FALSE(r.ended) << r.message;
      EXPECT_EQ(r.lo, reachable != 0 ? c.reach : 0);
    }
  }
}

}  // namespace

namespace {

// A "?" directive writes the chain built so far to the trace after a marker byte. That chain is
// given here as a line record holding 7, and it is dumped on the line right after the marker.
TEST(StatementTrace, DirectiveDumpsTheChainBefore) {
  ExprBench bench = InFunction();
  const BenchResult r = bench.Run("? y = 2;", [](BenchScope& s, BenchResult& out) {
    Node* before = MakeNode(FunctorCode("nn"), MakeIntLeaf(7), nullptr);
    return Statment(nullptr, s.env, 1, before, nullptr, &out.node, &out.lo);
  });
  ASSERT_FALSE(r.ended) << r.message;
  const size_t mark = r.trace.find('\xA4');
  ASSERT_NE(mark, std::string::npos) << r.trace;
  EXPECT_EQ(r.trace.find("\n<nn ", mark), mark + 1) << r.trace;
  // From the directive on the rules trace at level 2.
  EXPECT_NE(r.trace.find("+Statment", mark), std::string::npos) << r.trace;
}

// The keyword rule is called directly at trace level 1. Its first line shows the inputs, and the
// trace must end with the exit line holding the wh tree and the two result flags.
TEST(StatementTrace, KeywordStatementAtLevelOne) {
  ExprBench bench = InFunction();
  bench.Trace(1);
  const BenchResult r = bench.Run("while (p) ;", [](BenchScope& s, BenchResult& out) {
    return KeyWdStmt(s.env, 1, nullptr, &out.node, &out.lo);
  });
  ASSERT_FALSE(r.ended) << r.message;
  // The inputs (the list prints as ";" alone at level 1), "|" after the failed if
  // alternative, the marked choice of the loop's form ("'" and "|": the condition is not
  // the constant true), and the outputs.
  EXPECT_EQ(r.trace.rfind("+KeyWdStmt; true <>\n|", 0), 0u) << r.trace;
  EXPECT_NE(r.trace.find("\n'|*Build:  <ex >"), std::string::npos) << r.trace;
  const std::string last = "-KeyWdStmt <wh <> <..>> true true\n";
  EXPECT_EQ(r.trace.substr(r.trace.size() - last.size()), last) << r.trace;
}

}  // namespace
