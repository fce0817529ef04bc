// The shift level: "<<", ">>>" and ">>" on int operands, with the ranges of shifted values.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/operator_ranges.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kBitPrimMessages[] = {
    {1, "Shift operator requires integer operands"},
    {2, "Integer expression expected after shift operator"},
};
int BitPrimErr(int32_t err) { return ReportMessage(kBitPrimMessages, err); }

constexpr int32_t kShiftLeft = -1;
constexpr int32_t kShiftUnsigned = 0;

// The smallest range that holds lo..hi shifted by every count within lo2..hi2, the count
// read modulo 32 (a range with lo above hi stands for every value).
void ShiftHull(int32_t op, int32_t lo, int32_t hi, int32_t lo2, int32_t hi2, int32_t* hullLo,
               int32_t* hullHi) {
  if (lo > hi) {
    lo = INT32_MIN;
    hi = INT32_MAX;
  }
  bool counts[32] = {};
  if (lo2 > hi2 || static_cast<int64_t>(hi2) - lo2 >= 31) {
    std::fill(counts, counts + 32, true);
  } else {
    for (int64_t c = lo2; c <= hi2; ++c) counts[c & 31] = true;
  }
  int64_t low = INT64_MAX;
  int64_t high = INT64_MIN;
  auto take = [&](int64_t a, int64_t b) {
    low = std::min(low, a);
    high = std::max(high, b);
  };
  for (int k = 0; k < 32; ++k) {
    if (!counts[k]) continue;
    if (op == kShiftLeft) {
      // Doubling keeps the order while nothing is shifted out; otherwise any value may come.
      const int64_t a = static_cast<int64_t>(lo) * (int64_t{1} << k);
      const int64_t b = static_cast<int64_t>(hi) * (int64_t{1} << k);
      if (a < INT32_MIN || b > INT32_MAX) {
        take(INT32_MIN, INT32_MAX);
      } else {
        take(a, b);
      }
    } else if (op == kShiftUnsigned && k > 0) {
      // The negative values become the high end, each sign keeping its order.
      if (lo < 0) {
        take(static_cast<uint32_t>(lo) >> k, static_cast<uint32_t>(std::min(hi, -1)) >> k);
      }
      if (hi >= 0)
        take(static_cast<uint32_t>(std::max(lo, 0)) >> k, static_cast<uint32_t>(hi) >> k);
    } else {
      take(lo >> k, hi >> k);
    }
  }
  *hullLo = static_cast<int32_t>(low);
  *hullHi = static_cast<int32_t>(high);
}

// v shifted by the count c read modulo 32, in 32 bits: "<<" drops the bits above bit 31,
// ">>" copies the sign bit, ">>>" enters zeros.
int32_t ShiftValue(int32_t op, int32_t v, int32_t c) {
  const int k = c & 31;
  if (op == kShiftLeft) return static_cast<int32_t>(static_cast<uint32_t>(v) << k);
  if (op == kShiftUnsigned) return static_cast<int32_t>(static_cast<uint32_t>(v) >> k);
  return v >> k;
}

}  // namespace

// The range rule of one shift: the bounds from the powers of two above lo and hi and from
// the count's bit block (m the smallest, M the largest count, each 0..31), upper bound
// first; then, where those bounds miss a value that the shift gives (a count range that
// crosses 0 or wraps, a count of 0 among others), the hull of the values.
void ShiftRange(RuleBase& r, int32_t op, int32_t* lo, int32_t* hi, int32_t lo2, int32_t hi2) {
  const int32_t oldLo = *lo;
  const int32_t oldHi = *hi;
  int32_t powerLo = 0;
  int32_t powerHi = 0;
  int32_t b = 0;
  int32_t B = 0;
  HighBitOf(oldLo, &powerLo);
  HighBitOf(oldHi, &powerHi);
  RangeBits(lo2, hi2, &b, &B);
  const int32_t m = b & 0x1F;
  const int32_t M = B & 0x1F;
  int32_t shiftedLo = 0;
  int32_t shiftedHi = 0;
  int32_t umin = 0;
  int32_t umax = 0;
  ShiftBits(powerLo, M, &shiftedLo);
  ShiftBits(powerHi, M, &shiftedHi);
  Unbounded(&umin, &umax);
  int32_t newHi = 0;
  int32_t newLo = 0;
  auto setHi = [&](int32_t v, int32_t n) { return Do([&] { ShiftBits(v, n, &newHi); }); };
  auto setLo = [&](int32_t v, int32_t n) { return Do([&] { ShiftBits(v, n, &newLo); }); };
  r.MarkedChoice([&] { return M == 0 && Do([&] { newHi = oldHi; }); },
                 [&] { return op < 0 && oldHi >= 0 && oldHi < shiftedHi && setHi(oldHi, M); },
                 [&] { return op < 0 && oldHi < 0 && shiftedHi < oldHi && setHi(oldHi, m); },
                 [&] { return op == 0 && oldLo < 0 && setHi(umax, -std::max(m - 1, 0)); },
                 [&] { return op >= 0 && oldHi >= 0 && setHi(oldHi, -m); },
                 [&] { return op > 0 && oldHi < 0 && setHi(oldHi, -M); },
                 [&] { return Do([&] { newHi = umax; }); });
  r.MarkedChoice([&] { return M == 0 && Do([&] { newLo = oldLo; }); },
                 [&] { return op < 0 && oldLo < 0 && shiftedLo < oldLo && setLo(oldLo, M); },
                 [&] { return op < 0 && oldLo >= 0 && oldLo < shiftedLo && setLo(oldLo, m); },
                 [&] {
                   // lo shifted right by one place with a zero entering at the top, then by M - 1.
                   return op == 0 && oldHi < 0 &&
                          setLo(WrapSub(WrapAdd(oldLo, 1) / 2, 1) & umax, 1 - M);
                 },
                 [&] { return op == 0 && oldLo < 0 && oldHi >= 0 && Do([&] { newLo = 0; }); },
                 [&] { return op >= 0 && oldLo >= 0 && setLo(oldLo, -M); },
                 [&] { return op > 0 && oldLo < 0 && setLo(oldLo, -m); },
                 [&] { return Do([&] { newLo = umin; }); });
  int32_t hullLo = 0;
  int32_t hullHi = 0;
  ShiftHull(op, oldLo, oldHi, lo2, hi2, &hullLo, &hullHi);
  if (newLo > newHi || newLo > hullLo || newHi < hullHi) {
    newLo = hullLo;
    newHi = hullHi;
  }
  *lo = newLo;
  *hi = newHi;
}

// ShiftOp(out code) = "<<" code:=-1 | ">>>" code:=0 | ">>" code:=1
int ShiftOp(int32_t* code) {
  Rule r("ShiftOp");
  const bool ok = r.MarkedChoice([&] { return Tok("<<") && Do([&] { *code = -1; }); },
                                 [&] { return Tok(">>>") && Do([&] { *code = 0; }); },
                                 [&] { return Tok(">>") && Do([&] { *code = 1; }); });
  return r.Exit(ok, IntArg(code));
}

// BitPrim(in env; out tree, type, lo, hi) =
//   MathExpn(env; tree, type, lo, hi)
//   { ShiftOp(op) !1 From(1, env; int) type = int
//     !2 MathExpn(env; count, countType, lo2, hi2) countType = type
//     [ op >= 0  count := ng(count) ]  tree := sh{type}(tree, count)  range of the shift }
// Exact (exactness.h) when value and count are, the count lies within 0..15, the result
// within 16 bits, and a right-shifted value within 0..32767. A value and a count made of
// constants alone give their 32-bit shift where the rows would lose it (1 << 30, -4 >>> 1).
int BitPrim(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("BitPrim", BitPrimErr, EnvArg(env));
  int32_t op = 0;
  Node* intType = nullptr;
  int32_t level = 0;
  Node* count = nullptr;
  Node* countType = nullptr;
  int32_t lo2 = 0;
  int32_t hi2 = 0;
  Node* shiftCount = nullptr;
  const bool ok = MathExpn(env, tree, type, lo, hi) && r.Repeat([&] {
    return ShiftOp(&op) && r.Arm(1) && Do([&] {
             level = 0;
             From(KeyInt, env, &intType, &level);
           }) &&
           TreeEq(*type, intType) != 0 && r.Arm(2) &&
           MathExpn(env, &count, &countType, &lo2, &hi2) && TreeEq(*type, countType) != 0 &&
           Do([&] { shiftCount = count; }) && r.Option([&] {
             return op >= 0 && Do([&] { shiftCount = MakeNode(kNg, nullptr, count); });
           }) &&
           Do([&] {
             const uint32_t valueFacts = FactsOf(*tree);
             const uint32_t countFacts = FactsOf(count);
             const bool valueFits = op == kShiftLeft || (*lo >= 0 && *lo <= *hi);
             const bool constants = ConstantOperands(valueFacts, *lo, *hi, countFacts, lo2, hi2);
             const int32_t value = ShiftValue(op, *lo, lo2);
             Node* node = MakeNode(kSh, *type, *tree, shiftCount);
             ShiftRange(r, op, lo, hi, lo2, hi2);
             if (constants) {
               *lo = value;
               *hi = value;
             }
             uint32_t facts = OperatorFacts(valueFacts, countFacts, *lo, *hi);
             if (!valueFits || lo2 < 0 || hi2 > 15 || lo2 > hi2) facts &= ~uint32_t{FactExact};
             NoteFacts(node, facts);
             *tree = node;
           });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
