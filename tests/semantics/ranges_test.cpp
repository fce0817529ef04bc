// Value-range arithmetic: the value tables, the 32-bit edges, and brute-force soundness of
// each rule's operator over random small ranges (every actual result lies in the range
// computed from the operand ranges).
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/rulestack.h"
#include "runtime/trace.h"
#include "semantics/semantics.h"
#include "tests/support/scratch_run.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

int32_t Add(int32_t bothInt, int32_t a, int32_t b, int32_t limit) {
  int32_t sum = 12345;
  EXPECT_EQ(AddnOflo(bothInt, a, b, limit, &sum), 1);
  return sum;
}
int32_t High(int32_t v) {
  int32_t p = 12345;
  EXPECT_EQ(HighBitOf(v, &p), 1);
  return p;
}
struct Block {
  int32_t lo;
  int32_t hi;
};
Block Bits(int32_t lo, int32_t hi) {
  Block b{12345, 12345};
  EXPECT_EQ(RangeBits(lo, hi, &b.lo, &b.hi), 1);
  return b;
}
int32_t Shift(int32_t v, int32_t n) {
  int32_t r = 12345;
  EXPECT_EQ(ShiftBits(v, n, &r), 1);
  return r;
}

// The exact shift: v * 2^n modulo 2^32, or v shifted arithmetically right by -n bits.
int32_t ExactShift(int32_t v, int32_t n) {
  if (n >= 32) return 0;
  if (n >= 0) return static_cast<int32_t>(static_cast<uint32_t>(v) << n);
  if (n <= -32) return v < 0 ? -1 : 0;
  return v >> -n;
}

// ---------------------------------------------------------------------------------------
// Value tables

TEST(AddnOflo, ValueTable) {
  struct Case {
    int32_t bothInt, a, b, limit, sum;
  };
  const Case cases[] = {
      {1, 3, 4, 99, 7},
      {0, 3, 4, 99, 99},
      {1, -5, 7, 99, 2},
      {1, kMin, kMax, 5, -1},
      {1, kMax - 1, 1, 77, kMax},
      {1, kMax, 1, 77, 77},
      {1, -2147483647, -1, 77, kMin},
      {1, kMin, -1, 77, 77},
      // either operand 0, and the edges of each sign
      {1, 0, kMin, 9, kMin},
      {1, kMax, 0, 9, kMax},
      {1, kMax, kMax, -9, -9},
      {1, kMin, kMin, 9, 9},
      {1, 1, kMax - 1, 0, kMax},
      {1, -1, kMin + 1, 0, kMin},
      {0, 0, 0, -3, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Add(c.bothInt, c.a, c.b, c.limit), c.sum)
        << c.bothInt << " " << c.a << " " << c.b << " " << c.limit;
  }
}

TEST(HighBitOf, ValueTable) {
  struct Case {
    int32_t v, p;
  };
  const Case cases[] = {
      {0, 1},        {1, 2},       {3, 4},       {4, 8},
      {255, 256},    {256, 512},   {(1 << 30) - 1, 1073741824},
      {1073741824, kMin},          {kMax, kMin},
      {-1, 1},       {-2, 2},      {-3, 4},      {-5, 8},
      {-256, 256},   {-257, 512},  {kMin, kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(High(c.v), c.p) << c.v;
}

TEST(HighBitOf, TopQuarterAndMinGiveMin) {
  const int32_t values[] = {1073741824, 1073741825, 1500000000, kMax - 1, kMax, kMin, kMin + 1};
  for (int32_t v : values) EXPECT_EQ(High(v), kMin) << v;
  // Just below the top quarter the power is still positive.
  EXPECT_EQ(High(1073741823), 1073741824);
  EXPECT_EQ(High(-1073741824), 1073741824);
  EXPECT_EQ(High(-1073741825), kMin);
}

TEST(RangeBits, ValueTable) {
  struct Case {
    int32_t lo, hi, blo, bhi;
  };
  const Case cases[] = {
      {5, 5, 5, 5},
      {4, 6, 4, 7},
      {5, 9, 0, 15},
      {9, 12, 8, 15},
      {100, 200, 0, 255},
      {0, 255, 0, 255},
      {-6, -3, -8, -1},
      {-8, -5, -8, -5},
      {-1, 0, -1, 0},
      {-3, 5, -4, 7},
      {-257, 256, -512, 511},
      {kMin, 0, kMin, 0},
      {-1, kMax, -1, kMax},
      {kMin, kMax, kMin, kMax},
      // single values at the edges, and blocks that reach the top bit
      {kMin, kMin, kMin, kMin},
      {kMax, kMax, kMax, kMax},
      {0, 0, 0, 0},
      {-1, -1, -1, -1},
      {1, kMax, 0, kMax},
      {kMin, -1, kMin, -1},
      {-1073741825, 0, kMin, 0},
  };
  for (const Case& c : cases) {
    const Block b = Bits(c.lo, c.hi);
    EXPECT_EQ(b.lo, c.blo) << c.lo << ".." << c.hi;
    EXPECT_EQ(b.hi, c.bhi) << c.lo << ".." << c.hi;
  }
}

TEST(ShiftBits, ValueTable) {
  struct Case {
    int32_t v, n, r;
  };
  const Case cases[] = {
      {5, 0, 5},
      {5, 2, 20},
      {-5, 2, -20},
      {1073741824, 1, kMin},
      {kMin, 1, 0},
      {3, 31, kMin},
      {20, -2, 5},
      {7, -3, 0},
      {-5, -1, -3},
      {-7, -1, -4},
      {-8, -3, -1},
      {-1, -31, -1},
      {kMax, -30, 1},
      {0, -5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Shift(c.v, c.n), c.r) << c.v << " " << c.n;
}

// Counts beyond 32 either way give what 32 gives, and the loops stay bounded.
TEST(ShiftBits, CountsAreClamped) {
  const int32_t values[] = {0, 1, -1, 5, -5, kMax, kMin, 0x12345678};
  const int32_t counts[] = {32, 33, 100, kMax, -32, -33, -100, kMin};
  for (int32_t v : values) {
    for (int32_t n : counts) EXPECT_EQ(Shift(v, n), ExactShift(v, n)) << v << " " << n;
  }
  for (int32_t n = -40; n <= 0; ++n) EXPECT_EQ(Shift(-1, n), -1) << n;
  for (int32_t n = -40; n <= 40; ++n) EXPECT_EQ(Shift(0, n), 0) << n;
}

TEST(ShiftBits, EveryCountMatchesTheExactShift) {
  const int32_t values[] = {0, 1, -1, 3, -3, 0x40000000, kMax, kMin, 0x12345678, -0x12345678};
  for (int32_t v : values) {
    for (int32_t n = -34; n <= 34; ++n) EXPECT_EQ(Shift(v, n), ExactShift(v, n)) << v << " " << n;
  }
}

// The rules keep the rule stack balanced (every group pops what it pushed).
TEST(ValueRanges, RuleStackBalanced) {
  const int32_t depth = KivDepth;
  int32_t a = 0, b = 0;
  AddnOflo(1, kMax, 1, 0, &a);
  HighBitOf(kMin, &a);
  RangeBits(-3, 5, &a, &b);
  RangeBits(9, 12, &a, &b);
  ShiftBits(kMin, kMin, &a);
  EXPECT_EQ(KivDepth, depth);
}

// ---------------------------------------------------------------------------------------
// Brute force over random small ranges: every actual result lies in the computed range.

struct Range {
  int32_t lo;
  int32_t hi;
};

class RandomRanges {
 public:
  explicit RandomRanges(uint32_t seed) : gen_(seed) {}

  // A range of at most `width` values around one of a few centres: small values, the
  // edges of 8 and 16 bits, and the 32-bit edges.
  Range Next(int32_t width = 24) {
    static const int64_t centres[] = {0, 0, 5, -5, 100, -100, 255, -256, 32767, -32768,
                                      kMax, kMin, 1 << 30, -(1 << 30)};
    std::uniform_int_distribution<size_t> pickCentre(0, std::size(centres) - 1);
    std::uniform_int_distribution<int64_t> offset(-width, width);
    std::uniform_int_distribution<int64_t> span(0, width);
    int64_t lo = centres[pickCentre(gen_)] + offset(gen_);
    int64_t hi = lo + span(gen_);
    lo = Clamp(lo);
    hi = Clamp(hi);
    return Range{static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
  }

 private:
  static int64_t Clamp(int64_t v) { return v < kMin ? kMin : v > kMax ? kMax : v; }
  std::mt19937 gen_;
};

// a + b and a - b with the bounds that the additive rule passes: lower bounds with the
// lower limit, upper bounds with the upper limit. Where the exact result fits, it lies in
// the range; where a bound's sum overflows, that bound is the limit.
TEST(ValueRangeProperty, SumsAndDifferences) {
  RandomRanges ranges(1);
  for (int trial = 0; trial < 3000; ++trial) {
    const Range x = ranges.Next();
    const Range y = ranges.Next();
    const int32_t lo = Add(1, x.lo, y.lo, kMin);
    const int32_t hi = Add(1, x.hi, y.hi, kMax);
    // for "-": the negated opposite bound (skipped where negation itself overflows)
    const bool canNegate = y.lo != kMin;
    const int32_t dlo = canNegate ? Add(1, x.lo, -y.hi, kMin) : kMin;
    const int32_t dhi = canNegate ? Add(1, x.hi, -y.lo, kMax) : kMax;
    for (int64_t a = x.lo; a <= x.hi; ++a) {
      for (int64_t b = y.lo; b <= y.hi; ++b) {
        const int64_t sum = a + b;
        if (sum >= kMin && sum <= kMax) {
          ASSERT_LE(lo, sum) << a << "+" << b;
          ASSERT_GE(hi, sum) << a << "+" << b;
        } else {
          ASSERT_EQ(sum < kMin ? lo : hi, sum < kMin ? kMin : kMax) << a << "+" << b;
        }
        const int64_t difference = a - b;
        if (canNegate && difference >= kMin && difference <= kMax) {
          ASSERT_LE(dlo, difference) << a << "-" << b;
          ASSERT_GE(dhi, difference) << a << "-" << b;
        }
      }
    }
  }
}

// HighBitOf bounds a value and a product: v lies in [-p, p-1] for p = HighBitOf(v) (read
// as unsigned where the power is 2^31), p is the smallest such power of two, and a product
// lies within the product of the operands' powers.
TEST(ValueRangeProperty, PowersBoundValuesAndProducts) {
  RandomRanges ranges(2);
  for (int trial = 0; trial < 3000; ++trial) {
    const Range x = ranges.Next();
    const Range y = ranges.Next();
    for (int64_t a = x.lo; a <= x.hi; ++a) {
      const int64_t p = static_cast<uint32_t>(High(static_cast<int32_t>(a)));
      ASSERT_LE(-p, a);
      ASSERT_LE(a, p - 1);
      if (p > 1) {
        ASSERT_TRUE(a < -p / 2 || a >= p / 2) << a;  // the smallest such power
      }
      ASSERT_EQ(p & (p - 1), 0) << a;
    }
    const auto power = [](Range r) {
      const int64_t plo = static_cast<uint32_t>(High(r.lo));
      const int64_t phi = static_cast<uint32_t>(High(r.hi));
      return plo > phi ? plo : phi;
    };
    const int64_t bound = power(x) * power(y);
    for (int64_t a = x.lo; a <= x.hi; ++a) {
      for (int64_t b = y.lo; b <= y.hi; ++b) {
        ASSERT_LE(-bound, a * b) << a << "*" << b;
        ASSERT_LE(a * b, bound) << a << "*" << b;
      }
    }
  }
}

// The block of RangeBits holds the range; it is either a run of 2^k values that share all
// bits above the lowest k (aligned) or spans -2^a .. 2^b-1 (both signs); and &, |, ^ of values
// of two blocks lie in the block combined bit by bit.
TEST(ValueRangeProperty, BitBlocksHoldTheRangeAndCombine) {
  RandomRanges ranges(3);
  const auto isSignBlock = [](Block b) { return b.lo < 0 && b.hi >= 0; };
  for (int trial = 0; trial < 1500; ++trial) {
    const Range x = ranges.Next(12);
    const Range y = ranges.Next(12);
    const Block bx = Bits(x.lo, x.hi);
    const Block by = Bits(y.lo, y.hi);
    for (const auto& [r, b] : {std::pair{x, bx}, std::pair{y, by}}) {
      ASSERT_LE(b.lo, r.lo) << r.lo << ".." << r.hi;
      ASSERT_GE(b.hi, r.hi) << r.lo << ".." << r.hi;
      if (isSignBlock(b)) {
        // from a negative power of two up to a positive power of two minus 1
        const uint32_t down = 0u - static_cast<uint32_t>(b.lo);
        const uint32_t up = static_cast<uint32_t>(b.hi) + 1u;
        ASSERT_EQ(down & (down - 1), 0u) << r.lo << ".." << r.hi;
        ASSERT_EQ(up & (up - 1), 0u) << r.lo << ".." << r.hi;
      } else {
        // 2^k values (0: all of them) starting at a multiple of 2^k
        const uint32_t count = static_cast<uint32_t>(b.hi) - static_cast<uint32_t>(b.lo) + 1u;
        ASSERT_EQ(count & (count - 1), 0u) << r.lo << ".." << r.hi;
        if (count != 0) {
          ASSERT_EQ(static_cast<uint32_t>(b.lo) & (count - 1), 0u) << r.lo << ".." << r.hi;
        }
      }
    }
    // Aligned blocks: the free bits are the union of both operands' free bits; the bits
    // above them are the operator applied to the fixed bits. Sign-spanning blocks: values
    // sign-extended from k bits stay so under &, |, ^.
    const auto combined = [&](auto op) -> Block {
      if (!isSignBlock(bx) && !isSignBlock(by)) {
        const uint32_t free = (static_cast<uint32_t>(bx.lo) ^ static_cast<uint32_t>(bx.hi)) |
                              (static_cast<uint32_t>(by.lo) ^ static_cast<uint32_t>(by.hi));
        const uint32_t fixed = op(static_cast<uint32_t>(bx.lo), static_cast<uint32_t>(by.lo)) & ~free;
        return Block{static_cast<int32_t>(fixed), static_cast<int32_t>(fixed | free)};
      }
      const auto spanOf = [](Block b) -> int64_t {
        const int64_t down = b.lo < 0 ? -static_cast<int64_t>(b.lo) : 0;
        const int64_t up = b.hi >= 0 ? static_cast<int64_t>(b.hi) + 1 : 0;
        int64_t p = 1;
        while (p < down || p < up) p *= 2;
        return p;
      };
      const int64_t p = std::max(spanOf(bx), spanOf(by));
      return Block{static_cast<int32_t>(-p), static_cast<int32_t>(p - 1)};
    };
    const Block andBlock = combined([](uint32_t a, uint32_t b) { return a & b; });
    const Block orBlock = combined([](uint32_t a, uint32_t b) { return a | b; });
    const Block xorBlock = combined([](uint32_t a, uint32_t b) { return a ^ b; });
    for (int64_t a = x.lo; a <= x.hi; ++a) {
      for (int64_t b = y.lo; b <= y.hi; ++b) {
        const int32_t va = static_cast<int32_t>(a);
        const int32_t vb = static_cast<int32_t>(b);
        ASSERT_TRUE(andBlock.lo <= (va & vb) && (va & vb) <= andBlock.hi) << a << "&" << b;
        ASSERT_TRUE(orBlock.lo <= (va | vb) && (va | vb) <= orBlock.hi) << a << "|" << b;
        ASSERT_TRUE(xorBlock.lo <= (va ^ vb) && (va ^ vb) <= xorBlock.hi) << a << "^" << b;
      }
    }
  }
}

// Shifting the bounds bounds the shifted values: right shifts always (they are monotonic),
// left shifts where neither bound's shift leaves the 32 bits.
TEST(ValueRangeProperty, ShiftedBoundsHoldShiftedValues) {
  RandomRanges ranges(4);
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> count(-31, 31);
  for (int trial = 0; trial < 5000; ++trial) {
    const Range x = ranges.Next();
    const int32_t n = count(gen);
    const int32_t lo = Shift(x.lo, n);
    const int32_t hi = Shift(x.hi, n);
    const bool exact = n <= 0 || (static_cast<int64_t>(x.lo) * (int64_t{1} << n) == lo &&
                                  static_cast<int64_t>(x.hi) * (int64_t{1} << n) == hi);
    for (int64_t a = x.lo; a <= x.hi; ++a) {
      const int32_t shifted = Shift(static_cast<int32_t>(a), n);
      ASSERT_EQ(shifted, ExactShift(static_cast<int32_t>(a), n)) << a << " " << n;
      if (exact) {
        ASSERT_LE(lo, shifted) << a << " " << n;
        ASSERT_GE(hi, shifted) << a << " " << n;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Trace lines

TEST(ValueRanges, TraceLines) {
  testsupport::ScratchRun run;
  ASSERT_TRUE(run.Start("t.yrn", "void main() {}\r"));
  int32_t a = 0, b = 0;
  testsupport::ConsoleCapture console;  // the trace's progress echo
  ASSERT_TRUE(run.Run([&] {
    TraceNewline();
    TraceLevel = 1;
    AddnOflo(0, 3, 4, 99, &a);
    HighBitOf(-2, &a);
    RangeBits(4, 6, &a, &b);
    TraceLevel = 0;
    TraceNewline();
  }));
  run.Finish();
  std::string trace;
  for (char c : run.Read("KIVdbg.txt")) {
    if (c != '\n') trace += c;
  }
  // The flag as a word; the second alternative after "|"; one "(" ")*" per pass of a loop,
  // the last one failing.
  EXPECT_NE(trace.find("\r+AddnOflo false 3 4 99\r-AddnOflo 99 true\r"
                       "+HighBitOf -2\r+HighBitOf 1\r|()*()*-HighBitOf 2 true\r-HighBitOf 2 true\r"
                       "+RangeBits 4 6\r|+HighBitOf 2\r|()*()*()*-HighBitOf 4 true\r"
                       "-RangeBits 4 7 true\r"),
            std::string::npos)
      << trace;
}

}  // namespace
