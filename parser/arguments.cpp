// The arguments of a user method's call, matched one by one against its formal parameters.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kArgmentsMessages[] = {
    {1, "Argument expression expected here"},
    {2, "Argument type must be compatible with formal parameter"},
    {3, "More arguments expected"},
};
int ArgmentsErr(int32_t err) { return ReportMessage(kArgmentsMessages, err); }

}  // namespace

// Argments(in env, formals, argsSoFar, carry; out carryOut, args) =
//     formals is empty  carryOut := carry  args := argsSoFar
//   | formals is vr(rest, ptype, ..) !1 Expression(env; value, atype, lo, hi)
//     !2 Assignable(env, ptype, atype) IsPointer(ptype; size, isRef)
//     ( isRef = 1 and lo + hi is not 0  mark := pt() | mark := - )
//     node := at{atype}(argsSoFar, value, mark)
//     ( rest is empty  carryOut := carry  args := node
//     | !3 "," Argments(env, rest, node, carry; carryOut, args) )
// A reference whose range sums to 0 (null, a call's result) is counted already: no pt().
int Argments(Node* env, Node* formals, Node* argsSoFar, int32_t carry, int32_t* carryOut,
             Node** args) {
  Rule r("Argments", ArgmentsErr, EnvArg(env), TreeArg(formals), TreeArg(argsSoFar), IntArg(carry));
  Node* rest = nullptr;
  Node* ptype = nullptr;
  Node* value = nullptr;
  Node* atype = nullptr;
  int32_t lo = 0;
  int32_t hi = 0;
  int32_t size = 0;
  int32_t isRef = 0;
  Node* mark = nullptr;
  Node* node = nullptr;
  const bool ok = r.Choice(
      [&] {
        return formals == nullptr && Do([&] {
                 *carryOut = carry;
                 *args = argsSoFar;
               });
      },
      [&] {
        return IsNode(formals, kVr) && Do([&] {
                 rest = Slot(formals, 1);
                 ptype = Slot(formals, 2);
               }) &&
               r.Arm(1) && Expression(env, &value, &atype, &lo, &hi) != 0 && r.Arm(2) &&
               Assignable(env, ptype, atype) != 0 && IsPointer(ptype, &size, &isRef) != 0 &&
               CountingMark(r, isRef, lo, hi, &mark) &&
               Do([&] { node = MakeNode(kAt, atype, argsSoFar, value, mark); }) &&
               r.MarkedChoice(
                   [&] {
                     return rest == nullptr && Do([&] {
                              *carryOut = carry;
                              *args = node;
                            });
                   },
                   [&] {
                     return r.Arm(3) && Tok(",") &&
                            Argments(env, rest, node, carry, carryOut, args) != 0;
                   });
      });
  return r.Exit(ok, IntArg(carryOut), TreeArg(args));
}
