// The additive level: "+" and "-" on numeric operands brought to their common type.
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

constexpr Message kMathExpnMessages[] = {
    {1, "Add/subtract operator requires numeric operands"},
    {2, "Numeric expression expected after add/subtract operator"},
};
int MathExpnErr(int32_t err) { return ReportMessage(kMathExpnMessages, err); }

}  // namespace

// AddOp(out code) = "+" code:=1 | "-" code:=0
int AddOp(int32_t* code) {
  Rule r("AddOp");
  const bool ok = r.MarkedChoice([&] { return Tok("+") && Do([&] { *code = 1; }); },
                                 [&] { return Tok("-") && Do([&] { *code = 0; }); });
  return r.Exit(ok, IntArg(code));
}

// The range of lo..hi + lo2..hi2 (op 1) or lo..hi - lo2..hi2 (op 0) into *newLo, *newHi, as
// the rule's rows give it: each bound from AddnOflo (the subtrahend's bounds negated), and the
// type's range tlo..thi for a subtrahend that may be the least int. Where those bounds would
// miss a value that the 32-bit sum may take (an operand range with lo above hi stands for
// every value; a bound whose exact sum leaves 32 bits wraps to the other end of int), the
// range is the type's range.
void SumRange(RuleBase& r, int32_t op, int32_t bothInt, int32_t lo, int32_t hi, int32_t lo2,
              int32_t hi2, int32_t tlo, int32_t thi, int32_t* newLo, int32_t* newHi) {
  if (op > 0) {
    AddnOflo(bothInt, lo, lo2, tlo, newLo);
    AddnOflo(bothInt, hi, hi2, thi, newHi);
  } else {
    r.MarkedChoice(
        [&] {
          return lo2 == INT32_MIN && Do([&] {
                   *newLo = tlo;
                   *newHi = thi;
                 });
        },
        [&] {
          return Do([&] {
            AddnOflo(bothInt, lo, WrapNeg(hi2), tlo, newLo);
            AddnOflo(bothInt, hi, WrapNeg(lo2), thi, newHi);
          });
        });
  }
  const int64_t least = op > 0 ? int64_t{lo} + lo2 : int64_t{lo} - hi2;
  const int64_t greatest = op > 0 ? int64_t{hi} + hi2 : int64_t{hi} - lo2;
  if (lo > hi || lo2 > hi2 || least < INT32_MIN || greatest > INT32_MAX) {
    *newLo = tlo;
    *newHi = thi;
  }
}

// MathExpn(in env; out tree, type, lo, hi) =
//   MathTerm(env; tree, type, lo, hi)
//   { AddOp(op) !1 IsNumeric(env, type; k1) !2 MathTerm(env; t2, type2, lo2, hi2)
//     IsNumeric(env, type2; k2) Comparable(env, type, type2; C)
//     L := Coerce(C, type, tree)  R := Coerce(C, type2, t2)  tlo..thi := GetTypeRange(C)
//     ( op > 0  ad{C}(L, R)  lo + lo2 .. hi + hi2
//     | op = 0  su{C}(L, R)  ( lo2 = min  tlo .. thi | lo - hi2 .. hi - lo2 ) )
//     with each bound AddnOflo's: the type's limit where the sum overflows }
// The range is the type's range where those bounds would miss a value (SumRange); two
// operands made of constants alone give their 32-bit sum or difference, which wraps.
int MathExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("MathExpn", MathExpnErr, EnvArg(env));
  int32_t op = 0;
  int32_t k1 = 0;
  int32_t k2 = 0;
  Node* t2 = nullptr;
  Node* type2 = nullptr;
  int32_t lo2 = 0;
  int32_t hi2 = 0;
  Node* common = nullptr;
  Node* left = nullptr;
  Node* right = nullptr;
  int32_t tlo = 0;
  int32_t thi = 0;
  int32_t flag = 0;
  Node* node = nullptr;
  int32_t newLo = 0;
  int32_t newHi = 0;
  const bool ok = MathTerm(env, tree, type, lo, hi) && r.Repeat([&] {
    return AddOp(&op) && r.Arm(1) && IsNumeric(env, *type, &k1) != 0 && r.Arm(2) &&
           MathTerm(env, &t2, &type2, &lo2, &hi2) && IsNumeric(env, type2, &k2) != 0 &&
           Comparable(env, *type, type2, &common) != 0 && Do([&] {
             Coerce(common, *type, *tree, &left);
             Coerce(common, type2, t2, &right);
             GetTypeRange(&tlo, &thi, common);
             flag = k1 > 0 && k2 > 0 ? 1 : 0;
           }) &&
           r.MarkedChoice(
               [&] {
                 return op > 0 && Do([&] {
                          node = MakeNode(kAd, common, left, right);
                          SumRange(r, op, flag, *lo, *hi, lo2, hi2, tlo, thi, &newLo, &newHi);
                        });
               },
               [&] {
                 return op == 0 && Do([&] {
                          node = MakeNode(kSu, common, left, right);
                          SumRange(r, op, flag, *lo, *hi, lo2, hi2, tlo, thi, &newLo, &newHi);
                        });
               }) &&
           Do([&] {
             const uint32_t leftFacts = FactsOf(*tree);
             const uint32_t rightFacts = FactsOf(t2);
             if (ConstantOperands(leftFacts, *lo, *hi, rightFacts, lo2, hi2)) {
               newLo = op > 0 ? WrapAdd(*lo, lo2) : WrapSub(*lo, lo2);
               newHi = newLo;
             }
             NoteFacts(node, OperatorFacts(leftFacts, rightFacts, newLo, newHi));
             *tree = node;
             *type = common;
             *lo = newLo;
             *hi = newHi;
           });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
