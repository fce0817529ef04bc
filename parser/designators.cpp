// Designators and calls: what a name is used as, by the shape of the entry it denotes.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/wrapint.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kLeftOrCallMessages[] = {
    {1, "Argument list expected"},
    {2, "Badly formed argument or missing ')'"},
};
int LeftOrCallErr(int32_t err) { return ReportMessage(kLeftOrCallMessages, err); }

}  // namespace

// LeftOrCall(in q, env, code, qLoc; out loc, tree, type, isCall, lo, hi) =
//     q is empty  QualIdent(0, env; name, entry, access, spare, mods)
//     LeftOrCall(entry, env, code, access; loc, tree, type, isCall, lo, hi)
//   | q is a built-in function  isCall := 1 loc := -  MagiCall(q, env, code; tree, type, lo, hi)
//   | q is a user method  type := its result type  loc := -
//     !1 "(" Argments(env, formals, -, 0; carry, args) !2 ")" IsPointer(type; size, isRef)
//     Unbounded(ulo, uhi) ( isRef = 1  lo := -uhi hi := uhi | GetTypeRange(lo, hi; type) )
//     tree := fc{procedure}(code, args, nt{name}(), nn{size}())  isCall := 1
//   | q is df(.., type, cn{v})  loc := child 4 of q  lo := hi := v  isCall := 0  tree := q
//   | q is present  loc := qLoc  GetItsType(memberEnv, type, lo, hi; q)
//     { Selector(env, memberEnv, desig, type, loc; loc, desig, type, memberEnv, lo, hi) }
//     isCall := 0  tree := desig
// A call that returns a reference gets the range (-2147483647, 2147483647): its sum 0 marks
// a reference that is already counted.
int LeftOrCall(Node* q, Node* env, Node* code, Node* qLoc, Node** loc, Node** tree, Node** type,
               int32_t* isCall, int32_t* lo, int32_t* hi) {
  Rule r("LeftOrCall", LeftOrCallErr, TreeArg(q), EnvArg(env), TreeArg(code), TreeArg(qLoc));
  int32_t name = 0;
  Node* entry = nullptr;
  Node* access = nullptr;
  Node* spare = nullptr;
  int32_t mods = 0;
  int32_t carry = 0;
  Node* args = nullptr;
  int32_t size = 0;
  int32_t isRef = 0;
  int32_t ulo = 0;
  int32_t uhi = 0;
  Node* memberEnv = nullptr;
  Node* desig = nullptr;
  const bool ok = r.Choice(
      [&] {
        return q == nullptr && QualIdent(0, env, &name, &entry, &access, &spare, &mods) != 0 &&
               LeftOrCall(entry, env, code, access, loc, tree, type, isCall, lo, hi) != 0;
      },
      [&] {
        return IsNode(q, kFn) && IsNode(Slot(q, 2), kFn) && Do([&] {
                 *isCall = 1;
                 *loc = nullptr;
               }) &&
               MagiCall(q, env, code, tree, type, lo, hi) != 0;
      },
      [&] {
        return IsNode(q, kFn) && IsNode(Slot(q, 2), kXf) && IsNode(Slot(q, 4), kFn) && Do([&] {
                 *type = Slot(Slot(q, 2), 1);
                 *loc = nullptr;
               }) &&
               r.Arm(1) && Tok("(") &&
               Argments(env, Slot(Slot(q, 2), 2), nullptr, 0, &carry, &args) != 0 && r.Arm(2) &&
               Tok(")") && IsPointer(*type, &size, &isRef) != 0 && Unbounded(&ulo, &uhi) != 0 &&
               r.MarkedChoice(
                   [&] {
                     return isRef == 1 && Do([&] {
                              *lo = WrapNeg(uhi);
                              *hi = uhi;
                            });
                   },
                   [&] { return GetTypeRange(lo, hi, *type) != 0; }) &&
               Do([&] {
                 Node* callName = MakeNode(kNt, Slot(q, 0));
                 Node* resultSize = MakeNode(kNn, MakeIntLeaf(size));
                 *tree = MakeNode(kFc, Slot(Slot(q, 4), 0), code, args, callName, resultSize);
                 *isCall = 1;
               });
      },
      [&] {
        return IsNode(q, kDf) && IsNode(Slot(q, 3), kCn) && Do([&] {
                 *type = Slot(q, 2);
                 *loc = Slot(q, 4);
                 LeafVal(Slot(q, 3), lo);
                 *hi = *lo;
                 *isCall = 0;
                 *tree = q;
               });
      },
      [&] {
        return q != nullptr && Do([&] {
                 *loc = qLoc;
                 desig = q;
               }) &&
               GetItsType(&memberEnv, type, lo, hi, q) != 0 && r.Repeat([&] {
                 return Selector(env, memberEnv, desig, *type, *loc, loc, &desig, type, &memberEnv,
                                 lo, hi) != 0;
               }) &&
               Do([&] {
                 *isCall = 0;
                 *tree = desig;
               });
      });
  return r.Exit(ok, TreeArg(loc), TreeArg(tree), TreeArg(type), BoolArg(isCall), IntArg(lo),
                IntArg(hi));
}
