// The multiplicative level: "*", "/" and "%" on numeric operands, folding a factor or divisor
// of 0, 1 or -1 and refusing a constant zero divisor.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/operator_ranges.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kMathTermMessages[] = {
    {1, "Add/subtract operator requires numeric operands"},
    {2, "Numeric expression expected after add/subtract operator"},
    {3, "Divide by zero"},
    {4, "Divide by zero"},
};
int MathTermErr(int32_t err) { return ReportMessage(kMathTermMessages, err); }

// The operand is the constant v and its range may decide.
bool Known(RangeOperand x, int32_t v) { return x.decides && x.lo == v && x.hi == v; }
bool IsZero(RangeOperand x) { return x.lo == 0 && x.hi == 0; }

// A range with lo above hi (a negation that wrapped) stands for every value.
RangeOperand Unwrapped(RangeOperand x) {
  if (x.lo > x.hi) {
    x.lo = INT32_MIN;
    x.hi = INT32_MAX;
  }
  return x;
}

// The least and greatest of four exact corner values; the type's range when one of them
// lies outside int.
void CornerRange(const int64_t (&corners)[4], int32_t tlo, int32_t thi, int32_t* lo, int32_t* hi) {
  const auto [least, greatest] = std::minmax_element(corners, corners + 4);
  if (*least < INT32_MIN || *greatest > INT32_MAX) {
    *lo = tlo;
    *hi = thi;
    return;
  }
  *lo = static_cast<int32_t>(*least);
  *hi = static_cast<int32_t>(*greatest);
}

bool SetRange(int32_t* lo, int32_t* hi, int32_t newLo, int32_t newHi) {
  *lo = newLo;
  *hi = newHi;
  return true;
}

}  // namespace

uint32_t PowerBound(int32_t lo, int32_t hi) {
  int32_t p1 = 0;
  int32_t p2 = 0;
  HighBitOf(lo, &p1);
  HighBitOf(hi, &p2);
  // HighBitOf gives 0x80000000 for magnitudes from 2^30 up: the greatest power, not the least.
  return std::max(static_cast<uint32_t>(p1), static_cast<uint32_t>(p2));
}

// The rows of "*", the first that holds: no numeric kind: the type's range; a factor 0, 1
// or -1 that may decide: that operand, the other, or its negation; powers of two whose
// product needs 32 bits or more: the type's range; otherwise the exact corner products.
void ProductRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, uint32_t m1,
                 uint32_t m2, int32_t tlo, int32_t thi, ResultTree* tree, int32_t* lo,
                 int32_t* hi) {
  auto take = [&](ResultTree which, int32_t newLo, int32_t newHi) {
    *tree = which;
    return SetRange(lo, hi, newLo, newHi);
  };
  r.MarkedChoice(
      [&] { return !numeric && take(ResultTree::Node, tlo, thi); },
      [&] { return Known(a, 0) && take(ResultTree::Left, a.lo, a.hi); },
      [&] { return Known(b, 0) && take(ResultTree::Right, 0, 0); },
      [&] { return Known(a, 1) && take(ResultTree::Right, b.lo, b.hi); },
      [&] { return Known(b, 1) && take(ResultTree::Left, a.lo, a.hi); },
      [&] { return Known(a, -1) && take(ResultTree::NegRight, WrapNeg(b.hi), WrapNeg(b.lo)); },
      [&] { return Known(b, -1) && take(ResultTree::NegLeft, WrapNeg(a.hi), WrapNeg(a.lo)); },
      [&] { return m1 * m2 == 0 && take(ResultTree::Node, tlo, thi); },
      [&] {
        *tree = ResultTree::Node;
        const RangeOperand x = Unwrapped(a);
        const RangeOperand y = Unwrapped(b);
        const int64_t corners[4] = {int64_t{x.lo} * y.lo, int64_t{x.hi} * y.hi,
                                    int64_t{x.lo} * y.hi, int64_t{x.hi} * y.lo};
        CornerRange(corners, tlo, thi, lo, hi);
        return true;
      });
}

// The rows of "/", the first that holds: no numeric kind: the type's range; a divisor (0, 0):
// "Divide by zero" where its range may decide, else the type's range (the machine's divisor
// need not be 0); a divisor 1 or -1 that may decide: the dividend or its negation; a
// divisor range that holds 0: the type's range; otherwise the exact corner quotients.
bool QuotientRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, int32_t tlo,
                  int32_t thi, ResultTree* tree, int32_t* lo, int32_t* hi) {
  auto take = [&](ResultTree which, int32_t newLo, int32_t newHi) {
    *tree = which;
    return SetRange(lo, hi, newLo, newHi);
  };
  return r.MarkedChoice(
      [&] { return !numeric && take(ResultTree::Node, tlo, thi); },
      [&] {
        return IsZero(b) && (b.decides ? r.Arm(4) && false : take(ResultTree::Node, tlo, thi));
      },
      [&] { return Known(b, 1) && take(ResultTree::Left, a.lo, a.hi); },
      [&] { return Known(b, -1) && take(ResultTree::NegLeft, WrapNeg(a.hi), WrapNeg(a.lo)); },
      [&] { return ((b.lo < 1 && b.hi > -1) || b.lo > b.hi) && take(ResultTree::Node, tlo, thi); },
      [&] {
        *tree = ResultTree::Node;
        const RangeOperand x = Unwrapped(a);
        // Truncating quotients; -2147483648 / -1 lies outside int and gives the type's range.
        const int64_t corners[4] = {int64_t{x.lo} / b.lo, int64_t{x.hi} / b.hi,
                                    int64_t{x.lo} / b.hi, int64_t{x.hi} / b.lo};
        CornerRange(corners, tlo, thi, lo, hi);
        return true;
      });
}

// The rows of "%", the first that holds: no numeric kind: the type's range; a divisor (0, 0):
// "Divide by zero" where its range may decide, else the type's range; a divisor (1, 1): 0;
// two constants: their remainder (-2147483648 % -1 is 0); otherwise bounds from the
// divisor's magnitude, with the dividend's signs.
bool RemainderRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, int32_t tlo,
                   int32_t thi, int32_t* lo, int32_t* hi) {
  return r.MarkedChoice(
      [&] { return !numeric && SetRange(lo, hi, tlo, thi); },
      [&] {
        return IsZero(b) && (b.decides ? r.Arm(3) && false : SetRange(lo, hi, tlo, thi));
      },
      [&] { return b.lo == 1 && b.hi == 1 && SetRange(lo, hi, 0, 0); },
      [&] {
        return b.lo == b.hi && a.lo == a.hi &&
               SetRange(lo, hi, static_cast<int32_t>(int64_t{a.lo} % b.lo),
                        static_cast<int32_t>(int64_t{a.hi} % b.hi));
      },
      [&] {
        const RangeOperand x = Unwrapped(a);
        const RangeOperand y = Unwrapped(b);
        return r.MarkedChoice(
                   [&] {
                     return x.hi > 0 &&
                            Do([&] { *hi = std::max(WrapSub(y.hi, 1), WrapSub(-1, y.lo)); });
                   },
                   [&] { return Do([&] { *hi = 0; }); }) &&
               r.MarkedChoice(
                   [&] {
                     return x.lo < 0 &&
                            Do([&] { *lo = std::min(WrapAdd(y.lo, 1), WrapSub(1, y.hi)); });
                   },
                   [&] { return Do([&] { *lo = 0; }); });
      });
}

// MulOp(out op) = "%" op:=-1 | "*" op:=0 | "/" op:=1
int MulOp(int32_t* op) {
  Rule r("MulOp");
  const bool ok = r.MarkedChoice([&] { return Tok("%") && Do([&] { *op = -1; }); },
                                 [&] { return Tok("*") && Do([&] { *op = 0; }); },
                                 [&] { return Tok("/") && Do([&] { *op = 1; }); });
  return r.Exit(ok, IntArg(op));
}

// MathTerm(in env; out tree, type, lo, hi) =
//   Primary(env; tree, type, lo, hi)
//   { MulOp(op) !1 IsNumeric(env, type; k1) !2 Primary(env; t2, type2, lo2, hi2)
//     IsNumeric(env, type2; k2) Comparable(env, type, type2; C)
//     l := Coerce(C, type, tree)  r := Coerce(C, type2, t2)  tlo..thi := GetTypeRange(C)
//     m1, m2 := the power bounds of both operands
//     ( op = 0  tree := mp{C}(l, r) rows of "*"
//     | op < 0  tree := md{C}(l, r) rows of "%"
//     | op > 0  tree := dv{C}(l, r) rows of "/" ) }
// The type stays the first operand's. Two factors made of constants alone give their 32-bit
// product, which wraps, where the rows would give the type's range (40000 * 40000); their
// quotient and remainder the rows give.
int MathTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("MathTerm", MathTermErr, EnvArg(env));
  int32_t op = 0;
  int32_t k1 = 0;
  int32_t k2 = 0;
  RangeOperand a{};
  RangeOperand b{};
  Node* t2 = nullptr;
  Node* type2 = nullptr;
  Node* common = nullptr;
  Node* left = nullptr;
  Node* right = nullptr;
  int32_t tlo = 0;
  int32_t thi = 0;
  uint32_t m1 = 0;
  uint32_t m2 = 0;
  uint32_t leftFacts = 0;
  uint32_t rightFacts = 0;
  ResultTree which = ResultTree::Node;
  // The operator node, or the operand tree (or its negation) that the rows chose instead,
  // which holds a variable where the dropped operand does (exactness.h).
  auto result = [&](int32_t functor) {
    return Do([&] { *tree = MakeNode(functor, common, left, right); });
  };
  auto choose = [&](Node* node) {
    return Do([&] {
      switch (which) {
        case ResultTree::Node:
          NoteFacts(node, OperatorFacts(leftFacts, rightFacts, *lo, *hi));
          break;
        // A factor 0 of "*" decides by its own range (KeepOneValue).
        case ResultTree::Left:
          node = op == 0 && Known(a, 0) ? KeepOneValue(left, 0, rightFacts)
                                        : KeepOperand(left, rightFacts);
          break;
        case ResultTree::Right:
          node = op == 0 && Known(b, 0) ? KeepOneValue(right, 0, leftFacts)
                                        : KeepOperand(right, leftFacts);
          break;
        case ResultTree::NegRight:
        case ResultTree::NegLeft: {
          const bool negLeft = which == ResultTree::NegLeft;
          node = MakeNode(kNg, common, negLeft ? left : right);
          const uint32_t kept = negLeft ? KeptFacts(leftFacts, rightFacts)
                                        : KeptFacts(rightFacts, leftFacts);
          NoteFacts(node, OperatorFacts(kept, *lo, *hi));
          break;
        }
      }
      *tree = node;
    });
  };
  const bool ok = Primary(env, tree, type, lo, hi) && r.Repeat([&] {
    return Do([&] {
             a = {*lo, *hi, RangeDecides(*tree)};
           }) &&
           MulOp(&op) && r.Arm(1) && IsNumeric(env, *type, &k1) != 0 && r.Arm(2) &&
           Primary(env, &t2, &type2, &b.lo, &b.hi) && IsNumeric(env, type2, &k2) != 0 &&
           Comparable(env, *type, type2, &common) != 0 && Do([&] {
             b.decides = RangeDecides(t2);
             leftFacts = FactsOf(*tree);
             rightFacts = FactsOf(t2);
             Coerce(common, *type, *tree, &left);
             Coerce(common, type2, t2, &right);
             GetTypeRange(&tlo, &thi, common);
             m1 = PowerBound(a.lo, a.hi);
             m2 = PowerBound(b.lo, b.hi);
           }) &&
           r.MarkedChoice(
               [&] {
                 return op == 0 && result(kMp) && Do([&] {
                          ProductRows(r, k1 >= 1 && k2 >= 1, a, b, m1, m2, tlo, thi, &which, lo,
                                      hi);
                          if (ConstantOperands(leftFacts, a.lo, a.hi, rightFacts, b.lo, b.hi)) {
                            *lo = WrapMul(a.lo, b.lo);
                            *hi = *lo;
                          }
                        }) &&
                        choose(*tree);
               },
               [&] {
                 return op < 0 && result(kMd) &&
                        RemainderRows(r, k1 >= 1 && k2 >= 1, a, b, tlo, thi, lo, hi) && Do([&] {
                          // The machine's 16-bit division may fail on -32768 % -1.
                          const bool overflows =
                              a.lo <= -32768 && -32768 <= a.hi && b.lo <= -1 && -1 <= b.hi;
                          uint32_t facts = OperatorFacts(leftFacts, rightFacts, *lo, *hi);
                          if (overflows) facts &= ~uint32_t{FactExact};
                          NoteFacts(*tree, facts);
                        });
               },
               [&] {
                 return op > 0 && result(kDv) &&
                        QuotientRows(r, k1 >= 1 && k2 >= 1, a, b, tlo, thi, &which, lo, hi) &&
                        choose(*tree);
               });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
