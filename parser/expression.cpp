// The root of the expression grammar: a whole expression (folded into a constant when its
// value is known), a parenthesised expression, and a constant expression.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kParExpnMessages[] = {
    {1, "Unmatched left parenthesis, or bad expression"},
};
int ParExpnErr(int32_t err) { return ReportMessage(kParExpnMessages, err); }

constexpr Message kConstExpnMessages[] = {
    {1, "Constant value expected here"},
};
int ConstExpnErr(int32_t err) { return ReportMessage(kConstExpnMessages, err); }

}  // namespace

// Expression(in env; out tree, type, lo, hi) =
//   BoolExpn(env; t, type, lo, hi)
//   ( t is cn  tree := t  |  lo = hi  tree := cn{lo}()  |  tree := t )
// A range of one value folds only where it may decide (exactness.h): for an exact tree or
// one made of constants alone; a call in the tree goes with it (f() & 0 is 0 and does not
// call f). The folded constant counts as made of constants alone only when the tree was: one
// folded from a tree that holds a variable is exact, so that an enclosing expression (around
// parentheses) still folds by the 16-bit rule.
int Expression(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("Expression", EnvArg(env));
  Node* t = nullptr;
  const bool ok = BoolExpn(env, &t, type, lo, hi) &&
                  r.MarkedChoice([&] { return IsNode(t, kCn) && Do([&] { *tree = t; }); },
                                 [&] {
                                   return FoldsToOneValue(t, *lo, *hi) && Do([&] {
                                            *tree = MakeNode(kCn, MakeIntLeaf(*lo));
                                            NoteFolded(*tree, t);
                                          });
                                 },
                                 [&] { return Do([&] { *tree = t; }); });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}

// ParExpn(in env; out tree, type, lo, hi) = "(" Expression(env; tree, type, lo, hi) !1 ")"
int ParExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("ParExpn", ParExpnErr, EnvArg(env));
  const bool ok = Tok("(") && Expression(env, tree, type, lo, hi) && r.Arm(1) && Tok(")");
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}

// ConstExpn(in env; out tree, type, value) =
//   Expression(env; tree, type, lo, hi) !1 IsScalar(type) lo = hi tree is cn value := hi
// The tree must have been folded: a range of one value that may not decide (an inexact
// expression) is no constant, nor is a constant kept for an inexact expression that holds
// a variable (40000 * ((x & 0) + 1)).
int ConstExpn(Node* env, Node** tree, Node** type, int32_t* value) {
  Rule r("ConstExpn", ConstExpnErr, EnvArg(env));
  int32_t lo = 0;
  int32_t hi = 0;
  const bool ok = Expression(env, tree, type, &lo, &hi) && r.Arm(1) && IsScalar(*type) != 0 &&
                  lo == hi && IsNode(*tree, kCn) && RangeDecides(*tree) &&
                  Do([&] { *value = hi; });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(value));
}
