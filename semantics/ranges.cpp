// Value-range arithmetic at the 32-bit edges: the sums of range bounds, the power of two
// above a value, the bit block around a range, and constant shifts. Every step is defined
// 32-bit arithmetic: sums are checked before they are made, doublings and negations wrap
// through the helpers of wrapint.h, and no loop runs more than 32 passes.
#include <cstdint>
#include <limits>

#include "rules/frame.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A shift by 32 bits or more gives what a shift by 32 gives (0 to the left; 0 or -1 to
// the right), so counts are clamped to -32..32 and the loops stay bounded.
constexpr int32_t kShiftLimit = 32;

}  // namespace

// AddnOflo(in bothInt, a, b, limit; out sum) =
//   bothInt = 0 sum:=limit
//   | (a, b of opposite signs or either 0) sum:=a+b
//   | a > 0 a+b <= MAX sum:=a+b | a < 0 a+b >= MIN sum:=a+b
//   | sum:=limit
int AddnOflo(int32_t bothInt, int32_t a, int32_t b, int32_t limit, int32_t* sum) {
  Rule r("AddnOflo", BoolArg(bothInt), IntArg(a), IntArg(b), IntArg(limit));
  const bool ok = r.Choice([&] { return bothInt == 0 && Do([&] { *sum = limit; }); },
                           [&] {
                             return ((a < 0) != (b < 0) || a == 0 || b == 0) &&
                                    Do([&] { *sum = WrapAdd(a, b); });
                           },
                           // b > 0 here, so kMax - b cannot overflow.
                           [&] { return a > 0 && a <= kMax - b && Do([&] { *sum = a + b; }); },
                           // b < 0 here, so kMin - b cannot overflow.
                           [&] { return a < 0 && a >= kMin - b && Do([&] { *sum = a + b; }); },
                           [&] { return Do([&] { *sum = limit; }); });
  return r.Exit(ok, IntArg(sum));
}

// HighBitOf(in v; out p) =
//   v < 0 HighBitOf(-1-v, p)
//   | p:=1 { p > 0 p-1 < v p:=p+p }        (the doubling wraps: 2^30 doubles to MIN)
int HighBitOf(int32_t v, int32_t* p) {
  Rule r("HighBitOf", IntArg(v));
  const bool ok = r.Choice([&] { return v < 0 && HighBitOf(-1 - v, p); },
                           [&] {
                             return Do([&] { *p = 1; }) && r.Repeat([&] {
                                      return *p > 0 && *p - 1 < v &&
                                             Do([&] { *p = WrapAdd(*p, *p); });
                                    });
                           });
  return r.Exit(ok, IntArg(p));
}

// RangeBits(in lo, hi; out blo, bhi) =
//   lo < 0 hi >= 0 HighBitOf(-1-lo, q1) HighBitOf(hi, q2) blo:=-q1 bhi:=q2-1
//   | x:=~lo & hi HighBitOf(x, q) blo:=-q & lo bhi:=~(-q & ~hi)
//   (negations and the subtraction wrap: a power MIN gives the full range)
int RangeBits(int32_t lo, int32_t hi, int32_t* blo, int32_t* bhi) {
  Rule r("RangeBits", IntArg(lo), IntArg(hi));
  int32_t below = 0;
  int32_t above = 0;
  const bool ok = r.Choice(
      [&] {
        return lo < 0 && hi >= 0 && HighBitOf(-1 - lo, &below) && HighBitOf(hi, &above) &&
               Do([&] {
                 *blo = WrapNeg(below);
                 *bhi = WrapSub(above, 1);
               });
      },
      [&] {
        return HighBitOf(~lo & hi, &above) && Do([&] {
                 const int32_t highMask = WrapNeg(above);
                 *blo = highMask & lo;
                 *bhi = ~(highMask & ~hi);
               });
      });
  return r.Exit(ok, IntArg(blo), IntArg(bhi));
}

// ShiftBits(in v, n; out r) =
//   r:=v { n > 0 r:=r+r n:=n-1 } { n < 0 r != 0 r:=r>>1 n:=n+1 }
//   (n clamped to -32..32 first; the doubling wraps, the halving rounds down)
int ShiftBits(int32_t v, int32_t n, int32_t* r) {
  Rule rule("ShiftBits", IntArg(v), IntArg(n));
  int32_t count = n > kShiftLimit ? kShiftLimit : n < -kShiftLimit ? -kShiftLimit : n;
  const bool ok = Do([&] { *r = v; }) && rule.Repeat([&] {
    return count > 0 && Do([&] {
             *r = WrapAdd(*r, *r);
             --count;
           });
  }) && rule.Repeat([&] {
    return count < 0 && *r != 0 && Do([&] {
             *r >>= 1;
             ++count;
           });
  });
  return rule.Exit(ok, IntArg(r));
}
