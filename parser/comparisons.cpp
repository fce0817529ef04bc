// The comparison level: at most one comparison of two comparable operands, folded when both
// are scalar constants.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kBoolPrimMessages[] = {
    {1, "Left operand of order compare must not be an object"},
    {2, "Expression expected after compare operator"},
    {3, "The expressions being compared must be compatible"},
};
int BoolPrimErr(int32_t err) { return ReportMessage(kBoolPrimMessages, err); }

// Comparison codes of RelOp.
constexpr int32_t kOpEq = 0;
constexpr int32_t kOpNe = 1;
constexpr int32_t kOpLs = 2;
constexpr int32_t kOpGe = 3;
constexpr int32_t kOpGr = 4;
constexpr int32_t kOpLe = 5;

// The truth of l op rl for two constants, as six alternatives in the order of the rule:
// each sets the range (1, 1) or (0, 0).
bool FoldComparison(RuleBase& r, int32_t op, int32_t l, int32_t rl, int32_t* lo, int32_t* hi) {
  auto set = [&](int32_t v) {
    return Do([&] {
      *lo = v;
      *hi = v;
    });
  };
  return r.MarkedChoice(
      [&] { return ((op == kOpEq && l == rl) || (op == kOpNe && l != rl)) && set(1); },
      [&] { return ((op == kOpEq && l != rl) || (op == kOpNe && l == rl)) && set(0); },
      [&] { return ((op == kOpLs && l < rl) || (op == kOpGe && l >= rl)) && set(1); },
      [&] { return ((op == kOpGe && l < rl) || (op == kOpLs && l >= rl)) && set(0); },
      [&] { return ((op == kOpGr && l > rl) || (op == kOpLe && l <= rl)) && set(1); },
      [&] { return ((op == kOpLe && l > rl) || (op == kOpGr && l <= rl)) && set(0); });
}

}  // namespace

// RelOp(out op) = ( "==" op:=0 | "!=" op:=1 ) | ( "<" op:=2 | ">=" op:=3 | ">" op:=4 | "<=" op:=5 )
int RelOp(int32_t* op) {
  Rule r("RelOp");
  auto code = [&](int32_t v) { return Do([&] { *op = v; }); };
  const bool ok = r.MarkedChoice(
      [&] {
        return r.Choice([&] { return Tok("==") && code(kOpEq); },
                        [&] { return Tok("!=") && code(kOpNe); });
      },
      [&] {
        return r.MarkedChoice(
            [&] { return Tok("<") && code(kOpLs); }, [&] { return Tok(">=") && code(kOpGe); },
            [&] { return Tok(">") && code(kOpGr); }, [&] { return Tok("<=") && code(kOpLe); });
      });
  return r.Exit(ok, IntArg(op));
}

// CatExpn(in env; out tree, type, lo, hi) = BitExpn(env; tree, type, lo, hi)
int CatExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("CatExpn", EnvArg(env));
  const bool ok = BitExpn(env, tree, type, lo, hi);
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}

// BoolPrim(in env; out tree, type, lo, hi) =
//   CatExpn(env; tree, type, lo, hi)
//   [ RelOp(op) [ IsObject(type) !1 op is "==" or "!=" ]
//     !2 CatExpn(env; t2, type2, rlo, rhi) !3 Comparable(env, type, type2; common)
//     ( both scalar constants: fold | lo := 0 hi := 1 )
//     From(2, env; type) tree := op{common}(tree, t2) ]
// Two constants fold only where their ranges may decide (exactness.h).
int BoolPrim(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("BoolPrim", BoolPrimErr, EnvArg(env));
  int32_t op = 0;
  int32_t objectName = 0;
  int32_t objectSize = 0;
  Node* classType = nullptr;
  Node* t2 = nullptr;
  Node* type2 = nullptr;
  int32_t rlo = 0;
  int32_t rhi = 0;
  Node* common = nullptr;
  Node* boolType = nullptr;
  int32_t level = 0;
  int32_t newLo = 0;
  int32_t newHi = 0;
  Node* node = nullptr;
  auto compare = [&](int32_t code, int32_t functor) {
    return op == code && Do([&] { node = MakeNode(functor, common, *tree, t2); });
  };
  const bool ok = CatExpn(env, tree, type, lo, hi) && r.Option([&] {
    return RelOp(&op) && r.Option([&] {
      return IsObject(&objectName, &objectSize, &classType, *type) != 0 && r.Arm(1) &&
             (op == kOpEq || op == kOpNe);
    }) && r.Arm(2) &&
           CatExpn(env, &t2, &type2, &rlo, &rhi) && r.Arm(3) &&
           Comparable(env, *type, type2, &common) != 0 &&
           r.MarkedChoice(
               [&] {
                 return IsScalar(*type) != 0 && IsScalar(type2) != 0 && *lo == *hi && rlo == rhi &&
                        RangeDecides(*tree) && RangeDecides(t2) &&
                        FoldComparison(r, op, *lo, rlo, &newLo, &newHi);
               },
               [&] {
                 return Do([&] {
                   newLo = 0;
                   newHi = 1;
                 });
               }) &&
           From(KeyBoolean, env, &boolType, &level) != 0 && Do([&] { *type = boolType; }) &&
           r.MarkedChoice([&] { return compare(kOpEq, kEq); }, [&] { return compare(kOpNe, kNe); },
                          [&] { return compare(kOpLs, kLs); }, [&] { return compare(kOpGr, kGr); },
                          [&] { return compare(kOpGe, kGe); },
                          [&] { return compare(kOpLe, kLe); }) &&
           Do([&] {
             const uint32_t facts =
                 (FactsOf(*tree) & FactsOf(t2)) | ((FactsOf(*tree) | FactsOf(t2)) & FactTyped);
             NoteFacts(node, TruthFacts(facts, newLo, newHi));
             *tree = node;
             *lo = newLo;
             *hi = newHi;
           });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
