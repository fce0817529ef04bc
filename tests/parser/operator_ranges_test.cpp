// The operator ranges by brute force: for operand ranges of a few values anywhere in int
// (near 0, at the 16-bit edges and at the 32-bit edges), every 32-bit result of the operator
// for operands within them lies in the computed range. A range with lo above hi counts as
// the full range.
#include "parser/operator_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "rules/frame.h"
#include "runtime/rulestack.h"

namespace {

// Inclusive bounds of an operand or a result. The range functions write their result through
// pointers to lo and hi.
struct Range {
  int32_t lo;
  int32_t hi;
};

// Formats a range for failure messages and for the exact string comparisons in
// RangesOfTheMendedCases.
std::string Show(Range r) { return "(" + std::to_string(r.lo) + ", " + std::to_string(r.hi) + ")"; }

// Takes int64 so the remainder, computed in 64 bits, compares without narrowing.
bool Holds(Range r, int64_t v) { return r.lo > r.hi || (r.lo <= v && v <= r.hi); }

// Ranges of up to `width` + 1 values starting near one of the anchors.
class RangeSource {
 public:
  explicit RangeSource(uint32_t seed) : random_(seed) {}

  // For anchor 0 and width 10: lo = 0 + Pick(21) - 10 lies in -10..10, and hi = lo + Pick(11) adds
  // up to 10 more values.
  Range Next(int32_t width) {
    static constexpr int64_t anchors[] = {
        INT32_MIN, INT32_MIN + 1, -1073741824, -70000, -65536, -32769,     -32768,
        -256,      -40,           -9,          -1,     0,      1,          7,
        255,       32767,         32768,       65535,  70000,  1073741823, INT32_MAX,
    };
    const int64_t anchor = anchors[Pick(std::size(anchors))];
    int64_t lo = anchor + static_cast<int64_t>(Pick(2 * width + 1)) - width;
    int64_t hi = lo + static_cast<int64_t>(Pick(width + 1));
    // Clamping keeps both bounds inside int. Near INT32_MAX, lo may then lie above hi: anchor
    // INT32_MAX with offset +5 clamps hi to INT32_MAX. Setting lo = hi leaves one value, so Next
    // never returns a wrapped range.
    lo = std::max<int64_t>(lo, INT32_MIN);
    hi = std::min<int64_t>(hi, INT32_MAX);
    if (lo > hi) lo = hi;
    return {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
  }

  // A count range of a few values between -40 and 40.
  Range Count() {
    // Counts run from -40 up to 45, crossing 0 and 32, so negative counts and counts of 32 or more
    // are both tried; Shift reads them modulo 32.
    const int32_t lo = static_cast<int32_t>(Pick(81)) - 40;
    return {lo, lo + static_cast<int32_t>(Pick(6))};
  }

 private:
  // Uniform in 0..n-1; every caller passes n of at least 1.
  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random_); }
  // Seeded by the fixture with a fixed value, so each run draws the same ranges and a failure
  // repeats.
  std::mt19937 random_;
};

// Java-style int arithmetic (wrapping, shift counts modulo 32).
int32_t Wrap(int64_t v) {
  // Keeps the low 32 bits as two's complement: 2147483648 becomes INT32_MIN, 4294967294 becomes
  // -2.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// op below 0 shifts left, 0 shifts right filling with zeros (>>>), above 0 shifts right keeping
// the sign. This is the op convention ShiftRange is called with.
int32_t Shift(int32_t op, int32_t v, int32_t count) {
  const int k = count & 31;
  // The left shift runs on the unsigned value so bits pushed past bit 31 drop without signed
  // overflow. With k = count & 31, count -1 shifts by 31 and 33 by 1.
  if (op < 0) return Wrap(static_cast<int64_t>(static_cast<uint32_t>(v) << k));
  if (op == 0) return static_cast<int32_t>(static_cast<uint32_t>(v) >> k);
  return v >> k;
}

// Checks every pair of operands; `result` gives false for a pair without a result.
template <class F>
void ExpectEvery(Range a, Range b, Range got, const std::string& what, F&& result) {
  // Both ranges are ordered here, since Next and Count never give lo above hi, and each holds at
  // most 21 values, so the pairs stay few. The first miss is reported and the rest skipped.
  for (int64_t x = a.lo; x <= a.hi; ++x) {
    for (int64_t y = b.lo; y <= b.hi; ++y) {
      int64_t v = 0;
      if (!result(static_cast<int32_t>(x), static_cast<int32_t>(y), &v)) continue;
      if (!Holds(got, v)) {
        ADD_FAILURE() << what << " " << Show(a) << ", " << Show(b) << " gives " << Show(got)
                      << " but " << x << ", " << y << " give " << v;
        return;
      }
    }
  }
}

class OperatorRanges : public ::testing::Test {
 protected:
  // KivDepth is read before each test, and TearDown requires the range functions to leave it where
  // they found it.
  void SetUp() override { depth_ = KivDepth; }
  void TearDown() override { EXPECT_EQ(KivDepth, depth_) << "rule stack not balanced"; }

  int32_t depth_ = 0;
  RangeSource source_{20240611};
};

TEST_F(OperatorRanges, BitOperatorsHoldEveryResult) {
  const struct {
    BitOp op;
    const char* name;
  } ops[] = {{BitOp::Or, "|"}, {BitOp::Xor, "^"}, {BitOp::And, "&"}};
  for (int round = 0; round < 3000; ++round) {
    const Range a = source_.Next(12);
    const Range b = source_.Next(12);
    for (const auto& [op, name] : ops) {
      Range got = a;
      // BitRange reads the left operand from got and overwrites it with the result, so got starts
      // as a. The result must come back ordered.
      BitRange(op, &got.lo, &got.hi, b.lo, b.hi);
      ASSERT_LE(got.lo, got.hi) << name << " " << Show(a) << ", " << Show(b);
      ExpectEvery(a, b, got, name, [&](int32_t x, int32_t y, int64_t* v) {
        *v = op == BitOp::Or ? (x | y) : op == BitOp::Xor ? (x ^ y) : (x & y);
        return true;
      });
    }
  }
}

TEST_F(OperatorRanges, ShiftsHoldEveryResult) {
  Rule r("Test");
  for (int round = 0; round < 3000; ++round) {
    const Range a = source_.Next(10);
    // Every fourth round the count comes from Next near the anchors; otherwise it comes from
    // Count's small values around 0 and 32.
    const Range count = round % 4 == 0 ? source_.Next(3) : source_.Count();
    for (int32_t op : {-1, 0, 1}) {
      Range got = a;
      ShiftRange(r, op, &got.lo, &got.hi, count.lo, count.hi);
      ASSERT_LE(got.lo, got.hi) << "shift " << op << " " << Show(a) << " by " << Show(count);
      ExpectEvery(a, count, got, "shift " + std::to_string(op),
                  [&](int32_t x, int32_t c, int64_t* v) {
                    *v = Shift(op, x, c);
                    return true;
                  });
    }
  }
}

TEST_F(OperatorRanges, ProductsQuotientsAndRemaindersHoldEveryResult) {
  Rule r("Test");
  for (int round = 0; round < 3000; ++round) {
    const Range a = source_.Next(10);
    const Range b = source_.Next(10);
    const RangeOperand x{a.lo, a.hi, true};
    const RangeOperand y{b.lo, b.hi, true};
    // tree starts as ResultTree::Node and is handed to both ProductRows and QuotientRows; only the
    // bounds they write are checked.
    ResultTree tree = ResultTree::Node;
    Range got{};
    ProductRows(r, true, x, y, PowerBound(a.lo, a.hi), PowerBound(b.lo, b.hi), INT32_MIN, INT32_MAX,
                &tree, &got.lo, &got.hi);
    ExpectEvery(a, b, got, "*", [](int32_t p, int32_t q, int64_t* v) {
      *v = Wrap(int64_t{p} * q);
      return true;
    });
    // Only a divisor range of exactly 0 is skipped. A divisor range that merely contains 0 still
    // runs, and the checks skip the pairs with q == 0 by returning false.
    if (b.lo == 0 && b.hi == 0) continue;  // "Divide by zero"
    ASSERT_TRUE(QuotientRows(r, true, x, y, INT32_MIN, INT32_MAX, &tree, &got.lo, &got.hi));
    // INT32_MIN / -1 is 2147483648 in 64 bits, which Wrap turns into INT32_MIN, so the quotient
    // range must hold that too.
    ExpectEvery(a, b, got, "/", [](int32_t p, int32_t q, int64_t* v) {
      *v = Wrap(int64_t{p} / (q != 0 ? q : 1));
      return q != 0;
    });
    ASSERT_TRUE(RemainderRows(r, true, x, y, INT32_MIN, INT32_MAX, &got.lo, &got.hi));
    // The remainder is taken in 64 bits, so INT32_MIN % -1 gives 0 without a 32-bit overflow.
    ExpectEvery(a, b, got, "%", [](int32_t p, int32_t q, int64_t* v) {
      *v = q != 0 ? int64_t{p} % q : 0;
      return q != 0;
    });
  }
}

TEST_F(OperatorRanges, SumsAndDifferencesHoldEveryResult) {
  Rule r("Test");
  for (int round = 0; round < 3000; ++round) {
    const Range a = source_.Next(10);
    const Range b = source_.Next(10);
    for (int32_t op : {1, 0}) {
      Range got{};
      // op 1 is + and 0 is -. The result must come back ordered, never as lo above hi.
      SumRange(r, op, 1, a.lo, a.hi, b.lo, b.hi, INT32_MIN, INT32_MAX, &got.lo, &got.hi);
      ASSERT_LE(got.lo, got.hi) << (op > 0 ? "+ " : "- ") << Show(a) << ", " << Show(b);
      ExpectEvery(a, b, got, op > 0 ? "+" : "-", [&](int32_t x, int32_t y, int64_t* v) {
        *v = Wrap(op > 0 ? int64_t{x} + y : int64_t{x} - y);
        return true;
      });
    }
  }
}

// The negation of a range that holds the least int wraps (lo above hi): its values are the
// least int and the greatest ones. Every operator that takes it as an operand gives a range
// that holds every result; the sums and differences one with lo <= hi.
TEST_F(OperatorRanges, OperandsOfAWrappedNegationGiveRangesThatHoldEveryResult) {
  Rule r("Test");
  for (int round = 0; round < 600; ++round) {
    // For k = 2 the negated range is Wrap(-(INT32_MIN + 2)) = 2147483646 up to INT32_MIN. Its
    // values are INT32_MIN (whose negation wraps to itself), INT32_MAX and INT32_MAX - 1.
    const int32_t k = round % 5;  // the negated range is INT32_MIN .. INT32_MIN + k
    const Range wrapped{Wrap(-(int64_t{INT32_MIN} + k)), INT32_MIN};
    std::vector<int32_t> values{INT32_MIN};
    // values lists exactly the members of the wrapped range. ExpectEvery cannot be used, since its
    // loop over lo..hi runs zero times when lo lies above hi.
    for (int32_t i = 1; i <= k; ++i) values.push_back(INT32_MAX - i + 1);
    const Range other = source_.Next(6);
    // Side 0 puts the wrapped range on the left and side 1 on the right.
    for (int side = 0; side < 2; ++side) {
      const Range left = side == 0 ? wrapped : other;
      const Range right = side == 0 ? other : wrapped;
      const auto every = [&](const std::string& what, Range got, auto&& result) {
        for (int32_t w : values) {
          for (int64_t o = other.lo; o <= other.hi; ++o) {
            const int32_t x = side == 0 ? w : static_cast<int32_t>(o);
            const int32_t y = side == 0 ? static_cast<int32_t>(o) : w;
            int64_t v = 0;
            if (!result(x, y, &v)) continue;
            ASSERT_TRUE(Holds(got, v)) << what << " " << Show(left) << ", " << Show(right)
                                       << " gives " << Show(got) << " but " << x << ", " << y
                                       << " give " << v;
          }
        }
      };
      for (int32_t op : {1, 0}) {
        Range got{};
        SumRange(r, op, 1, left.lo, left.hi, right.lo, right.hi, INT32_MIN, INT32_MAX, &got.lo,
                 &got.hi);
        ASSERT_LE(got.lo, got.hi) << Show(left) << ", " << Show(right);
        every(op > 0 ? "+" : "-", got, [&](int32_t x, int32_t y, int64_t* v) {
          *v = Wrap(op > 0 ? int64_t{x} + y : int64_t{x} - y);
          return true;
        });
      }
      // Bit results are not required to be ordered; Holds takes a wrapped result as the full
      // range.
      for (BitOp op : {BitOp::Or, BitOp::Xor, BitOp::And}) {
        Range got = left;
        BitRange(op, &got.lo, &got.hi, right.lo, right.hi);
        every("bit operator", got, [&](int32_t x, int32_t y, int64_t* v) {
          *v = op == BitOp::Or ? (x | y) : op == BitOp::Xor ? (x ^ y) : (x & y);
          return true;
        });
      }
      const RangeOperand x{left.lo, left.hi, true};
      const RangeOperand y{right.lo, right.hi, true};
      ResultTree tree = ResultTree::Node;
      Range got{};
      ProductRows(r, true, x, y, PowerBound(left.lo, left.hi), PowerBound(right.lo, right.hi),
                  INT32_MIN, INT32_MAX, &tree, &got.lo, &got.hi);
      every("*", got, [](int32_t p, int32_t q, int64_t* v) {
        *v = Wrap(int64_t{p} * q);
        return true;
      });
      // other may be exactly 0 on side 0, where it is the divisor; / and % are then skipped as in
      // the other test.
      if (!(right.lo == 0 && right.hi == 0)) {
        ASSERT_TRUE(QuotientRows(r, true, x, y, INT32_MIN, INT32_MAX, &tree, &got.lo, &got.hi));
        every("/", got, [](int32_t p, int32_t q, int64_t* v) {
          *v = Wrap(int64_t{p} / (q != 0 ? q : 1));
          return q != 0;
        });
        ASSERT_TRUE(RemainderRows(r, true, x, y, INT32_MIN, INT32_MAX, &got.lo, &got.hi));
        every("%", got, [](int32_t p, int32_t q, int64_t* v) {
          *v = q != 0 ? int64_t{p} % q : 0;
          return q != 0;
        });
      }
      // Shifts are tried only with the wrapped range as the value, each op with a fresh count
      // range.
      if (side == 0) {
        for (int32_t op : {-1, 0, 1}) {
          Range shifted = wrapped;
          const Range count = source_.Count();
          ShiftRange(r, op, &shifted.lo, &shifted.hi, count.lo, count.hi);
          for (int32_t w : values) {
            for (int32_t c = count.lo; c <= count.hi; ++c) {
              ASSERT_TRUE(Holds(shifted, Shift(op, w, c)))
                  << "shift " << op << " " << Show(wrapped) << " by " << Show(count) << " gives "
                  << Show(shifted) << " but " << w << " by " << c << " gives " << Shift(op, w, c);
            }
          }
        }
      }
    }
  }
}

// The ranges the rules give where a bound used to be read wrong.
TEST_F(OperatorRanges, RangesOfTheMendedCases) {
  // These cases are compared through Show, so both bounds must match exactly, not merely hold
  // every result. For example, the full range | 1 is every odd value, whose least is -2147483647.
  Rule r("Test");
  struct {
    BitOp op;
    Range a, b, want;
  } bits[] = {
      {BitOp::And, {-7, 0}, {0, 1}, {0, 1}},     // -(x & 7) & (y & 1): -1 & 1 is 1
      {BitOp::Or, {-9, -9}, {-7, 0}, {-9, -1}},  // -9 | -(x & 7)
      {BitOp::And, {INT32_MIN, INT32_MAX}, {255, 255}, {0, 255}},
      {BitOp::Or, {INT32_MIN, INT32_MAX}, {1, 1}, {-2147483647, INT32_MAX}},
      {BitOp::Xor, {5, 5}, {5, 5}, {0, 0}},
      {BitOp::Xor, {5, 5}, {3, 3}, {6, 6}},
      {BitOp::Xor, {0, 255}, {0, 15}, {0, 255}},
  };
  for (const auto& c : bits) {
    Range got = c.a;
    BitRange(c.op, &got.lo, &got.hi, c.b.lo, c.b.hi);
    EXPECT_EQ(Show(got), Show(c.want)) << Show(c.a) << ", " << Show(c.b);
  }
  // Sums and differences: the bounds where both operand ranges are ordered and no exact
  // bound sum leaves int, the full range otherwise.
  struct {
    int32_t op;
    Range a, b, want;
  } sums[] = {
      {1, {0, 7}, {-7, 0}, {-7, 7}},
      {0, {-5, 5}, {-3, 3}, {-8, 8}},
      {1, {32767, 32767}, {0, 255}, {32767, 33022}},
      {1, {INT32_MIN, INT32_MAX}, {-2147483647, INT32_MIN}, {INT32_MIN, INT32_MAX}},  // x + -y
      {1, {-2147483647, INT32_MIN}, {2, 2}, {INT32_MIN, INT32_MAX}},                  // -x + 2
      {0, {1, 1}, {-2147483647, INT32_MIN}, {INT32_MIN, INT32_MAX}},                  // 1 - -x
      {1, {INT32_MIN, INT32_MAX}, {1, 1}, {INT32_MIN, INT32_MAX}},                    // x + 1
      {0, {INT32_MIN, INT32_MAX}, {1, 1}, {INT32_MIN, INT32_MAX}},                    // x - 1
      {1, {INT32_MIN, -1}, {-1, -1}, {INT32_MIN, INT32_MAX}},  // (x | 0x80000000) + -1
      {0, {0, INT32_MAX}, {-1, 0}, {INT32_MIN, INT32_MAX}},    // (x >>> 1) - -(y & 1)
      {1, {INT32_MAX, INT32_MAX}, {1, 1}, {INT32_MIN, INT32_MAX}},
      {0, {-2147483647, -2147483647}, {2, 2}, {INT32_MIN, INT32_MAX}},
      {0, {0, 5}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}},
      {1, {-2147483647, 0}, {-1, 0}, {INT32_MIN, 0}},
  };
  // {32767} + {0..255} gives 32767..33022, beyond 16 bits but inside int. {INT32_MAX} + {1} leaves
  // int and gives the full range. {-2147483647..0} + {-1..0} has bound sums -2147483648 and 0,
  // both inside int, so it stays ordered.
  for (const auto& c : sums) {
    Range got{};
    SumRange(r, c.op, 1, c.a.lo, c.a.hi, c.b.lo, c.b.hi, INT32_MIN, INT32_MAX, &got.lo, &got.hi);
    EXPECT_EQ(Show(got), Show(c.want)) << (c.op > 0 ? "+ " : "- ") << Show(c.a) << ", "
                                       << Show(c.b);
  }
  // 1 << -(x & 31): every count from 0 to 31 may come, and 1 << 31 leaves the int range.
  Range shifted{1, 1};
  // The count range -31..0 read modulo 32 is 0 and 1..31, so 1 may be shifted to 1 << 31, which is
  // INT32_MIN.
  ShiftRange(r, -1, &shifted.lo, &shifted.hi, -31, 0);
  EXPECT_EQ(Show(shifted), Show({INT32_MIN, INT32_MAX}));
  // ((x >>> 1) - 1) * 2 may be any even value: the product of the bounds overflows.
  ResultTree tree = ResultTree::Node;
  Range product{};
  // The bound products are -2 and 2147483646 * 2 = 4294967292; the second leaves int.
  ProductRows(r, true, {-1, 2147483646, true}, {2, 2, true}, PowerBound(-1, 2147483646),
              PowerBound(2, 2), INT32_MIN, INT32_MAX, &tree, &product.lo, &product.hi);
  EXPECT_EQ(Show(product), Show({INT32_MIN, INT32_MAX}));
  // Powers of two of 2^16 and 2^15 multiply to 2^31: the corner -65536 * -32768 is outside.
  ProductRows(r, true, {-65536, 0, true}, {-32768, 0, true}, PowerBound(-65536, 0),
              PowerBound(-32768, 0), INT32_MIN, INT32_MAX, &tree, &product.lo, &product.hi);
  EXPECT_EQ(Show(product), Show({INT32_MIN, INT32_MAX}));
  Range quotient{};
  // INT32_MIN / -1 has no 32-bit quotient, so the full range is expected.
  ASSERT_TRUE(QuotientRows(r, true, {INT32_MIN, 0, true}, {-2, -1, true}, INT32_MIN, INT32_MAX,
                           &tree, &quotient.lo, &quotient.hi));
  EXPECT_EQ(Show(quotient), Show({INT32_MIN, INT32_MAX}));
  Range remainder{};
  // INT32_MIN % -1 is exactly 0, so the range is the single value 0.
  ASSERT_TRUE(RemainderRows(r, true, {INT32_MIN, INT32_MIN, true}, {-1, -1, true}, INT32_MIN,
                            INT32_MAX, &remainder.lo, &remainder.hi));
  EXPECT_EQ(Show(remainder), Show({0, 0}));
}

}  // namespace
