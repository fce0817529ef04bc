// The rule frame, run with the real scanner on small sources: trace lines, error endings,
// the rule stack and the reporter. The example rules are written as the compiler's rules are;
// the modifier rules are the parser's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/rulestack.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "runtime/tree.h"
#include "scanner/scanner.h"
#include "tests/support/scratch_run.h"
#include "tests/support/trace_text.h"

namespace {

// ---------------------------------------------------------------------------------------
// Example rules

// Modifier and ModifiersOpt are the parser's own rules: a choice of terminals, and a
// repetition with an option inside.

constexpr Message kImportMessages[] = {
    {1, "Unit name expected"},
    {2, "Semicolon expected after %1.%2 here"},
    {4, "Unit %1 has no member %2"},
};

int ImportErr(int32_t unit, int32_t member, int32_t err) {
  return ReportMessage(kImportMessages, err, {unit, member});
}

// Import(out unit) = "import" !1 ID(unit) [ "." ID(member) ] !2 ";"
//   messages splice unit and member (in that order)
int Import(int32_t* unit) {
  int32_t member = 0;
  Rule r("Import", [&](int32_t e) { return ImportErr(*unit, member, e); });
  const bool ok = Tok("import") && r.Arm(1) && MatchID(unit) &&
                  r.Option([&] { return Tok(".") && MatchID(&member); }) && r.Arm(2) &&
                  Tok(";");
  return r.Exit(ok, IntArg(unit));
}

// Armed(in int n) = "=" !n ";"      (n is armed as given, whether or not a message has it)
int Armed(int32_t n) {
  int32_t none = 0;
  Rule r("Armed", [&](int32_t e) { return ImportErr(none, none, e); }, IntArg(n));
  const bool ok = Tok("=") && r.Arm(n) && Tok(";");
  return r.Exit(ok);
}

// Paren(out v) = "(" NUM(v) ")"      (a plain sequence without messages)
int Paren(int32_t* v) {
  Rule r("Paren");
  const bool ok = Tok("(") && MatchNUM(v) && Tok(")");
  return r.Exit(ok, IntArg(v));
}

// Operand(out v) = Paren(v) | NUM(v)
int Operand(int32_t* v) {
  Rule r("Operand");
  const bool ok = r.Choice([&] { return Paren(v); }, [&] { return MatchNUM(v) != 0; });
  return r.Exit(ok, IntArg(v));
}

constexpr Message kGuardMessages[] = {
    {1, "Operand expected after ="},
    {2, "Inner message"},
};
int GuardErr(int32_t err) { return ReportMessage(kGuardMessages, err); }

// Guard(out v) = "=" !1 Paren(v)
int Guard(int32_t* v) {
  Rule r("Guard", GuardErr);
  const bool ok = Tok("=") && r.Arm(1) && Paren(v);
  return r.Exit(ok, IntArg(v));
}

// Restore = !1 [ "+" !2 ] ";"     (the option gives back the number armed before it)
int Restore() {
  Rule r("Restore", GuardErr);
  const bool ok = r.Arm(1) && r.Option([&] { return Tok("+") && r.Arm(2); }) && Tok(";");
  return r.Exit(ok);
}

// ChoiceRestore = !1 ( "+" !2 | "-" ) ";"     (the choice gives back the number armed before it)
int ChoiceRestore() {
  Rule r("ChoiceRestore", GuardErr);
  const bool ok = r.Arm(1) &&
                  r.MarkedChoice([&] { return Tok("+") && r.Arm(2); }, [&] { return Tok("-"); }) &&
                  Tok(";");
  return r.Exit(ok);
}

// AltArmed = "+" !2 "-" | "-" ";"
int AltArmed() {
  Rule r("AltArmed", GuardErr);
  const bool ok = r.Choice([&] { return Tok("+") && r.Arm(2) && Tok("-"); },
                           [&] { return Tok("-") && Tok(";"); });
  return r.Exit(ok);
}

// Sum(out v) = NUM(v) ( "+" NUM(w) v:=v+w | "-" NUM(w) v:=v-w | ";" )
int Sum(int32_t* v) {
  Rule r("Sum");
  int32_t w = 0;
  const bool ok =
      MatchNUM(v) &&
      r.MarkedChoice([&] { return Tok("+") && MatchNUM(&w) && Do([&] { *v += w; }); },
                     [&] { return Tok("-") && MatchNUM(&w) && Do([&] { *v -= w; }); },
                     [&] { return Tok(";"); });
  return r.Exit(ok, IntArg(v));
}

// Pick(out k) = "+" k:=1 | "-" k:=2 | "*" k:=3 | "/" k:=4
int Pick(int32_t* k) {
  Rule r("Pick");
  const bool ok = r.Choice([&] { return Tok("+") && Do([&] { *k = 1; }); },
                           [&] { return Tok("-") && Do([&] { *k = 2; }); },
                           [&] { return Tok("*") && Do([&] { *k = 3; }); },
                           [&] { return Tok("/") && Do([&] { *k = 4; }); });
  return r.Exit(ok, IntArg(k));
}

// Picks(out k) = [ Pick(k) ] ";"
int Picks(int32_t* k) {
  Rule r("Picks");
  const bool ok = r.Option([&] { return Pick(k); }) && Tok(";");
  return r.Exit(ok, IntArg(k));
}

// Optional(out v) = "(" [ NUM(v) "+" ] ")"
int Optional(int32_t* v) {
  Rule r("Optional");
  const bool ok = Tok("(") && r.Option([&] { return MatchNUM(v) && Tok("+"); }) && Tok(")");
  return r.Exit(ok, IntArg(v));
}

// Pluses(out n, out empties) = n:=0 empties:=0 { "+" n:=n+1 | empties < 2 empties:=empties+1 }
int Pluses(int32_t* n, int32_t* empties) {
  Rule r("Pluses");
  const bool ok = Do([&] { *n = 0; *empties = 0; }) && r.Repeat([&] {
    return r.Choice([&] { return Tok("+") && Do([&] { ++*n; }); },
                    [&] { return *empties < 2 && Do([&] { ++*empties; }); });
  });
  return r.Exit(ok, IntArg(n), IntArg(empties));
}

// PlusMinus = { "+" "-" }
int PlusMinus() {
  Rule r("PlusMinus");
  return r.Exit(r.Repeat([&] { return Tok("+") && Tok("-"); }));
}

// PlusArmed = { "+" !2 "-" }
int PlusArmed() {
  Rule r("PlusArmed", GuardErr);
  return r.Exit(r.Repeat([&] { return Tok("+") && r.Arm(2) && Tok("-"); }));
}

// Items(out count, out last) = "{" [ NUM(last) count:=count+1 { "," NUM(last) ... } ] "}"
int Items(int32_t* count, int32_t* last) {
  Rule r("Items");
  const bool ok = Do([&] { *count = 0; }) && Tok("{") &&
                  r.Option([&] {
                    return r.List(",", [&] { return Operand(last) && Do([&] { ++*count; }); });
                  }) &&
                  Tok("}");
  return r.Exit(ok, IntArg(count), IntArg(last));
}

// Parens(out v) = "[" [ Paren(v) { "," Paren(v) } ] "]"
int Parens(int32_t* v) {
  Rule r("Parens");
  const bool ok = Tok("[") && r.Option([&] { return r.List(",", [&] { return Paren(v); }); }) &&
                  Tok("]");
  return r.Exit(ok, IntArg(v));
}

// Directive = "!" TraceLevel:=0 | "?" TraceLevel:=2
int Directive() {
  Rule r("Directive");
  const bool ok = r.Choice([&] { return Tok("!") && Do([] { TraceLevel = 0; }); },
                           [&] { return Tok("?") && Do([] { TraceLevel = 2; }); });
  return r.Exit(ok);
}

constexpr Message kPercentMessages[] = {
    {1, "100% of %1 and %x"},
};
int PercentErr(int32_t name, int32_t err) { return ReportMessage(kPercentMessages, err, {name}); }

// Kinds(in tree t, in env e, in int n, in bool b; out tree t2, out env e2, out int n2,
//       out bool b2) = t2:=t e2:=e n2:=n+1 b2:=not b
int Kinds(Node* t, Node* e, int32_t n, int32_t b, Node** t2, Node** e2, int32_t* n2, int32_t* b2) {
  Rule r("Kinds", TreeArg(t), EnvArg(e), IntArg(n), BoolArg(b));
  const bool ok = Do([&] {
    *t2 = t;
    *e2 = e;
    *n2 = n + 1;
    *b2 = b == 0 ? 1 : 0;
  });
  return r.Exit(ok, TreeArg(t2), EnvArg(e2), IntArg(n2), BoolArg(b2));
}

// Nest = "(" ( Nest | "+" | "-" | "*" | "/" ) ")"
int Nest() {
  Rule r("Nest");
  const bool ok = Tok("(") &&
                  r.MarkedChoice([&] { return Nest(); }, [&] { return Tok("+"); },
                                 [&] { return Tok("-"); }, [&] { return Tok("*"); },
                                 [&] { return Tok("/"); }) &&
                  Tok(")");
  return r.Exit(ok);
}

// ---------------------------------------------------------------------------------------
// A run on a small source, with the scanner at its first token.

using testsupport::Lines;
using testsupport::WithoutTokenTexts;

const char* const kTraceStart = "@@[";
const char* const kTraceEnd = "]@@";

class FrameRun {
 public:
  explicit FrameRun(const std::string& source) {
    run_.Write("t.yrn", source + "\r");
    run_.UseSource("t.yrn");
    testsupport::ConsoleCapture console;
    started_ = run_.Init() && run_.Run([] { InitScanner(); });
  }

  bool Started() const { return started_; }

  // Runs a rule call at a trace level between two trace markers. The call must leave the
  // rule stack as deep as it found it. Gives false when the compile ended inside it.
  template <class F>
  bool Call(F&& call, int32_t level = 0) {
    const int32_t depth = KivDepth;
    bool finished = false;
    {
      // The progress echo and the replay of a fatal end go to the console.
      testsupport::ConsoleCapture console;
      TraceNewline();
      TracePrint(kTraceStart);
      TraceLevel = level;
      result_ = -1;
      finished = run_.Run([&] { result_ = call(); });
      if (finished) {
        TraceLevel = 0;
        TracePrint(kTraceEnd);
      }
    }
    if (finished) {
      EXPECT_EQ(KivDepth, depth) << "rule stack not balanced";
    }
    return finished;
  }

  int Result() const { return result_; }

  // Ends the run; the texts traced by each call, CR LF as "\n".
  std::vector<std::string> Segments() {
    Finish();
    const std::string text = run_.Read("KIVdbg.txt");
    std::vector<std::string> out;
    const size_t startLength = std::string(kTraceStart).size();
    size_t pos = 0;
    while ((pos = text.find(kTraceStart, pos)) != std::string::npos) {
      pos += startLength;
      const size_t end = text.find(kTraceEnd, pos);
      const std::string segment =
          text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      out.push_back(Lines(segment));
      if (end == std::string::npos) break;
      pos = end;
    }
    return out;
  }

  // The text of the first call without what the scanner and the string pool write for
  // each token: the token's text in double quotes and the number of each word.
  std::string RuleTrace() {
    const std::vector<std::string> segments = Segments();
    if (segments.empty()) return "(no trace)";
    return WithoutTokenTexts(segments[0]);
  }

  std::string Output() {
    Finish();
    return run_.Read("t.ftx");
  }

  void Finish() {
    if (!finished_) {
      testsupport::ConsoleCapture console;
      run_.Finish();
    }
    finished_ = true;
  }

 private:
  testsupport::ScratchRun run_;
  bool started_ = false;
  bool finished_ = false;
  int result_ = -1;
};

// The output file after a compile that ended with the fatal message `text`, or with a
// rule's message and "Nested error".
std::string Ended(const std::string& text) { return "\r\n" + text; }
std::string Nested(const std::string& message) { return "\r\n" + message + "\r\nNested error"; }

// ---------------------------------------------------------------------------------------
// Trace lines at level 1

TEST(FrameTrace, ModifiersOnStaticClass) {
  FrameRun run("static class");
  ASSERT_TRUE(run.Started());
  int32_t mods = -1;
  ASSERT_TRUE(run.Call([&] { return ModifiersOpt(&mods); }, 1));
  EXPECT_EQ(run.Result(), 1);
  EXPECT_EQ(mods, 2);
  EXPECT_EQ(run.RuleTrace(),
            "+ModifiersOpt\n"
            "(+Modifier\n"
            "|-Modifier 2 true\n"
            "')*(+Modifier\n"
            "||-Modifier  ---- false\n"
            ")*-ModifiersOpt 2 true\n");
}

TEST(FrameTrace, ModifierWrittenTwiceIsCountedOnce) {
  FrameRun run("static static final ;");
  ASSERT_TRUE(run.Started());
  int32_t mods = -1;
  ASSERT_TRUE(run.Call([&] { return ModifiersOpt(&mods); }, 1));
  EXPECT_EQ(mods, 66);
  // The second "static" fails the option's predicate: "'" then "|".
  EXPECT_EQ(run.RuleTrace(),
            "+ModifiersOpt\n"
            "(+Modifier\n"
            "|-Modifier 2 true\n"
            "')*(+Modifier\n"
            "|-Modifier 2 true\n"
            "'|)*(+Modifier\n"
            "-Modifier 64 true\n"
            "')*(+Modifier\n"
            "||-Modifier  ---- false\n"
            ")*-ModifiersOpt 66 true\n");
}

TEST(FrameTrace, GroupMarks) {
  struct Case {
    const char* name;
    const char* source;
    int (*call)(int32_t*);
    int result;
    const char* trace;
  };
  const Case cases[] = {
      // A marked choice writes "'" once after its pairs, "|" before each further one.
      {"marked choice, third alternative", "5 ;", Sum, 1, "+Sum\n=NUM 5\n'||-Sum 5 true\n"},
      {"marked choice, first alternative", "5 + 3", Sum, 1,
       "+Sum\n=NUM 5\n'=NUM 3\n-Sum 8 true\n"},
      // A whole-body choice writes no entry mark.
      {"choice, all alternatives fail", "?", Pick, 0, "+Pick\n|||-Pick  ---- false\n"},
      {"choice, last alternative", "/", Pick, 1, "+Pick\n|||-Pick 4 true\n"},
      // An option: "'" at entry, "|" when its body fails without a token.
      {"option taken", "( 4 + )", Optional, 1, "+Optional\n'=NUM 4\n-Optional 4 true\n"},
      {"option absent", "( )", Optional, 1, "+Optional\n'|-Optional 0 true\n"},
      {"option after an option", "/ ;", Picks, 1, "+Picks\n'+Pick\n|||-Pick 4 true\n-Picks 4 true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRun run(c.source);
    ASSERT_TRUE(run.Started());
    int32_t v = 0;
    ASSERT_TRUE(run.Call([&] { return c.call(&v); }, 1));
    EXPECT_EQ(run.Result(), c.result);
    EXPECT_EQ(run.RuleTrace(), c.trace);
  }
}

TEST(FrameTrace, ListMarksEachElement) {
  FrameRun run("{ 1 , 2 , 3 }");
  ASSERT_TRUE(run.Started());
  int32_t count = 0, last = 0;
  ASSERT_TRUE(run.Call([&] { return Items(&count, &last); }, 1));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(last, 3);
  const std::string operand = "+Operand\n+Paren\n-Paren  ---- false\n|=NUM ";
  EXPECT_EQ(run.RuleTrace(), "+Items\n'(" + operand + "1\n-Operand 1 true\n)$(" + operand +
                                 "2\n-Operand 2 true\n)$(" + operand +
                                 "3\n-Operand 3 true\n)$-Items 3 3 true\n");
}

TEST(FrameTrace, RepetitionMarksEveryIterationAndTheLast) {
  FrameRun run("+ + ;");
  ASSERT_TRUE(run.Started());
  int32_t n = 0, empties = 0;
  ASSERT_TRUE(run.Call([&] { return Pluses(&n, &empties); }, 1));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(empties, 2);
  // Two iterations take "+", two match without a token, the fifth fails without one.
  EXPECT_EQ(run.RuleTrace(), "+Pluses\n()*()*(|)*(|)*(|)*-Pluses 2 2 true\n");
}

TEST(FrameTrace, NothingAtLevelZero) {
  FrameRun run("static class");
  ASSERT_TRUE(run.Started());
  int32_t mods = -1;
  ASSERT_TRUE(run.Call([&] { return ModifiersOpt(&mods); }, 0));
  EXPECT_EQ(mods, 2);
  EXPECT_EQ(run.Segments(), std::vector<std::string>{""});
}

// Entry and exit lines show each attribute by its kind; the tree and list forms are the
// printer's, so they are taken from the printer at the same level.
TEST(FrameTrace, AttributesByKind) {
  for (int32_t level : {1, 2, 5}) {
    SCOPED_TRACE(level);
    FrameRun run(";");
    ASSERT_TRUE(run.Started());
    Node* leaf = nullptr;
    Node* env = nullptr;
    ASSERT_TRUE(run.Call([&] {
      leaf = MakeIntLeaf(5);
      return into(7, nullptr, nullptr, &env);
    }));
    Node* t2 = nullptr;
    Node* e2 = nullptr;
    int32_t n2 = 0, b2 = 0;
    ASSERT_TRUE(run.Call([&] { return Kinds(leaf, env, 7, 1, &t2, &e2, &n2, &b2); }, level));
    EXPECT_EQ(LastTracedEnv, env);
    // The printer's forms at this level, for comparison.
    const std::pair<Node*, int32_t> forms[] = {{leaf, 1}, {leaf, 9}, {env, 3}, {env, 999}, {env, 1}};
    for (const auto& [node, depth] : forms) {
      ASSERT_TRUE(run.Call(
          [&] {
            PrintTree(node, depth, depth == 1 ? 99 : 0);
            return 1;
          },
          level));
    }
    const std::vector<std::string> s = run.Segments();
    ASSERT_EQ(s.size(), 7u);
    const std::string& treeShort = s[2];
    const std::string& treeLong = s[3];
    const std::string& envMid = s[4];
    const std::string& envLong = s[5];
    const std::string& envShort = s[6];
    const std::string tree = level == 1 ? " " + treeShort : " " + treeLong + ",";
    const std::string envFirst = level == 1 ? "" : level == 2 ? envMid : envLong;
    EXPECT_EQ(s[1], "+Kinds" + tree + envFirst + "; 7 true\n-Kinds" + tree + envShort +
                        "; 8 false true\n");
  }
}

// Each trace point reads the level when it is reached.
TEST(FrameTrace, LevelChangedInsideTheRule) {
  {
    FrameRun run("!");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Call([] { return Directive(); }, 1));
    EXPECT_EQ(run.RuleTrace(), "+Directive\n");
  }
  {
    FrameRun run("?");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Call([] { return Directive(); }, 0));
    EXPECT_EQ(run.RuleTrace(), "-Directive true\n");
  }
}

// ---------------------------------------------------------------------------------------
// Endings: quiet failure, " syntax error", the armed message

struct Ending {
  const char* name;
  const char* source;
  int (*call)();
  bool finishes;   // the call returns (no fatal end)
  int result;      // its result when it returns
  const char* output;
};

void CheckEndings(const Ending* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Ending& c = cases[i];
    SCOPED_TRACE(c.name);
    FrameRun run(c.source);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Call([&] { return c.call(); }), c.finishes);
    if (c.finishes) {
      EXPECT_EQ(run.Result(), c.result);
    }
    EXPECT_EQ(run.Output(), c.output);
  }
}

TEST(FrameErrors, QuietSyntaxErrorOrArmedMessage) {
  const std::string unitExpected = Nested("Unit name expected");
  const std::string semicolonShort = Nested("Semicolon expected after foo.");
  const std::string semicolonLong = Nested("Semicolon expected after foo.bar here");
  const std::string syntax = Ended(" syntax error");
  const std::string guard = Nested("Operand expected after =");
  const std::string inner = Nested("Inner message");
  const Ending cases[] = {
      {"first token not taken: quiet", "; import", [] { int32_t u = 0; return Import(&u); },
       true, 0, ""},
      {"armed before the name was read", "import ;", [] { int32_t u = 0; return Import(&u); },
       false, 0, unitExpected.c_str()},
      {"message cut at the name not read", "import foo bar",
       [] { int32_t u = 0; return Import(&u); }, false, 0, semicolonShort.c_str()},
      {"message with both names", "import foo . bar ,",
       [] { int32_t u = 0; return Import(&u); }, false, 0, semicolonLong.c_str()},
      {"option body fails after a token", "import foo . ;",
       [] { int32_t u = 0; return Import(&u); }, false, 0, syntax.c_str()},
      {"accepted", "import foo . bar ;", [] { int32_t u = 0; return Import(&u); }, true, 1, ""},
      {"number without a message", "= ,", [] { return Armed(3); }, false, 0, "\r\nNested error"},
      {"number 0 or below is quiet", "= ,", [] { return Armed(-1); }, true, 0, ""},
      {"plain sub-rule fails after a token: the caller's alternative", "( ;",
       [] { int32_t v = 0; return Operand(&v); }, false, 0, syntax.c_str()},
      {"plain sub-rule fails after a token: the caller's message wins", "= ( ;",
       [] { int32_t v = 0; return Guard(&v); }, false, 0, guard.c_str()},
      {"plain sub-rule fails after a token outside any group", "( ;",
       [] { int32_t v = 0; return Paren(&v); }, true, 0, ""},
      {"an option restores the number armed before it", "+ ,", [] { return Restore(); }, false,
       0, guard.c_str()},
      {"a choice restores the number armed before it", "+ ,", [] { return ChoiceRestore(); },
       false, 0, guard.c_str()},
      {"a failed choice reports the number armed before it", "* ;",
       [] { return ChoiceRestore(); }, false, 0, guard.c_str()},
      {"an alternative's message wins over the next alternative", "+ ;",
       [] { return AltArmed(); }, false, 0, inner.c_str()},
      {"the next alternative after a quiet failure", "- ;", [] { return AltArmed(); }, true, 1,
       ""},
      {"an alternative fails after a token", "5 + ;", [] { int32_t v = 0; return Sum(&v); },
       false, 0, syntax.c_str()},
      {"an iteration fails after a token", "+ - + ;", [] { return PlusMinus(); }, false, 0,
       syntax.c_str()},
      {"an iteration's message wins", "+ ;", [] { return PlusArmed(); }, false, 0,
       inner.c_str()},
      {"a list element fails after a separator", "{ 1 , }",
       [] { int32_t c = 0, l = 0; return Items(&c, &l); }, false, 0, syntax.c_str()},
      {"a first list element fails after its first token", "[ ( 1 ; ]",
       [] { int32_t v = 0; return Parens(&v); }, false, 0, syntax.c_str()},
      {"a list of plain sequences", "[ ( 1 ) , ( 2 ) ]",
       [] { int32_t v = 0; return Parens(&v); }, true, 1, ""},
      {"an empty list fails quietly", "{ }",
       [] { int32_t c = 0, l = 0; return Items(&c, &l); }, true, 1, ""},
      {"a list ends at a missing separator", "{ 1 2 }",
       [] { int32_t c = 0, l = 0; return Items(&c, &l); }, true, 0, ""},
  };
  CheckEndings(cases, sizeof cases / sizeof cases[0]);
}

TEST(FrameErrors, ReporterEndsTheTraceLineFirst) {
  FrameRun run("import foo bar");
  ASSERT_TRUE(run.Started());
  int32_t unit = 0;
  EXPECT_FALSE(run.Call([&] { return Import(&unit); }, 1));
  const std::vector<std::string> s = run.Segments();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NE(s[0].find("'|\n`Semicolon expected after `"), std::string::npos) << s[0];
}

TEST(FrameErrors, ReporterNames) {
  struct Case {
    const char* name;
    int32_t err;
    bool validUnit;
    int32_t member;  // -1: a valid number
    const char* output;
  };
  const Case cases[] = {
      {"zero", 0, true, -1, ""},
      {"negative", -5, true, -1, ""},
      {"both names", 4, true, -1, "\r\nUnit foo has no member bar\r\nNested error"},
      {"second name not a multiple of 3", 4, true, 91, "\r\nUnit foo has no member \r\nNested error"},
      {"second name not yet handed out", 4, true, 12000,
       "\r\nUnit foo has no member \r\nNested error"},
      {"first name 0", 4, false, -1, "\r\nUnit \r\nNested error"},
      {"above the last message", 5, true, -1, "\r\nNested error"},
      {"a gap in the numbers", 3, true, -1, "\r\nNested error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRun run(";");
    ASSERT_TRUE(run.Started());
    const bool finishes = c.err <= 0;
    EXPECT_EQ(run.Call([&] {
      const int32_t foo = InternText("foo", WordKind);
      const int32_t bar = InternText("bar", WordKind);
      return ImportErr(c.validUnit ? foo : 0, c.member < 0 ? bar : c.member, c.err);
    }),
              finishes);
    if (finishes) {
      EXPECT_EQ(run.Result(), 0);
    }
    EXPECT_EQ(run.Output(), c.output);
  }
}

TEST(FrameErrors, PercentWithoutADigitIsText) {
  FrameRun run(";");
  ASSERT_TRUE(run.Started());
  EXPECT_FALSE(run.Call([] { return PercentErr(InternText("foo", WordKind), 1); }));
  EXPECT_EQ(run.Output(), Nested("100% of foo and %x"));
}

// ---------------------------------------------------------------------------------------
// Token counts and the rule stack

TEST(FrameStack, TokenCountsReachTheCaller) {
  struct Case {
    const char* name;
    const char* source;
    int (*call)();
    int32_t before;
    int32_t after;
  };
  const Case cases[] = {
      {"repetition and options", "static final ;", [] { int32_t m = 0; return ModifiersOpt(&m); },
       4, 6},
      {"repetition with empty iterations", "+ + + ;",
       [] { int32_t n = 0, e = 0; return Pluses(&n, &e); }, 5, 8},
      {"choice", "5 - 2", [] { int32_t v = 0; return Sum(&v); }, 1, 4},
      {"list: separators are not counted", "{ 1 , 2 }",
       [] { int32_t c = 0, l = 0; return Items(&c, &l); }, 0, 4},
      {"quiet failure of a plain sequence keeps its token", "( ;",
       [] { int32_t v = 0; return Paren(&v); }, 2, 3},
      {"nothing taken", ";", [] { int32_t k = 0; return Pick(&k); }, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRun run(c.source);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Call([&] {
      TokensTaken = c.before;
      return c.call();
    }));
    EXPECT_EQ(TokensTaken, c.after);
  }
}

TEST(FrameStack, HighWaterOfNestedGroups) {
  struct Case {
    const char* name;
    const char* source;
    int (*call)();
    int32_t highWater;  // above the depth at the call
  };
  const Case cases[] = {
      {"choice of four: three pairs at once", "/", [] { int32_t k = 0; return Pick(&k); }, 6},
      {"whichever alternative matches", "+", [] { int32_t k = 0; return Pick(&k); }, 6},
      {"choice of three inside an option", "/ ;", [] { int32_t k = 0; return Picks(&k); }, 8},
      {"option", "( )", [] { int32_t v = 0; return Optional(&v); }, 2},
      {"repetition around a choice of three", "static ;",
       [] { int32_t m = 0; return ModifiersOpt(&m); }, 6},
      {"list inside an option, choice per element", "{ 1 }",
       [] { int32_t c = 0, l = 0; return Items(&c, &l); }, 7},
      {"plain sequence", "( 1 )", [] { int32_t v = 0; return Paren(&v); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRun run(c.source);
    ASSERT_TRUE(run.Started());
    const int32_t base = KivDepth;
    KivHighWater = base;
    ASSERT_TRUE(run.Call([&] { return c.call(); }));
    EXPECT_EQ(KivHighWater - base, c.highWater);
  }
}

TEST(FrameStack, DeepNestingEndsWithTheStackMessage) {
  FrameRun run(std::string(2100, '(') + "+" + std::string(2100, ')'));
  ASSERT_TRUE(run.Started());
  EXPECT_FALSE(run.Call([] { return Nest(); }));
  EXPECT_EQ(run.Output(), Ended(" KivStack overflow error"));
}

TEST(FrameStack, NestingWithinTheStack) {
  FrameRun run(std::string(300, '(') + "*" + std::string(300, ')'));
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.Call([] { return Nest(); }));
  EXPECT_EQ(run.Result(), 1);
  EXPECT_EQ(KivHighWater, 300 * 8);
}

}  // namespace
