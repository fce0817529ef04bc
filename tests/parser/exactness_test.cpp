// Random int expressions through the expression rules, checked against two evaluations:
// the language's (32-bit, shift counts modulo 32), and the machine's on the tree the rules
// built (16 bits, a negative count shifting right, arithmetically or logically: the machine
// leaves that open). For random 16-bit values of the variables:
// - the language's value lies in the range (a range with lo above hi holds every value);
// - an exact expression's machine value is the language's value, whichever right shift;
// - a folded constant holds the language's value, and an expression without a variable
//   folds, also where its 32-bit value wraps;
// - only an expression without a variable counts as made of constants alone, also where a
//   part that holds one folds to a single value, such as (x & 0).
// Then whole programs: the expression in every position whose code its range may decide,
// compiled and run on the test machine, prints what the expression means there.
// With calls among the leaves (f1(x), which gives its argument, also inside a part of one
// value such as (f1(x) & 0)), a fold drops the calls in what it drops and no other: in a
// program each call left in the tree runs once wherever the expression is evaluated.
// Last, boolean expressions: && and || over comparisons, with constants beyond 16 bits and
// operands of one value, in every position of a program: a comparison of constants alone
// has its 32-bit value, also where it is the side of && or || that a row keeps.
#include "parser/exactness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/fatal.h"
#include "tests/support/expr_bench.h"
#include "tests/support/machine.h"
#include "tests/support/machine_words.h"
#include "tests/support/scratch_run.h"

namespace {

using testsupport::Compare;
using testsupport::Hex16;
using testsupport::Word16;

// ---- The language: a generated expression and its 32-bit value ----

struct Expr {
  std::string op;  // "" a leaf, "neg", "~", or the binary operator
  int32_t value = 0;
  int variable = -1;  // 0..2 for x, y, n
  bool call = false;  // a variable leaf written as f1(variable), whose value is the variable's
  std::unique_ptr<Expr> a, b;
};

const char* const kVariables[] = {"x", "y", "n"};

class Generator {
 public:
  // With variableParts, a leaf is now and then a part that holds a variable and has a range
  // of one value: (x & 0), (-1 | y), (n * 0), ((x & 255) >> 8), which the rules fold. With
  // calls, a variable leaf is now and then the call f1(x), in such parts too.
  explicit Generator(uint32_t seed, bool variableParts = false, bool calls = false)
      : random_(seed), variableParts_(variableParts), calls_(calls) {}

  // A leaf is a variable one time in five instead of three, so that more parts are made of
  // constants alone.
  void FewerVariables() { variableLeaves_ = 1; }

  std::unique_ptr<Expr> Make(int depth) {
    auto e = std::make_unique<Expr>();
    if (depth == 0 || Pick(4) == 0) {
      if (variableParts_ && Pick(3) == 0) return VariablePart();
      if (Pick(5) < variableLeaves_) {
        e->variable = static_cast<int>(Pick(3));
        e->call = calls_ && Pick(2) == 0;
      } else {
        // Some beyond 16 bits, whose products or shifts leave 32 bits.
        static constexpr int32_t constants[] = {
            0,  1,  2,    3,     5,     7,     8,     14,    15,    16,         31,    255, 256,
            1000, 32767, 32768, -1, -8, -300, 65535, 65536, 70000, 40000, 46341, 1073741824, 3, 1};
        e->value = constants[Pick(std::size(constants))];
      }
      return e;
    }
    static const char* const ops[] = {"+",  "-",  "*",   "/",   "%", "&", "|", "^",
                                      "<<", ">>", ">>>", "neg", "~", "&", "&", ">>"};
    e->op = ops[Pick(std::size(ops))];
    e->a = Make(depth - 1);
    if (e->op != "neg" && e->op != "~") e->b = Make(depth - 1);
    return e;
  }

  int32_t Value() {
    static constexpr int32_t edges[] = {-32768, -32767, -1, 0, 1, 2, 255, 32767, -256, 15};
    if (Pick(3) == 0) return edges[Pick(std::size(edges))];
    return static_cast<int32_t>(Pick(65536)) - 32768;
  }

  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random_); }

 private:
  std::unique_ptr<Expr> Leaf(int variable, int32_t value) {
    auto e = std::make_unique<Expr>();
    e->variable = variable;
    e->value = value;
    e->call = variable >= 0 && calls_ && Pick(2) == 0;
    return e;
  }
  static std::unique_ptr<Expr> Binary(const char* op, std::unique_ptr<Expr> a,
                                      std::unique_ptr<Expr> b) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
  }
  std::unique_ptr<Expr> VariablePart() {
    const int v = static_cast<int>(Pick(3));
    std::unique_ptr<Expr> part;
    switch (Pick(4)) {
      case 0: part = Binary("&", Leaf(v, 0), Leaf(-1, 0)); break;
      case 1: part = Binary("|", Leaf(v, 0), Leaf(-1, -1)); break;
      case 2: part = Binary("*", Leaf(v, 0), Leaf(-1, 0)); break;
      default:
        return Binary(">>", Binary("&", Leaf(v, 0), Leaf(-1, 255)), Leaf(-1, 8));
    }
    if (Pick(2) == 0) std::swap(part->a, part->b);
    return part;
  }

  std::mt19937 random_;
  bool variableParts_;
  bool calls_;
  uint64_t variableLeaves_ = 3;  // of five leaves
};

// The source text, the variables written with the given names.
std::string Source(const Expr& e, const char* const (&names)[3] = kVariables) {
  if (e.op.empty()) {
    if (e.call) return "f1(" + std::string(names[e.variable]) + ")";
    if (e.variable >= 0) return names[e.variable];
    return e.value < 0 ? "(" + std::to_string(e.value) + ")" : std::to_string(e.value);
  }
  if (e.op == "neg") return "(-" + Source(*e.a, names) + ")";
  if (e.op == "~") return "(~" + Source(*e.a, names) + ")";
  return "(" + Source(*e.a, names) + " " + e.op + " " + Source(*e.b, names) + ")";
}

bool HoldsVariable(const Expr& e) {
  if (e.op.empty()) return e.variable >= 0;
  return HoldsVariable(*e.a) || (e.b && HoldsVariable(*e.b));
}

// The calls written in e.
int Calls(const Expr& e) {
  if (e.op.empty()) return e.call ? 1 : 0;
  return Calls(*e.a) + (e.b ? Calls(*e.b) : 0);
}

// The call nodes (fc) in an expression tree.
int CallNodes(Node* t) {
  TreeNode* node = AsTree(t);
  if (node == nullptr) return 0;
  int count = IsNode(t, FunctorCode("fc")) ? 1 : 0;
  for (int i = 1; i <= node->arity && i <= MaxArity; ++i) count += CallNodes(node->slot[i]);
  return count;
}

struct LanguageValue {
  bool defined = true;       // no division by zero
  int32_t v = 0;
};

LanguageValue Language(const Expr& e, const int32_t vars[3]) {
  LanguageValue out;
  if (e.op.empty()) {
    out.v = e.variable >= 0 ? vars[e.variable] : e.value;
    return out;
  }
  const LanguageValue a = Language(*e.a, vars);
  LanguageValue b;
  if (e.b) b = Language(*e.b, vars);
  const testsupport::OperatorValue value = testsupport::LanguageOperator(e.op, a.v, b.v);
  out.defined = a.defined && b.defined && !value.zero;
  out.v = value.v;
  return out;
}

// ---- The machine: the tree evaluated in 16 bits ----

struct MachineValue {
  bool known = true;  // the machine's result is fixed (no overflowing division, no shift of
                      // 16 places or more)
  bool defined = true;
  int32_t v = 0;  // -32768..32767
};

struct Machine {
  Node* places[3];
  int32_t vars[3];
  bool arithmeticShift;

  MachineValue Eval(Node* t) const {
    MachineValue out;
    const char* functor = AsTree(t) != nullptr ? FunctorName(AsTree(t)->functor) : nullptr;
    auto is = [&](const char* f) {
      return functor != nullptr && std::string_view(functor, 2) == f;
    };
    auto both = [&](MachineValue* a, MachineValue* b) {
      *a = Eval(Slot(t, 1));
      *b = Eval(Slot(t, 2));
      out.known = a->known && b->known;
      out.defined = a->defined && b->defined;
    };
    MachineValue a;
    MachineValue b;
    if (is("cn")) {
      out.v = Word16(LeftmostValue(t));
    } else if (is("dr")) {
      for (int i = 0; i < 3; ++i) {
        if (Slot(t, 1) == places[i]) out.v = vars[i];
      }
    } else if (is("fc")) {
      // f1(v) gives v: fc(-, at(-, v, -), ..).
      out = Eval(Slot(Slot(t, 2), 2));
    } else if (is("ad") || is("su") || is("mp") || is("an") || is("or") || is("xo")) {
      both(&a, &b);
      const int64_t x = a.v;
      const int64_t y = b.v;
      out.v = Word16(is("ad")   ? x + y
                     : is("su") ? x - y
                     : is("mp") ? x * y
                     : is("an") ? (x & y)
                     : is("or") ? (x | y)
                                : (x ^ y));
    } else if (is("dv") || is("md")) {
      both(&a, &b);
      if (b.v == 0) {
        out.defined = false;
      } else if (a.v == -32768 && b.v == -1) {
        out.known = false;
      } else {
        out.v = Word16(is("dv") ? a.v / b.v : a.v % b.v);
      }
    } else if (is("ng")) {
      a = Eval(Slot(t, 1));
      out = a;
      out.v = Word16(-int64_t{a.v});
    } else if (is("sh")) {
      both(&a, &b);
      if (b.v > 15 || b.v < -15) {
        out.known = false;
      } else if (b.v >= 0) {
        out.v = Word16(int64_t{a.v} << b.v);
      } else if (arithmeticShift) {
        out.v = a.v >> -b.v;
      } else {
        out.v = Word16(static_cast<uint16_t>(a.v) >> -b.v);
      }
    } else {
      ADD_FAILURE() << "no machine value for a node of functor "
                    << static_cast<TreeNode*>(t)->functor;
      out.known = false;
    }
    return out;
  }
};

struct Coverage {
  int parsed = 0;
  int exact = 0;
  int folded = 0;
  int droppedCalls = 0;  // a fold dropped a call
  int keptCalls = 0;     // a call stayed in the tree
};

// Random expressions of the generator through Expression, each checked for 64 samples of
// the variables: the range holds the language's value, an exact tree computes it on the
// machine, a folded constant holds it, only a tree without a variable is made of constants
// alone, and one without a variable folds. A call leaves the tree only with a part that a fold drops.
void CheckRandomExpressions(Generator& gen, int rounds, Coverage* coverage) {
  testsupport::ExprBench bench;
  for (int round = 0; round < rounds; ++round) {
    const std::unique_ptr<Expr> e = gen.Make(1 + round % 4);
    const std::string text = Source(*e);
    Machine machine{};
    testsupport::BenchResult r =
        bench.Run(text, [&](testsupport::BenchScope& s, testsupport::BenchResult& out) {
          for (int i = 0; i < 3; ++i)
            machine.places[i] = s.Named(std::string(kVariables[i]) + "_at");
          return Expression(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
        });
    if (r.ended) {
      ASSERT_EQ(r.message, "Divide by zero") << text;
      continue;
    }
    ASSERT_EQ(r.result, 1) << text;
    ++coverage->parsed;
    ASSERT_LE(CallNodes(r.node), Calls(*e)) << text << ": " << r.tree;
    if (CallNodes(r.node) < Calls(*e)) ++coverage->droppedCalls;
    if (CallNodes(r.node) > 0) ++coverage->keptCalls;
    if ((r.facts & FactExact) != 0) ++coverage->exact;
    if ((r.facts & FactConstant) != 0) {
      ASSERT_FALSE(HoldsVariable(*e)) << text << " holds a variable, but counts as made of "
                                      << "constants alone: " << r.tree;
    }
    const bool isConstant = IsNode(r.node, FunctorCode("cn"));
    if (isConstant && !e->op.empty()) ++coverage->folded;
    // Made of constants alone: one value, its 32-bit value, also where that wraps.
    if (!HoldsVariable(*e)) {
      ASSERT_TRUE(isConstant && r.lo == r.hi) << text << " is not folded: " << r.tree << " ("
                                              << r.lo << ", " << r.hi << ")";
    }
    for (int sample = 0; sample < 64; ++sample) {
      for (int i = 0; i < 3; ++i) machine.vars[i] = gen.Value();
      const LanguageValue lang = Language(*e, machine.vars);
      if (!lang.defined) continue;
      const std::string where = text + " with x=" + std::to_string(machine.vars[0]) +
                                " y=" + std::to_string(machine.vars[1]) +
                                " n=" + std::to_string(machine.vars[2]);
      ASSERT_TRUE(r.lo > r.hi || (r.lo <= lang.v && lang.v <= r.hi))
          << where << ": " << lang.v << " outside (" << r.lo << ", " << r.hi << ")";
      if (isConstant && (r.facts & (FactExact | FactConstant)) != 0) {
        ASSERT_EQ(LeftmostValue(r.node), lang.v) << where << " folded to " << r.tree;
      }
      if ((r.facts & FactExact) == 0) continue;
      for (bool arithmetic : {true, false}) {
        machine.arithmeticShift = arithmetic;
        const MachineValue m = machine.Eval(r.node);
        if (!m.defined) continue;
        ASSERT_TRUE(m.known) << where << ": exact, but the machine's result is open: " << r.tree;
        ASSERT_EQ(m.v, lang.v) << where << ": exact, tree " << r.tree;
      }
    }
  }
}

TEST(Exactness, RandomExpressionsAgreeWithTheMachineWhereExact) {
  Generator gen(424242);
  Coverage c;
  CheckRandomExpressions(gen, 500, &c);
  // The sample covers exact and folded expressions, not only the trivial ones.
  EXPECT_GT(c.parsed, 400);
  EXPECT_GT(c.exact, 100);
  EXPECT_GT(c.folded, 20);
}

// The same with parts that hold a variable and fold to one value, such as (x & 0): the
// expression around them still holds a variable.
TEST(Exactness, FoldedPartsThatHoldAVariableKeepItsFacts) {
  Generator gen(171717, true);
  Coverage c;
  CheckRandomExpressions(gen, 500, &c);
  EXPECT_GT(c.parsed, 400);
  EXPECT_GT(c.exact, 150);
  EXPECT_GT(c.folded, 50);
}

// The same with calls among the leaves, also inside the parts of one value: (f1(x) & 0)
// folds to 0 and drops its call; the value is the fold's wherever a call went.
TEST(Exactness, FoldsDropTheCallsOfWhatTheyDrop) {
  Generator gen(515151, true, true);
  Coverage c;
  CheckRandomExpressions(gen, 500, &c);
  EXPECT_GT(c.parsed, 400);
  EXPECT_GT(c.exact, 150);
  EXPECT_GT(c.folded, 40);
  EXPECT_GT(c.droppedCalls, 60);
  EXPECT_GT(c.keptCalls, 150);
}

// A named constant is one node, shared by every use of the name: where a row keeps it and
// drops an operand that holds a variable (x * Z keeps Z), the kept value is a node of its own
// that holds the variable, so the sum around it is no constant expression; the other use of
// Z still counts as made of constants alone, and (Z + 40000) folds by the 32-bit rules.
TEST(Exactness, ANamedConstantKeptByARowStaysConstantElsewhere) {
  testsupport::ExprBench bench;
  bench.Declare([](testsupport::BenchScope& s) { s.Constant("Z", s.Named("int"), 0); });
  const testsupport::BenchResult r = bench.Expr("(x * Z) + (Z + 40000) / 7");
  EXPECT_EQ(r.tree, "ad{$int}(cn{0}(), dv{$int}(cn{40000}(), cn{7}()))");
  EXPECT_EQ(bench.Expr("Z + 40000").tree, "cn{40000}()");
}

// ---- Whole programs: the expression in every position whose code a range may decide ----

// What a program means by an expression: a part made of constants alone has the language's
// (32-bit) value, cut to 16 bits where the machine holds it (the source writes every part in
// parentheses, and the rules fold each part of constants alone to its one value); every
// other operator computes on the machine's 16-bit values. Open where a division by zero or
// -32768 / -1 would run.
struct Meaning {
  bool open = false;
  bool constant = false;  // made of constants alone: whole is the language's value
  int32_t whole = 0;
  int32_t v = 0;  // the 16-bit value
};

// An operator on the 16-bit values of its operands, as the test machine computes it.
Meaning Operate(const std::string& op, const Meaning& a, const Meaning& b) {
  Meaning out;
  const testsupport::OperatorValue value = testsupport::MachineOperator(op, a.v, b.v);
  out.open = a.open || b.open || value.open;
  out.v = value.v;
  return out;
}

Meaning Meant(const Expr& e, const int32_t vars[3]) {
  Meaning out;
  if (!HoldsVariable(e)) {
    const LanguageValue lang = Language(e, vars);
    out.constant = true;
    out.whole = lang.v;
    out.v = Word16(lang.v);
    out.open = !lang.defined;
    return out;
  }
  if (e.op.empty()) {
    out.v = vars[e.variable];
    return out;
  }
  return Operate(e.op, Meant(*e.a, vars), e.b ? Meant(*e.b, vars) : Meaning{});
}

const char* const kGlobals[] = {"gx", "gy", "gn"};

// One generated program: the expression as a global's and a local's initial value, assigned,
// as an argument, returned, compared in a condition, as a switch selector and as an index of
// a 5-element table, each run for its own values of the variables; and what it must print.
// An expression that calls f1 also prints how often f1 ran: once per call that its folded
// tree keeps (`kept`), wherever the expression is evaluated (the counter is a global laid
// out before gv, whose initial value may call f1).
struct Program {
  std::string source;
  std::string output;
  int32_t errorLine = 0;  // the index stops the run at this line; 0: it halts
  bool indexRead = false;
};

constexpr int32_t kTable[] = {11, 22, 33, 44, 55};

// Values of the variables that give e a meaning, from the generator; false when none does.
bool MeantValues(Generator& gen, const Expr& e, int32_t vars[3], Meaning* m) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    for (int i = 0; i < 3; ++i) vars[i] = gen.Value();
    *m = Meant(e, vars);
    if (!m->open) return true;
  }
  return false;
}

bool MakeProgram(Generator& gen, const Expr& e, int kept, Program* p) {
  int32_t globalVars[3];
  int32_t atVars[2][3];
  int32_t indexVars[3];
  Meaning global;
  Meaning at[2];
  Meaning index;
  if (!MeantValues(gen, e, globalVars, &global) || !MeantValues(gen, e, atVars[0], &at[0]) ||
      !MeantValues(gen, e, atVars[1], &at[1]) || !MeantValues(gen, e, indexVars, &index)) {
    return false;
  }
  static constexpr int32_t bounds[] = {0, 1, -1, 5, 255, 32767, -32768, 40000, 65536, -70000};
  const int32_t bound = bounds[gen.Pick(std::size(bounds))];
  const std::string text = Source(e);
  // A constant beyond 16 bits has the language's value as a condition, a selector or an
  // index, which the machine's word does not hold: those positions are left out for it. So
  // is an index whose scaled value wraps into the table (-32768..-32764), which the check
  // passes; the index is tested within -16384..16383.
  const bool wide = global.constant && Word16(global.whole) != global.whole;
  const bool indexed = !wide && index.v >= -16384 && index.v <= 16383;
  const int calls = Calls(e);
  // Each line ends with the number of calls since the last one, when e makes calls.
  const std::string counted = calls > 0 ? " show(calls); calls = 0;" : "";
  std::vector<std::string> lines;
  auto args = [](const int32_t (&v)[3]) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]);
  };
  lines.push_back("// " + text);
  lines.push_back("import Hardware;");
  lines.push_back("void putc(int c) { Print.datum = c; }");
  lines.push_back("void digit(int d) { if (d < 10) { putc(48 + d); } else { putc(55 + d); } }");
  lines.push_back("void show(int v) {");
  lines.push_back("  digit((v >> 12) & 15); digit((v >> 8) & 15); digit((v >> 4) & 15);");
  lines.push_back("  digit(v & 15); putc(32);");
  lines.push_back("}");
  lines.push_back("final int[] T = {11, 22, 33, 44, 55};");
  int32_t callLine = 0;
  if (calls > 0) {
    lines.push_back("int calls = 0;");
    lines.push_back("int f1(int v) { calls = calls + 1; return v; }");
    callLine = static_cast<int32_t>(lines.size());
  }
  for (int i = 0; i < 3; ++i) {
    lines.push_back("int " + std::string(kGlobals[i]) + " = " + std::to_string(globalVars[i]) +
                    ";");
  }
  lines.push_back("int gv = " + Source(e, kGlobals) + ";");
  lines.push_back("int ret(int x, int y, int n) {");
  lines.push_back("  return " + text + ";");
  lines.push_back("}");
  lines.push_back("void at(int x, int y, int n) {");
  lines.push_back("  int lv = " + text + ";");
  lines.push_back("  int w;");
  lines.push_back("  w = " + text + ";");
  lines.push_back("  show(lv); show(w); show(" + text + "); show(ret(x, y, n));");
  if (!wide) {
    lines.push_back("  if (" + text + " < " + std::to_string(bound) +
                    ") { putc(60); } else { putc(62); }");
    lines.push_back("  switch (" + text + ") {");
    lines.push_back("    case 0: putc(48); break;");
    lines.push_back("    case 1: putc(49); break;");
    lines.push_back("    case -1: putc(77); break;");
    lines.push_back("    default: putc(68); break;");
    lines.push_back("  }");
  }
  lines.push_back(" " + counted + " putc(10);");
  lines.push_back("}");
  lines.push_back("void ix(int x, int y, int n) {");
  int32_t indexLine = 0;
  if (indexed) {
    lines.push_back("  show(T[" + text + "]);" + counted);
    // The error names the last line record that ran: after a call in the index, f1's.
    indexLine = kept > 0 ? callLine : static_cast<int32_t>(lines.size());
  }
  lines.push_back("}");
  lines.push_back("void main() {");
  lines.push_back("  show(gv);" + counted + " putc(10);");
  lines.push_back("  at(" + args(atVars[0]) + ");");
  lines.push_back("  at(" + args(atVars[1]) + ");");
  lines.push_back("  ix(" + args(indexVars) + ");");
  lines.push_back("  putc(10);");
  lines.push_back("}");
  p->source.clear();
  for (const std::string& line : lines) p->source += line + "\r\n";

  // The calls made by `evaluations` evaluations of e.
  const auto made = [&](int evaluations) {
    return calls > 0 ? Hex16(kept * evaluations) : std::string();
  };
  p->output = Hex16(global.v) + made(1) + "\n";
  for (const Meaning& m : at) {
    for (int i = 0; i < 4; ++i) p->output += Hex16(m.v);
    if (!wide) {
      const bool less = m.constant ? m.whole < bound : m.v < Word16(bound);
      p->output += less ? "<" : ">";
      p->output += m.v == 0 ? "0" : m.v == 1 ? "1" : m.v == -1 ? "M" : "D";
    }
    p->output += made(wide ? 4 : 6) + "\n";
  }
  p->errorLine = 0;
  p->indexRead = false;
  if (indexed) {
    if (index.v >= 0 && index.v < 5) {
      p->output += Hex16(kTable[index.v]) + made(1);
      p->indexRead = true;
    } else {
      p->errorLine = indexLine;
      return true;
    }
  }
  p->output += "\n";
  return true;
}

struct ProgramTally {
  int ran = 0;
  int indexErrors = 0;
  int indexReads = 0;
  int holdingVariable = 0;
  int calling = 0;
  int dropping = 0;  // a fold dropped a call
};

// Compiles the program and runs its image on the test machine: it must print p.output and
// then halt, or stop with the run-time error at p.errorLine. A compile may only fail with a
// division by zero, and then *compiled stays false.
void CompileAndRun(const Program& p, bool* compiled) {
  const auto [status, ftx] = testsupport::CompileProgram(p.source);
  if (status != ExitSuccess) {
    ASSERT_NE(ftx.find("\r\nDivide by zero\r\nNested error"), std::string::npos)
        << p.source << ftx;
    return;
  }
  *compiled = true;
  testsupport::Machine machine = testsupport::Machine::FromFtx(ftx);
  const testsupport::RunEnd end = machine.Run();
  ASSERT_EQ(machine.Output(), p.output) << p.source << machine.Report();
  if (p.errorLine != 0) {
    ASSERT_EQ(end, testsupport::RunEnd::RunError) << p.source << machine.Report();
    ASSERT_EQ(machine.ErrorLine(), p.errorLine) << p.source << machine.Report();
  } else {
    ASSERT_EQ(end, testsupport::RunEnd::Halt) << p.source << machine.Report();
  }
}

// The tree that Expression reads from the text, folds included.
testsupport::BenchResult ReadExpression(testsupport::ExprBench& bench, const std::string& text) {
  return bench.Run(text, [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
    return Expression(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
  });
}

// Programs of random expressions (MakeProgram), each compiled, run on the test machine and
// its output checked; a compile may only fail with a division by zero. The calls that run
// are those that the expression rules keep in the tree of the expression.
void RunRandomPrograms(Generator& gen, int rounds, ProgramTally* tally) {
  testsupport::ExprBench bench;
  for (int round = 0; round < rounds; ++round) {
    const std::unique_ptr<Expr> e = gen.Make(1 + round % 4);
    const testsupport::BenchResult tree = ReadExpression(bench, Source(*e));
    const int kept = tree.ended ? 0 : CallNodes(tree.node);
    Program p;
    if (!MakeProgram(gen, *e, kept, &p)) continue;
    bool compiled = false;
    ASSERT_NO_FATAL_FAILURE(CompileAndRun(p, &compiled));
    if (!compiled) continue;
    if (p.errorLine != 0) {
      ++tally->indexErrors;
    } else if (p.indexRead) {
      ++tally->indexReads;
    }
    ++tally->ran;
    if (HoldsVariable(*e)) ++tally->holdingVariable;
    if (Calls(*e) > 0) ++tally->calling;
    if (kept < Calls(*e)) ++tally->dropping;
  }
}

// Every position where the expression's range may decide its code (a fold of an initial
// value, an argument, a returned value, a condition, a selector, an index and its check)
// gives what the machine computes for the expression as written: a compiled, run program
// prints the meaning of each.
TEST(Exactness, RandomExpressionsInEveryPositionRunAsTheMachineComputes) {
  Generator gen(262626, true);
  ProgramTally t;
  RunRandomPrograms(gen, 400, &t);
  EXPECT_GT(t.ran, 300);
  EXPECT_GT(t.holdingVariable, 250);
  EXPECT_GT(t.indexErrors, 80);
  EXPECT_GT(t.indexReads, 80);
}

// The same with few variables, so that many parts are made of constants alone, some beyond
// 32 bits ((40000 * 46341) >> 16): each such part runs with its 32-bit value cut to 16 bits.
TEST(Exactness, PartsMadeOfConstantsAloneRunWithTheir32BitValues) {
  Generator gen(919191, true);
  gen.FewerVariables();
  ProgramTally t;
  RunRandomPrograms(gen, 300, &t);
  EXPECT_GT(t.ran, 200);
  EXPECT_GT(t.holdingVariable, 100);
}

// The same with calls among the leaves: in every position each call that the folds keep
// runs once per evaluation, and one inside a part of one value such as (f1(x) & 0) does not
// run.
TEST(Exactness, RandomExpressionsWithCallsRunTheKeptCallsOnce) {
  Generator gen(424243, true, true);
  ProgramTally t;
  RunRandomPrograms(gen, 300, &t);
  EXPECT_GT(t.ran, 200);
  EXPECT_GT(t.calling, 150);
  EXPECT_GT(t.dropping, 30);
  EXPECT_GT(t.indexErrors, 50);
  EXPECT_GT(t.indexReads, 50);
}

// ---- Boolean expressions: && and || over comparisons, in every position ----

// A boolean expression: true or false, a comparison of two int expressions, or && and ||
// of two boolean expressions.
struct BoolExpr {
  std::string op;                   // "&&", "||", or "" for a leaf
  int literal = -1;                 // a leaf false (0) or true (1); -1 for a comparison
  std::string compare;              // the comparison's operator
  std::unique_ptr<Expr> a, b;       // its operands
  std::unique_ptr<BoolExpr> l, r;   // the operands of && and ||
  bool parenthesised = false;
};

// Constants that a comparison of constants alone compares, many beyond 16 bits; the sum or
// difference of two may wrap at 32 bits.
constexpr int32_t kWideConstants[] = {
    0,      1,      -1,     5,       255,     32767,       32768,  -32768,  -32769,
    40000,  65535,  65536,  70000,   100000,  -70000,      -100000, 4240000, 0x10000 * 3,
    -65536, 1000000, 2147483647, -2147483647};

std::unique_ptr<Expr> WideConstant(Generator& gen) {
  auto leaf = [&] {
    auto e = std::make_unique<Expr>();
    e->value = kWideConstants[gen.Pick(std::size(kWideConstants))];
    return e;
  };
  if (gen.Pick(3) != 0) return leaf();
  auto e = std::make_unique<Expr>();
  e->op = gen.Pick(2) == 0 ? "+" : "-";
  e->a = leaf();
  e->b = leaf();
  return e;
}

std::unique_ptr<BoolExpr> MakeBool(Generator& gen, int depth) {
  auto e = std::make_unique<BoolExpr>();
  if (depth == 0 || gen.Pick(4) == 0) {
    static const char* const compares[] = {"<", "<=", ">", ">=", "==", "!="};
    e->compare = compares[gen.Pick(std::size(compares))];
    switch (gen.Pick(6)) {
      case 0:
        e->literal = static_cast<int>(gen.Pick(2));
        break;
      case 1:
      case 2:  // constants alone, often beyond 16 bits
        e->a = WideConstant(gen);
        e->b = WideConstant(gen);
        break;
      default:  // at least one operand holds a variable; the other may be a wide constant
        do {
          e->a = gen.Pick(3) == 0 ? WideConstant(gen) : gen.Make(static_cast<int>(gen.Pick(3)));
          e->b = gen.Pick(3) == 0 ? WideConstant(gen) : gen.Make(static_cast<int>(gen.Pick(3)));
        } while (!HoldsVariable(*e->a) && !HoldsVariable(*e->b));
        break;
    }
    return e;
  }
  e->op = gen.Pick(2) == 0 ? "&&" : "||";
  e->l = MakeBool(gen, depth - 1);
  e->r = MakeBool(gen, depth - 1);
  for (BoolExpr* side : {e->l.get(), e->r.get()}) {
    side->parenthesised = (!side->op.empty() && side->op != e->op) || gen.Pick(4) == 0;
  }
  return e;
}

std::string BoolSource(const BoolExpr& e, const char* const (&names)[3] = kVariables) {
  std::string text;
  if (e.literal >= 0) {
    text = e.literal != 0 ? "true" : "false";
  } else if (e.op.empty()) {
    text = Source(*e.a, names) + " " + e.compare + " " + Source(*e.b, names);
  } else {
    text = BoolSource(*e.l, names) + " " + e.op + " " + BoolSource(*e.r, names);
  }
  return e.parenthesised ? "(" + text + ")" : text;
}

int BoolCalls(const BoolExpr& e) {
  if (e.literal >= 0) return 0;
  if (e.op.empty()) return Calls(*e.a) + Calls(*e.b);
  return BoolCalls(*e.l) + BoolCalls(*e.r);
}

// What a program means by a boolean expression. A comparison of constants alone has its
// 32-bit value: as a whole value the compiler folds it, and as an operand of && or || its
// value decides, or the value of the side kept is its value. A comparison that holds a
// variable compares the 16-bit meanings of its operands (Meant). Both sides of && and ||
// count, so the result is the two meanings joined; open where a side is.
struct BoolMeaning {
  bool open = false;
  bool v = false;
};

BoolMeaning MeantBool(const BoolExpr& e, const int32_t vars[3]) {
  BoolMeaning out;
  if (e.literal >= 0) {
    out.v = e.literal != 0;
  } else if (e.op.empty()) {
    if (!HoldsVariable(*e.a) && !HoldsVariable(*e.b)) {
      const LanguageValue a = Language(*e.a, vars);
      const LanguageValue b = Language(*e.b, vars);
      out.open = !a.defined || !b.defined;
      out.v = Compare(e.compare, a.v, b.v);
    } else {
      const Meaning a = Meant(*e.a, vars);
      const Meaning b = Meant(*e.b, vars);
      out.open = a.open || b.open;
      out.v = Compare(e.compare, a.v, b.v);
    }
  } else {
    const BoolMeaning l = MeantBool(*e.l, vars);
    const BoolMeaning r = MeantBool(*e.r, vars);
    out.open = l.open || r.open;
    out.v = e.op == "&&" ? (l.v && r.v) : (l.v || r.v);
  }
  return out;
}

bool MeantBoolValues(Generator& gen, const BoolExpr& e, int32_t vars[3], BoolMeaning* m) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    for (int i = 0; i < 3; ++i) vars[i] = gen.Value();
    *m = MeantBool(e, vars);
    if (!m->open) return true;
  }
  return false;
}

// One generated program: the boolean expression as a global's and a local's initial value,
// assigned, as an argument (also of ORD), returned, as the condition of an if, of a while
// loop and, in parentheses after a test of its own, of a do loop; each run for its own values
// of the variables, and what it must print. With calls, each line also shows how often f1 ran:
// `kept` times per evaluation (the calls that the folds keep).
bool MakeBoolProgram(Generator& gen, const BoolExpr& e, int kept, Program* p) {
  int32_t globalVars[3];
  int32_t atVars[2][3];
  BoolMeaning global;
  BoolMeaning at[2];
  if (!MeantBoolValues(gen, e, globalVars, &global) ||
      !MeantBoolValues(gen, e, atVars[0], &at[0]) || !MeantBoolValues(gen, e, atVars[1], &at[1])) {
    return false;
  }
  const std::string text = BoolSource(e);
  const int calls = BoolCalls(e);
  const std::string counted = calls > 0 ? " putn(calls); calls = 0;" : "";
  auto args = [](const int32_t (&v)[3]) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]);
  };
  std::vector<std::string> lines = {
      "// " + text,
      "import Hardware;",
      "void putc(int c) { Print.datum = c; }",
      "void putn(int n) { if (n >= 10) { putn(n / 10); } putc(48 + n % 10); }",
      "void show(boolean b) { if (b) { putc(49); } else { putc(48); } }",
  };
  if (calls > 0) {
    lines.push_back("int calls = 0;");
    lines.push_back("int f1(int v) { calls = calls + 1; return v; }");
  }
  for (int i = 0; i < 3; ++i) {
    lines.push_back("int " + std::string(kGlobals[i]) + " = " + std::to_string(globalVars[i]) +
                    ";");
  }
  lines.push_back("boolean gv = " + BoolSource(e, kGlobals) + ";");
  lines.push_back("boolean ret(int x, int y, int n) {");
  lines.push_back("  return " + text + ";");
  lines.push_back("}");
  lines.push_back("void at(int x, int y, int n) {");
  lines.push_back("  boolean lv = " + text + ";");
  lines.push_back("  boolean w;");
  lines.push_back("  int c;");
  lines.push_back("  w = " + text + ";");
  lines.push_back("  show(lv); show(w); show(" + text + "); show(ret(x, y, n));");
  lines.push_back("  putc(48 + ORD(" + text + "));");
  lines.push_back("  if (" + text + ") { putc(84); } else { putc(70); }");
  lines.push_back("  while (" + text + ") { putc(87); break; }");
  lines.push_back("  c = 0;");
  lines.push_back("  do { c = c + 1; } while (c < 2 && (" + text + "));");
  lines.push_back("  putn(c);" + counted + " putc(10);");
  lines.push_back("}");
  lines.push_back("void main() {");
  lines.push_back("  show(gv);" + counted + " putc(10);");
  lines.push_back("  at(" + args(atVars[0]) + ");");
  lines.push_back("  at(" + args(atVars[1]) + ");");
  lines.push_back("}");
  p->source.clear();
  for (const std::string& line : lines) p->source += line + "\r\n";

  const auto made = [&](int evaluations) {
    return calls > 0 ? std::to_string(kept * evaluations) : std::string();
  };
  p->output = std::string(global.v ? "1" : "0") + made(1) + "\n";
  for (const BoolMeaning& m : at) {
    const char* bit = m.v ? "1" : "0";
    for (int i = 0; i < 5; ++i) p->output += bit;
    p->output += m.v ? "TW2" : "F1";
    p->output += made(m.v ? 9 : 8) + "\n";
  }
  p->errorLine = 0;
  p->indexRead = false;
  return true;
}

struct BoolTally {
  int ran = 0;
  int folded = 0;      // the expression's tree is a constant
  int wide = 0;        // a comparison of constants whose 16-bit value differs from its value
  int calling = 0;
  int dropping = 0;    // a fold dropped a call
};

// Whether e holds a comparison of constants alone whose value the machine's 16-bit words
// would turn round (0 >= 100000 is false; 0 >= -31072 is true).
bool TurnsInSixteenBits(const BoolExpr& e) {
  if (e.literal >= 0) return false;
  if (!e.op.empty()) return TurnsInSixteenBits(*e.l) || TurnsInSixteenBits(*e.r);
  if (HoldsVariable(*e.a) || HoldsVariable(*e.b)) return false;
  const int32_t none[3] = {0, 0, 0};
  const LanguageValue a = Language(*e.a, none);
  const LanguageValue b = Language(*e.b, none);
  return Compare(e.compare, a.v, b.v) != Compare(e.compare, Word16(a.v), Word16(b.v));
}

// Programs of random boolean expressions (MakeBoolProgram), each compiled, run on the test
// machine and its output checked; one with a constant zero divisor is left out.
void RunRandomBoolPrograms(Generator& gen, int rounds, BoolTally* tally) {
  testsupport::ExprBench bench;
  for (int round = 0; round < rounds; ++round) {
    const std::unique_ptr<BoolExpr> e = MakeBool(gen, 1 + round % 3);
    const testsupport::BenchResult tree = ReadExpression(bench, BoolSource(*e));
    if (tree.ended) {
      ASSERT_EQ(tree.message, "Divide by zero") << BoolSource(*e);
      continue;
    }
    const int kept = CallNodes(tree.node);
    Program p;
    if (!MakeBoolProgram(gen, *e, kept, &p)) continue;
    bool compiled = false;
    ASSERT_NO_FATAL_FAILURE(CompileAndRun(p, &compiled));
    ASSERT_TRUE(compiled) << p.source;
    ++tally->ran;
    if (IsNode(tree.node, FunctorCode("cn"))) ++tally->folded;
    if (TurnsInSixteenBits(*e)) ++tally->wide;
    if (BoolCalls(*e) > 0) ++tally->calling;
    if (kept < BoolCalls(*e)) ++tally->dropping;
  }
}

// && and || over comparisons, with constants beyond 16 bits and operands of one value (true,
// false, comparisons of constants, comparisons of parts such as (x & 0)) on either side, in
// every position: each program prints what the expression means there.
TEST(Exactness, RandomBooleanExpressionsInEveryPositionRunAsTheyMean) {
  Generator gen(737373, true);
  BoolTally t;
  RunRandomBoolPrograms(gen, 400, &t);
  EXPECT_GT(t.ran, 300);
  EXPECT_GT(t.folded, 60);
  EXPECT_GT(t.wide, 60);
}

// The same with calls among the int leaves: each call that the folds keep runs once per
// evaluation; one in an operand that a constant operand decides away does not run.
TEST(Exactness, RandomBooleanExpressionsWithCallsRunTheKeptCallsOnce) {
  Generator gen(838383, true, true);
  BoolTally t;
  RunRandomBoolPrograms(gen, 300, &t);
  EXPECT_GT(t.ran, 200);
  EXPECT_GT(t.calling, 100);
  EXPECT_GT(t.dropping, 20);
}

}  // namespace
