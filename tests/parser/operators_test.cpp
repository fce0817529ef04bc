// The expression root and the operator levels: trees, types, ranges, folding and messages.
// Names are those of the bench's standard scope (tests/support/expr_bench.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parser/exactness.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "tests/parser/expr_cases.h"

namespace {

using exprcases::Case;
using exprcases::Expect;
using exprcases::Failing;
using exprcases::kMax;
using exprcases::kMin;
using exprcases::Parse;

class Operators : public ::testing::Test {
 protected:
  testsupport::ExprBench bench_;
};

TEST_F(Operators, ExpressionFoldsOneValueRanges) {
  const Case cases[] = {
      {"2 + 3", "cn{5}()", "$int", 5, 5},
      {"x", "dr($x_at)", "$int", kMin, kMax},
      {"x + 1", "ad{$int}(dr($x_at), cn{1}())", "$int", kMin, kMax},
      {"true", "cn{1}()", "$boolean", 1, 1},
      {"false", "cn{0}()", "$boolean", 0, 0},
      {"'A'", "cn{65}()", "$char", 65, 65},
      {"null", "cn{0}()", "$nullType", 0, 0},
      {"(x)", "dr($x_at)", "$int", kMin, kMax},
      {"(((5)))", "cn{5}()", "$int", 5, 5},
      {"70000 - 4", "cn{69996}()", "$int", 69996, 69996},
  };
  for (const Case& c : cases) Expect(bench_, c);
}

TEST_F(Operators, ParenthesesAndConstantExpressions) {
  Expect(bench_, Failing{"(x;", "Unmatched left parenthesis, or bad expression"}, ParExpn);
  const testsupport::BenchResult noParen = Parse(bench_, "x", ParExpn);
  EXPECT_EQ(noParen.result, 0);
  EXPECT_EQ(noParen.next, TokWord);  // nothing taken

  auto constant = [&](const char* source) {
    return bench_.Run(source, [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
      return ConstExpn(s.env, &out.node, &out.typeNode, &out.lo);
    });
  };
  const struct {
    const char* source;
    const char* type;
    int32_t value;
  } constants[] = {
      {"3", "$int", 3}, {"1 + 2", "$int", 3}, {"'a'", "$char", 97}, {"K * 2", "$int", 14},
      {"(40000 * 40000) >> 16", "$int", 24414}, {"65536 * 65536", "$int", 0}};
  for (const auto& c : constants) {
    SCOPED_TRACE(c.source);
    const testsupport::BenchResult r = constant(c.source);
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(r.tree, "cn{" + std::to_string(c.value) + "}()");
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.lo, c.value);
  }
  // Not constant: a variable, a string, null, and a range of one value that the machine
  // does not compute (0 or -1 on the machine, 1 in 32 bits).
  for (const char* source : {"x", "\"abc\"", "null", "((x & 1) | 2) << 15 >> 16"}) {
    SCOPED_TRACE(source);
    const testsupport::BenchResult r = constant(source);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.message, "Constant value expected here");
  }
}

TEST_F(Operators, BooleanOperators) {
  const Case cases[] = {
      {"p || q", "or{$boolean}(dr($p_at), dr($q_at))", "$boolean", 0, 1},
      {"p && q", "an{$boolean}(dr($p_at), dr($q_at))", "$boolean", 0, 1},
      {"p || q && p", "or{$boolean}(dr($p_at), an{$boolean}(dr($q_at), dr($p_at)))", "$boolean", 0,
       1},
      {"p && q || p", "or{$boolean}(an{$boolean}(dr($p_at), dr($q_at)), dr($p_at))", "$boolean", 0,
       1},
      {"p || q || p", "or{$boolean}(or{$boolean}(dr($p_at), dr($q_at)), dr($p_at))", "$boolean", 0,
       1},
      {"true || p", "cn{1}()", "$boolean", 1, 1},
      {"p || true", "cn{1}()", "$boolean", 1, 1},
      {"false || p", "dr($p_at)", "$boolean", 0, 1},
      {"p || false", "dr($p_at)", "$boolean", 0, 1},
      {"false && p", "cn{0}()", "$boolean", 0, 0},
      {"p && false", "cn{0}()", "$boolean", 0, 0},
      // A typed boolean may hold any word, which && true would not keep: p && true is p AND 1.
      {"true && p", "an{$boolean}(cn{1}(), dr($p_at))", "$boolean", 0, 1},
      {"p && true", "an{$boolean}(dr($p_at), cn{1}())", "$boolean", 0, 1},
      {"fb() || true", "cn{1}()", "$boolean", 1, 1},  // the call is dropped (FoldsDropCalls)
      // A kept operand of constants alone whose value decided is that value, computed in
      // 32 bits: at run time 0 >= 100000 would compare 0 with -31072.
      {"p && 0 >= 100000", "cn{0}()", "$boolean", 0, 0},
      {"0 >= 100000 && p", "cn{0}()", "$boolean", 0, 0},
      {"p || 3 < 40000", "cn{1}()", "$boolean", 1, 1},
      {"fb() || 3 < 40000", "cn{1}()", "$boolean", 1, 1},
      {"p && 3 < 40000", "an{$boolean}(dr($p_at), cn{1}())", "$boolean", 0, 1},
      {"x < 1 && 3 < 40000", "ls{$int}(dr($x_at), cn{1}())", "$boolean", 0, 1},
      // A boolean that is not typed holds 0 or 1, which && true keeps, also where the
      // compiler's value may differ from the machine's (100000 runs as -31072).
      {"x < 100000 && true", "ls{$int}(dr($x_at), cn{100000}())", "$boolean", 0, 1},
      {"true && !p", "nt{$boolean}(dr($p_at))", "$boolean", 0, 1},
      {"x", "dr($x_at)", "$int", kMin, kMax},         // no operator: no type test
  };
  for (const Case& c : cases) Expect(bench_, c);
  // Below the fold of the expression, the kept operand is already the constant.
  Expect(bench_, Case{"p && 0 >= 100000", "cn{0}()", "$boolean", 0, 0}, BoolExpn);
  Expect(bench_, Case{"0 >= 100000 && true", "cn{0}()", "$boolean", 0, 0}, BoolExpn);
  Expect(bench_, Case{"5 >= 5 && p", "an{$boolean}(ge{$int}(cn{5}(), cn{5}()), dr($p_at))",
                      "$boolean", 0, 1}, BoolExpn);
  Expect(bench_, Case{"p || 5 >= 5", "ge{$int}(cn{5}(), cn{5}())", "$boolean", 1, 1}, BoolExpn);
  const Failing failing[] = {
      {"1 || p", "OR operator requires boolean type"},
      {"p || 1", "OR operator requires boolean type"},
      {"p || )", "Boolean expression expected after ||"},
      {"p && 'c'", "AND operator requires boolean type"},
      {"x && p", "AND operator requires boolean type"},
      {"p && )", "Boolean expression expected after &&"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Operators, Comparisons) {
  const Case cases[] = {
      {"3 < 5", "cn{1}()", "$boolean", 1, 1},
      {"5 < 3", "cn{0}()", "$boolean", 0, 0},
      {"5 <= 5", "cn{1}()", "$boolean", 1, 1},
      {"5 > 5", "cn{0}()", "$boolean", 0, 0},
      {"5 != 5", "cn{0}()", "$boolean", 0, 0},
      {"2147483647 >= -2", "cn{1}()", "$boolean", 1, 1},
      {"-2147483648 >= 1", "cn{0}()", "$boolean", 0, 0},
      {"x == x", "eq{$int}(dr($x_at), dr($x_at))", "$boolean", 0, 1},
      {"s == s", "eq{$String}(dr($s_at), dr($s_at))", "$boolean", 0, 1},
      {"o != null", "ne{$C}(dr($o_at), $null)", "$boolean", 0, 1},
      {"null < o", "ls{$C}($null, dr($o_at))", "$boolean", 0, 1},
      {"x & 1 == 0", "eq{$int}(an{$int}(dr($x_at), cn{1}()), cn{0}())", "$boolean", 0, 1},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // The node stays below the fold.
  Expect(bench_, Case{"'a' < 'b'", "ls{$char}(cn{97}(), cn{98}())", "$boolean", 1, 1}, BoolPrim);
  Expect(bench_, Case{"5 >= 5", "ge{$int}(cn{5}(), cn{5}())", "$boolean", 1, 1}, BoolPrim);
  // One comparison at most: the second "<" stays.
  const testsupport::BenchResult chain = Parse(bench_, "x < y < n");
  EXPECT_EQ(chain.tree, "ls{$int}(dr($x_at), dr($y_at))");
  EXPECT_EQ(chain.next, 2076);
  const Failing failing[] = {
      {"o < null", "Left operand of order compare must not be an object"},
      {"x < )", "Expression expected after compare operator"},
      {"'A' == 65", "The expressions being compared must be compatible"},
      {"x == p", "The expressions being compared must be compatible"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Operators, BitOperators) {
  const Case cases[] = {
      {"5 | 3", "cn{7}()", "$int", 7, 7},
      {"6 & 3", "cn{2}()", "$int", 2, 2},
      {"5 ^ 3", "cn{6}()", "$int", 6, 6},
      {"5 ^ 5", "cn{0}()", "$int", 0, 0},
      {"x & 255", "an{$int}(dr($x_at), cn{255}())", "$int", 0, 255},
      {"x | 1", "or{$int}(dr($x_at), cn{1}())", "$int", -2147483647, kMax},
      {"(x & 255) ^ (y & 15)",
       "xo{$int}(an{$int}(dr($x_at), cn{255}()), an{$int}(dr($y_at), cn{15}()))", "$int", 0, 255},
      {"x | y ^ n & x", "or{$int}(dr($x_at), xo{$int}(dr($y_at), an{$int}(dr($n_at), dr($x_at))))",
       "$int", kMin, kMax},
      // An operand range that crosses 0 is taken part by part: -1 & 1 is 1.
      {"-(x & 7) & (y & 1)",
       "an{$int}(ng{$int}(an{$int}(dr($x_at), cn{7}())), an{$int}(dr($y_at), cn{1}()))", "$int", 0,
       1},
      {"-9 | -(x & 7)", "or{$int}(ng{$int}(cn{9}()), ng{$int}(an{$int}(dr($x_at), cn{7}())))",
       "$int", -9, -1},
  };
  for (const Case& c : cases) Expect(bench_, c);
  Expect(bench_, Case{"1 | 2 | 4", "or{$int}(or{$int}(cn{1}(), cn{2}()), cn{4}())", "$int", 7, 7},
         BitExpn);
  const Failing failing[] = {
      {"true | false", "Bit operator requires int operands"},
      {"c & 1", "Bit operator requires int operands"},
      {"1 | c", "Integer expression expected after bit operator"},
      {"x | )", "Integer expression expected after bit operator"},
      {"x ^ b", "Integer expression expected after bit operator"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Operators, Shifts) {
  const Case cases[] = {
      {"1 << 3", "cn{8}()", "$int", 8, 8},
      {"5 << 32", "cn{5}()", "$int", 5, 5},
      {"1 << 29", "cn{536870912}()", "$int", 536870912, 536870912},
      {"1 << 30", "cn{1073741824}()", "$int", 1073741824, 1073741824},
      {"-1 << 31", "cn{-2147483648}()", "$int", kMin, kMin},
      {"-1 << 1", "cn{-2}()", "$int", -2, -2},
      {"-8 >> 1", "cn{-4}()", "$int", -4, -4},
      {"-7 >> 1", "cn{-4}()", "$int", -4, -4},
      {"8 >>> 1", "cn{4}()", "$int", 4, 4},
      {"-1 >>> 1", "cn{2147483647}()", "$int", kMax, kMax},
      {"-4 >>> 1", "cn{2147483646}()", "$int", 2147483646, 2147483646},
      {"x >> 2", "sh{$int}(dr($x_at), ng(cn{2}()))", "$int", -536870912, 536870911},
      {"x >>> 2", "sh{$int}(dr($x_at), ng(cn{2}()))", "$int", 0, 1073741823},
      {"x << n", "sh{$int}(dr($x_at), dr($n_at))", "$int", kMin, kMax},
      {"x << y << n", "sh{$int}(sh{$int}(dr($x_at), dr($y_at)), dr($n_at))", "$int", kMin, kMax},
      // A count that may be any value modulo 32 (here 0 and 1 to 31).
      {"1 << -(x & 31)", "sh{$int}(cn{1}(), ng{$int}(an{$int}(dr($x_at), cn{31}())))", "$int", kMin,
       kMax},
      {"x >>> (y & 1)", "sh{$int}(dr($x_at), ng(an{$int}(dr($y_at), cn{1}())))", "$int", kMin,
       kMax},
      // Exact: the value lies within 0..1 and the count within 0..15.
      {"(x & 1) >> 1", "cn{0}()", "$int", 0, 0},
  };
  for (const Case& c : cases) Expect(bench_, c);
  Expect(bench_, Case{"5 << 0", "sh{$int}(cn{5}(), cn{0}())", "$int", 5, 5}, BitPrim);
  const Failing failing[] = {
      {"true << 1", "Shift operator requires integer operands"},
      {"1 << true", "Integer expression expected after shift operator"},
      {"1 << )", "Integer expression expected after shift operator"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

// An operator whose operands are made of constants alone and have one value each has one
// value, its 32-bit result, also where that wraps or where the rows' bounds leave 32 bits:
// the expression folds to it. A constant part without parentheses of its own inside an
// expression that holds a variable stays in the tree.
TEST_F(Operators, ConstantsAloneAreComputedIn32Bits) {
  const Case cases[] = {
      {"(40000 * 40000) >> 16", "cn{24414}()", "$int", 24414, 24414},
      {"(1 << 30) >> 16", "cn{16384}()", "$int", 16384, 16384},
      {"(40000 * 40000) / 65536", "cn{24414}()", "$int", 24414, 24414},
      {"40000 * 40000 % 65536", "cn{4096}()", "$int", 4096, 4096},
      {"y + ((40000 * 40000) >> 16)", "ad{$int}(dr($y_at), cn{24414}())", "$int", kMin, kMax},
      {"y + 40000 * 40000 >> 16",
       "sh{$int}(ad{$int}(dr($y_at), mp{$int}(cn{40000}(), cn{40000}())), ng(cn{16}()))", "$int",
       -32768, 32767},
      // Products that wrap.
      {"65536 * 65536", "cn{0}()", "$int", 0, 0},
      {"46341 * 46341", "cn{-2147479015}()", "$int", -2147479015, -2147479015},
      {"46341 * 46341 < 0", "cn{1}()", "$boolean", 1, 1},
      {"-65536 * 65536 * 3", "cn{0}()", "$int", 0, 0},
      {"100000 / (46341 * 46341)", "cn{0}()", "$int", 0, 0},
      // Sums, differences and negations that wrap.
      {"2147483647 + 2147483647", "cn{-2}()", "$int", -2, -2},
      {"-2147483647 - 2", "cn{2147483647}()", "$int", kMax, kMax},
      {"5 - (-2147483647 - 1)", "cn{-2147483643}()", "$int", -2147483643, -2147483643},
      {"-(1 << 31)", "cn{-2147483648}()", "$int", kMin, kMin},
      {"-(40000 * 40000)", "cn{-1600000000}()", "$int", -1600000000, -1600000000},
      // Shifts by 31 and by counts read modulo 32.
      {"1 << 31", "cn{-2147483648}()", "$int", kMin, kMin},
      {"1 << 31 >> 31", "cn{-1}()", "$int", -1, -1},
      {"1 << 31 >>> 31", "cn{1}()", "$int", 1, 1},
      {"3 << 63", "cn{-2147483648}()", "$int", kMin, kMin},
      {"-1 >>> 33", "cn{2147483647}()", "$int", kMax, kMax},
      {"(1 << 31) - 1", "cn{2147483647}()", "$int", kMax, kMax},
      // Quotients and remainders of a wrapped value.
      {"(1 << 31) / -1", "cn{-2147483648}()", "$int", kMin, kMin},
      {"(1 << 31) / 3", "cn{-715827882}()", "$int", -715827882, -715827882},
      {"(1 << 31) % 3", "cn{-2}()", "$int", -2, -2},
      {"(1 << 31) % -1", "cn{0}()", "$int", 0, 0},
      // Bit operators and comparisons on wrapped values.
      {"~(1 << 31)", "cn{2147483647}()", "$int", kMax, kMax},
      {"(1 << 30) | (40000 * 40000)", "cn{1600000000}()", "$int", 1600000000, 1600000000},
      {"(2147483647 + 1) < 0", "cn{1}()", "$boolean", 1, 1},
  };
  for (const Case& c : cases) Expect(bench_, c);
  const Failing failing[] = {
      {"7 / (65536 * 65536)", "Divide by zero"},
      {"7 % (1 << 16 << 16)", "Divide by zero"},
      {"y / (65536 * 65536)", "Divide by zero"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

// Ranges computed in 32 bits that the 16-bit machine does not follow: kept as computed, but
// they decide nothing.
TEST_F(Operators, RangesThatTheMachineDoesNotFollowDecideNothing) {
  const Case cases[] = {
      // -1 on the machine for x = -1: no fold, and the bounds check stays.
      {"(x & 0xFFFF) >>> 14", "sh{$int}(an{$int}(dr($x_at), cn{65535}()), ng(cn{14}()))", "$int", 0,
       3},
      {"a[(x & 0xFFFF) >>> 14]",
       "dr(rx{20}($a_at, mp(sh{$int}(an{$int}(dr($x_at), cn{65535}()), ng(cn{14}())), cn{2}())))",
       "$int", kMin, kMax},
      // 1 in 32 bits, 0 or -1 on the machine: not folded.
      {"((x & 1) | 2) << 15 >> 16",
       "sh{$int}(sh{$int}(or{$int}(an{$int}(dr($x_at), cn{1}()), cn{2}()), cn{15}()), "
       "ng(cn{16}()))",
       "$int", 1, 1},
      // ... nor dropped as a factor 1.
      {"y * (((x & 1) | 2) << 15 >> 16)",
       "mp{$int}(dr($y_at), sh{$int}(sh{$int}(or{$int}(an{$int}(dr($x_at), cn{1}()), cn{2}()), "
       "cn{15}()), ng(cn{16}())))",
       "$int", kMin, kMax},
      // ... nor compared as a constant.
      {"(((x & 1) | 2) << 15 >> 16) == 1",
       "eq{$int}(sh{$int}(sh{$int}(or{$int}(an{$int}(dr($x_at), cn{1}()), cn{2}()), cn{15}()), "
       "ng(cn{16}())), cn{1}())",
       "$boolean", 0, 1},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // An exact index within the bounds needs no check.
  Expect(bench_,
         Case{"a[(x & 7) >> 1]",
              "dr(ad($a_at, mp(sh{$int}(an{$int}(dr($x_at), cn{7}()), ng(cn{1}())), cn{2}())))",
              "$int", kMin, kMax});
  EXPECT_EQ(Parse(bench_, "(x & 7) >> 1").facts, uint32_t{FactExact});
  EXPECT_EQ(Parse(bench_, "(x & 0xFFFF) >>> 14").facts, 0u);
  EXPECT_EQ(Parse(bench_, "70000 - 69990").facts, uint32_t{FactExact | FactConstant});
  EXPECT_EQ(Parse(bench_, "70000 - 4").facts, uint32_t{FactConstant});
}

TEST_F(Operators, AdditiveOperators) {
  const Case cases[] = {
      {"3 + 4", "cn{7}()", "$int", 7, 7},
      {"5 - 3", "cn{2}()", "$int", 2, 2},
      {"2147483647 + 1", "cn{-2147483648}()", "$int", kMin, kMin},
      {"-2147483647 - 1", "cn{-2147483648}()", "$int", kMin, kMin},
      // x + 1 and x - 1 wrap at the ends of int: every value may come.
      {"x + 1", "ad{$int}(dr($x_at), cn{1}())", "$int", kMin, kMax},
      {"x - 1", "su{$int}(dr($x_at), cn{1}())", "$int", kMin, kMax},
      {"(x & 7) - (y & 3)", "su{$int}(an{$int}(dr($x_at), cn{7}()), an{$int}(dr($y_at), cn{3}()))",
       "$int", -3, 7},
      {"(x & 255) + 32767", "ad{$int}(an{$int}(dr($x_at), cn{255}()), cn{32767}())", "$int", 32767,
       33022},
      // -y wraps (lo above hi, every value); so does -x + 0, and the sum has the full range.
      {"x + (-y)", "ad{$int}(dr($x_at), ng{$int}(dr($y_at)))", "$int", kMin, kMax},
      {"-y + 0", "ad{$int}(ng{$int}(dr($y_at)), cn{0}())", "$int", kMin, kMax},
      {"(x | 0x80000000) - 1", "su{$int}(or{$int}(dr($x_at), cn{-2147483648}()), cn{1}())", "$int",
       kMin, kMax},
      {"1 - x", "su{$int}(cn{1}(), dr($x_at))", "$int", kMin, kMax},
      {"x - y", "su{$int}(dr($x_at), dr($y_at))", "$int", kMin, kMax},
      {"x + y - n", "su{$int}(ad{$int}(dr($x_at), dr($y_at)), dr($n_at))", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  const Failing failing[] = {
      {"c + 1", "Add/subtract operator requires numeric operands"},
      {"true + 1", "Add/subtract operator requires numeric operands"},
      {"1 + c", "Numeric expression expected after add/subtract operator"},
      {"1 + true", "Numeric expression expected after add/subtract operator"},
      {"1 + )", "Numeric expression expected after add/subtract operator"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Operators, MultiplicativeOperators) {
  const Case cases[] = {
      {"6 * 7", "cn{42}()", "$int", 42, 42},
      {"7 / 2", "cn{3}()", "$int", 3, 3},
      {"-7 / 2", "cn{-3}()", "$int", -3, -3},
      {"7 % -3", "cn{1}()", "$int", 1, 1},
      {"-7 % 3", "cn{-1}()", "$int", -1, -1},
      {"x * 0", "cn{0}()", "$int", 0, 0},
      {"0 * x", "cn{0}()", "$int", 0, 0},
      {"x * 1", "dr($x_at)", "$int", kMin, kMax},
      {"1 * x", "dr($x_at)", "$int", kMin, kMax},
      {"x / 1", "dr($x_at)", "$int", kMin, kMax},
      {"x * -1", "ng{$int}(dr($x_at))", "$int", -2147483647, kMin},
      {"-1 * x", "ng{$int}(dr($x_at))", "$int", -2147483647, kMin},
      {"x / -1", "ng{$int}(dr($x_at))", "$int", -2147483647, kMin},
      {"x / y", "dv{$int}(dr($x_at), dr($y_at))", "$int", kMin, kMax},
      {"x * y", "mp{$int}(dr($x_at), dr($y_at))", "$int", kMin, kMax},
      {"(x % 10) * 3", "mp{$int}(md{$int}(dr($x_at), cn{10}()), cn{3}())", "$int", -27, 27},
      {"x / (y % 256)", "dv{$int}(dr($x_at), md{$int}(dr($y_at), cn{256}()))", "$int", kMin, kMax},
      {"40000 * 40000", "cn{1600000000}()", "$int", 1600000000, 1600000000},
      // -32768 % -1 may fail on the machine: the range (0, 0) is not folded.
      {"x % -1", "md{$int}(dr($x_at), ng{$int}(cn{1}()))", "$int", 0, 0},
      // No 32-bit quotient: the type's range, or the exact remainder 0.
      {"-2147483648 / -1", "cn{-2147483648}()", "$int", kMin, kMin},
      {"-2147483648 % -1", "cn{0}()", "$int", 0, 0},
      {"x / ((y & 1) - 2)", "dv{$int}(dr($x_at), su{$int}(an{$int}(dr($y_at), cn{1}()), cn{2}()))",
       "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  Expect(bench_, Case{"x % 1", "md{$int}(dr($x_at), cn{1}())", "$int", 0, 0}, MathTerm);
  const testsupport::BenchResult chain = Parse(bench_, "x * y * n", MathTerm);
  EXPECT_EQ(chain.type, "$int");
  const Failing failing[] = {
      {"x / 0", "Divide by zero"},
      {"x % 0", "Divide by zero"},
      {"x % (y & 0)", "Divide by zero"},
      {"x * true", "Numeric expression expected after add/subtract operator"},
      {"x * c", "Numeric expression expected after add/subtract operator"},
      {"true * x", "Add/subtract operator requires numeric operands"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

// A fold drops the calls in what it drops: a range of one value, a row that keeps one
// operand of * or /, a constant operand that decides && or ||. The value is the fold's; a
// call whose value is needed stays. In the trees, F0 and FB stand for the calls f0() and
// fb().
TEST_F(Operators, FoldsDropCalls) {
  const auto calls = [](std::string tree) {
    for (const auto& [name, call] :
         {std::pair<std::string, std::string>{"F0", "fc{$f0_proc}(-, -, nt{$f0_name}(), nn{2}())"},
          {"FB", "fc{$fb_proc}(-, -, nt{$fb_name}(), nn{2}())"}}) {
      for (size_t at = tree.find(name); at != std::string::npos; at = tree.find(name, at)) {
        tree.replace(at, name.size(), call);
      }
    }
    return tree;
  };
  const Case cases[] = {
      {"f0() & 0", "cn{0}()", "$int", 0, 0},
      {"f0() * 0", "cn{0}()", "$int", 0, 0},
      {"0 * f0()", "cn{0}()", "$int", 0, 0},
      {"x * ((f0() & 0) + 1)", "dr($x_at)", "$int", kMin, kMax},
      {"((f0() & 0) - 1) * x", "ng{$int}(dr($x_at))", "$int", -2147483647, kMin},
      {"x / ((f0() & 0) + 1)", "dr($x_at)", "$int", kMin, kMax},
      {"f0() % 1", "cn{0}()", "$int", 0, 0},
      {"fb() && false", "cn{0}()", "$boolean", 0, 0},
      {"false && fb()", "cn{0}()", "$boolean", 0, 0},
      {"true || fb()", "cn{1}()", "$boolean", 1, 1},
      {"fb() && (f0() * 0 == 0)", "an{$boolean}(FB, cn{1}())", "$boolean", 0, 1},
      {"f0() * 0 == 0", "cn{1}()", "$boolean", 1, 1},
      {"CHR(f0() & 0)", "cn{0}()", "$char", 0, 0},
      // The 16-bit rule holds around a dropped call: 40000 leaves 16 bits.
      {"((f0() & 0) + 40000) / 7", "dv{$int}(ad{$int}(cn{0}(), cn{40000}()), cn{7}())", "$int",
       5714, 5714},
      // A call whose value is needed stays.
      {"f0() & 1", "an{$int}(F0, cn{1}())", "$int", 0, 1},
      {"fb() && p", "an{$boolean}(FB, dr($p_at))", "$boolean", 0, 1},
  };
  for (const Case& c : cases) {
    const std::string tree = calls(c.tree);
    Expect(bench_, Case{c.source, tree.c_str(), c.type, c.lo, c.hi});
  }
  Expect(bench_, Case{"f1(x) & 0", "cn{0}()", "$int", 0, 0});
  // Built-in system calls are dropped alike.
  bench_.Import("Dangerous");
  Expect(bench_, Case{"FORK(x) * 0", "cn{0}()", "$int", 0, 0});
  Expect(bench_, Case{"SysOp0(x) & 0", "cn{0}()", "$int", 0, 0});
  // The folded value of a tree that held a call is a constant, as a case label needs.
  const testsupport::BenchResult constant =
      bench_.Run("f0() & 0", [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
        return ConstExpn(s.env, &out.node, &out.typeNode, &out.lo);
      });
  EXPECT_FALSE(constant.ended) << constant.message;
  EXPECT_EQ(constant.tree, "cn{0}()");
  EXPECT_EQ(constant.lo, 0);
}

// A product whose bounds overflow takes the full range, so an index built from it keeps its
// bounds check.
TEST_F(Operators, OverflowingProductKeepsTheBoundsCheck) {
  bench_.Declare([](testsupport::BenchScope& s) { s.Variable("t", s.Named("int_3")); });
  Expect(bench_,
         Case{"((x >>> 1) - 1) * 2 + 4",
              "ad{$int}(mp{$int}(su{$int}(sh{$int}(dr($x_at), ng(cn{1}())), cn{1}()), cn{2}()), "
              "cn{4}())",
              "$int", kMin, kMax});
  const testsupport::BenchResult r = Parse(bench_, "t[((x >>> 1) - 1) * 2 + 4]");
  EXPECT_EQ(r.tree.rfind("dr(rx{6}($t_at, ", 0), 0u) << r.tree;
}

}  // namespace
