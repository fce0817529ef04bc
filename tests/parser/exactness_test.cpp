// Random int expressions through the expression rules, checked against two evaluations:
// the language's (32-bit, shift counts modulo 32), and the machine's on the tree the rules
// built (16 bits, a negative count shifting right, arithmetically or logically: the machine
// leaves that open). For random 16-bit values of the variables:
// - the language's value lies in the range (unless a sum overflowed 32 bits, where the
//   additive rule keeps the type's limit as its bound);
// - an exact expression's machine value is the language's value, whichever right shift;
// - a folded constant holds the language's value.
#include "parser/exactness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "tests/support/expr_bench.h"

namespace {

// ---- The language: a generated expression and its 32-bit value ----

struct Expr {
  std::string op;  // "" a leaf, "neg", "~", or the binary operator
  int32_t value = 0;
  int variable = -1;  // 0..2 for x, y, n
  std::unique_ptr<Expr> a, b;
};

const char* const kVariables[] = {"x", "y", "n"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  std::unique_ptr<Expr> Make(int depth) {
    auto e = std::make_unique<Expr>();
    if (depth == 0 || Pick(4) == 0) {
      if (Pick(5) < 3) {
        e->variable = static_cast<int>(Pick(3));
      } else {
        static constexpr int32_t constants[] = {0,  1,  2,    3,     5,     7,     8,     14,
                                                15, 16, 31,   255,   256,   1000,  32767, 32768,
                                                -1, -8, -300, 65535, 65536, 70000, 3,     1};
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

 private:
  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random_); }
  std::mt19937 random_;
};

std::string Source(const Expr& e) {
  if (e.op.empty()) {
    if (e.variable >= 0) return kVariables[e.variable];
    return e.value < 0 ? "(" + std::to_string(e.value) + ")" : std::to_string(e.value);
  }
  if (e.op == "neg") return "(-" + Source(*e.a) + ")";
  if (e.op == "~") return "(~" + Source(*e.a) + ")";
  return "(" + Source(*e.a) + " " + e.op + " " + Source(*e.b) + ")";
}

int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

struct LanguageValue {
  bool defined = true;       // no division by zero
  bool sumOverflow = false;  // a sum or difference left the 32-bit range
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
  out.defined = a.defined && b.defined;
  out.sumOverflow = a.sumOverflow || b.sumOverflow;
  const int64_t x = a.v;
  const int64_t y = b.v;
  const int k = static_cast<int>(y & 31);
  if (e.op == "neg") {
    out.v = Wrap(-x);
  } else if (e.op == "~") {
    out.v = ~a.v;
  } else if (e.op == "+" || e.op == "-") {
    const int64_t sum = e.op == "+" ? x + y : x - y;
    out.sumOverflow = out.sumOverflow || sum != Wrap(sum);
    out.v = Wrap(sum);
  } else if (e.op == "*") {
    out.v = Wrap(x * y);
  } else if (e.op == "/" || e.op == "%") {
    if (y == 0) {
      out.defined = false;
    } else {
      out.v = Wrap(e.op == "/" ? x / y : x % y);
    }
  } else if (e.op == "&") {
    out.v = a.v & b.v;
  } else if (e.op == "|") {
    out.v = a.v | b.v;
  } else if (e.op == "^") {
    out.v = a.v ^ b.v;
  } else if (e.op == "<<") {
    out.v = static_cast<int32_t>(static_cast<uint32_t>(a.v) << k);
  } else if (e.op == ">>") {
    out.v = a.v >> k;
  } else {
    out.v = static_cast<int32_t>(static_cast<uint32_t>(a.v) >> k);
  }
  return out;
}

// ---- The machine: the tree evaluated in 16 bits ----

struct MachineValue {
  bool known = true;  // the machine's result is fixed (no overflowing division, no shift of
                      // 16 places or more)
  bool defined = true;
  int32_t v = 0;  // -32768..32767
};

int32_t Word(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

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
      out.v = Word(LeftmostValue(t));
    } else if (is("dr")) {
      for (int i = 0; i < 3; ++i) {
        if (Slot(t, 1) == places[i]) out.v = vars[i];
      }
    } else if (is("ad") || is("su") || is("mp") || is("an") || is("or") || is("xo")) {
      both(&a, &b);
      const int64_t x = a.v;
      const int64_t y = b.v;
      out.v = Word(is("ad")   ? x + y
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
        out.v = Word(is("dv") ? a.v / b.v : a.v % b.v);
      }
    } else if (is("ng")) {
      a = Eval(Slot(t, 1));
      out = a;
      out.v = Word(-int64_t{a.v});
    } else if (is("sh")) {
      both(&a, &b);
      if (b.v > 15 || b.v < -15) {
        out.known = false;
      } else if (b.v >= 0) {
        out.v = Word(int64_t{a.v} << b.v);
      } else if (arithmeticShift) {
        out.v = a.v >> -b.v;
      } else {
        out.v = Word(static_cast<uint16_t>(a.v) >> -b.v);
      }
    } else {
      ADD_FAILURE() << "no machine value for a node of functor "
                    << static_cast<TreeNode*>(t)->functor;
      out.known = false;
    }
    return out;
  }
};

TEST(Exactness, RandomExpressionsAgreeWithTheMachineWhereExact) {
  Generator gen(424242);
  testsupport::ExprBench bench;
  int parsed = 0;
  int exact = 0;
  int folded = 0;
  for (int round = 0; round < 500; ++round) {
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
    ++parsed;
    if ((r.facts & FactExact) != 0) ++exact;
    const bool isConstant = IsNode(r.node, FunctorCode("cn"));
    if (isConstant && !e->op.empty()) ++folded;
    for (int sample = 0; sample < 64; ++sample) {
      for (int i = 0; i < 3; ++i) machine.vars[i] = gen.Value();
      const LanguageValue lang = Language(*e, machine.vars);
      if (!lang.defined) continue;
      const std::string where = text + " with x=" + std::to_string(machine.vars[0]) +
                                " y=" + std::to_string(machine.vars[1]) +
                                " n=" + std::to_string(machine.vars[2]);
      if (!lang.sumOverflow) {
        ASSERT_TRUE(r.lo > r.hi || (r.lo <= lang.v && lang.v <= r.hi))
            << where << ": " << lang.v << " outside (" << r.lo << ", " << r.hi << ")";
      }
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
  // The sample covers exact and folded expressions, not only the trivial ones.
  EXPECT_GT(parsed, 400);
  EXPECT_GT(exact, 100);
  EXPECT_GT(folded, 20);
}

}  // namespace
