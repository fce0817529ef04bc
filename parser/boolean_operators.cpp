// The "||" and "&&" levels: boolean operands, folded where one side decides the result.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kBoolExpnMessages[] = {
    {1, "OR operator requires boolean type"},
    {2, "Boolean expression expected after ||"},
    {3, "OR operator requires boolean type"},
};
int BoolExpnErr(int32_t err) { return ReportMessage(kBoolExpnMessages, err); }

constexpr Message kBoolTermMessages[] = {
    {1, "AND operator requires boolean type"},
    {2, "Boolean expression expected after &&"},
    {3, "AND operator requires boolean type"},
};
int BoolTermErr(int32_t err) { return ReportMessage(kBoolTermMessages, err); }

using OperandRule = int (*)(Node*, Node**, Node**, int32_t*, int32_t*);

// One of the two levels. `wins` is the operand value that decides the result alone: true
// for "||", false for "&&". On the machine the level is the OR or the AND of the two words:
// beside the other value (false for "||", true for "&&") a side keeps its word where
// `keepsAnyWord` (OR with 0), else only where the word is 0 or 1 (AND with 1).
struct BoolLevel {
  const char* name;
  int (*report)(int32_t);
  Terminal op;
  OperandRule operand;
  int32_t functor;
  int32_t wins;
  bool keepsAnyWord;
};

// The operand's range is the constant v, and that range may decide.
bool Known(Node* t, int32_t lo, int32_t hi, int32_t v) {
  return lo == v && hi == v && RangeDecides(t);
}

// The side t, beside the constant that does not win, is the level's value on the machine: its
// word stays as it is, which for "&&" needs a word of 0 or 1. A boolean that is not typed
// (exactness.h) holds 0 or 1: a constant, a comparison, "!", or && and || over such. A typed
// one (a boolean read back) may hold any word: `b && true` is b AND 1, 0 for a b holding 2.
bool StaysBeside(const BoolLevel& level, Node* t) {
  return level.keepsAnyWord || (FactsOf(t) & FactTyped) == 0;
}

// The tree of an operand of the functor node: where its one value may decide and it is made of
// constants alone, the constant that value is (3 < 40000 would run as 3 < -25536). With a
// dropped constant, KeepOneValue notes no other facts.
Node* Computed(Node* t, int32_t lo, int32_t hi) {
  return FoldsToOneValue(t, lo, hi) ? KeepOneValue(t, lo, FactConstant) : t;
}

// The tree that stands for the side kept, with the range lo..hi.
Node* Keep(Node* kept, int32_t lo, int32_t hi, uint32_t dropped) {
  return lo == hi ? KeepOneValue(kept, lo, dropped) : KeepOperand(kept, dropped);
}

// level(in env; out tree, type, lo, hi) =
//   operand(env; tree, type, lo, hi)
//   { op !1 IsBool(type) !2 operand(env; t2, type2, lo2, hi2) !3 IsBool(type2)
//     ( left is `wins`, or right is not and the left side stays beside it: keep the left side
//     | left is not `wins` and the right side stays beside it, or right is `wins`:
//         tree := t2  lo := lo2  hi := hi2
//     | tree := functor{type}(tree, t2)  lo := 0  hi := 1 ) }
// An operand of the functor node whose one value may decide computes that value (Computed).
// The side kept is made of constants alone only where the side dropped is (exactness.h).
// A kept side of one value is that value where it is made of constants alone (KeepOneValue):
// `k < 1 && 0 >= 100000` is false, computed in 32 bits.
int BoolLevelRule(const BoolLevel& level, Node* env, Node** tree, Node** type, int32_t* lo,
                  int32_t* hi) {
  Rule r(level.name, level.report, EnvArg(env));
  Node* t2 = nullptr;
  Node* type2 = nullptr;
  int32_t lo2 = 0;
  int32_t hi2 = 0;
  const int32_t loses = 1 - level.wins;
  const bool ok = level.operand(env, tree, type, lo, hi) && r.Repeat([&] {
    return Tok(level.op) && r.Arm(1) && IsBool(env, *type) != 0 && r.Arm(2) &&
           level.operand(env, &t2, &type2, &lo2, &hi2) && r.Arm(3) && IsBool(env, type2) != 0 &&
           r.MarkedChoice(
               [&] {
                 return (Known(*tree, *lo, *hi, level.wins) ||
                         (Known(t2, lo2, hi2, loses) && StaysBeside(level, *tree))) &&
                        Do([&] { *tree = Keep(*tree, *lo, *hi, FactsOf(t2)); });
               },
               [&] {
                 return ((Known(*tree, *lo, *hi, loses) && StaysBeside(level, t2)) ||
                         Known(t2, lo2, hi2, level.wins)) &&
                        Do([&] {
                          *tree = Keep(t2, lo2, hi2, FactsOf(*tree));
                          *lo = lo2;
                          *hi = hi2;
                        });
               },
               [&] {
                 return Do([&] {
                   Node* left = Computed(*tree, *lo, *hi);
                   Node* right = Computed(t2, lo2, hi2);
                   Node* node = MakeNode(level.functor, *type, left, right);
                   NoteFacts(node, OperatorFacts(FactsOf(left), FactsOf(right), 0, 1));
                   *tree = node;
                   *lo = 0;
                   *hi = 1;
                 });
               });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}

constexpr BoolLevel kBoolExpn{"BoolExpn", BoolExpnErr, "||", BoolTerm, kOr, 1, true};
constexpr BoolLevel kBoolTerm{"BoolTerm", BoolTermErr, "&&", BoolPrim, kAn, 0, false};

}  // namespace

// BoolExpn: operands joined by "||" (see BoolLevelRule).
int BoolExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  return BoolLevelRule(kBoolExpn, env, tree, type, lo, hi);
}

// BoolTerm: operands joined by "&&" (see BoolLevelRule).
int BoolTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  return BoolLevelRule(kBoolTerm, env, tree, type, lo, hi);
}
