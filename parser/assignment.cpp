// The assignment statement: a designator, "=" and a value, with the counting mark of a
// reference.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kAssignStmtMessages[] = {
    {1, "Variable name expected here"},
    {2, "Assignment operator '=' expected here"},
    {3, "Expression value expected for assignment"},
    {4, "Expression value must be compatible type with variable"},
    {5, "Cannot assign larger structures"},
};

int AssignStmtErr(int32_t err) { return ReportMessage(kAssignStmtMessages, err); }

}  // namespace

// AssignStmt(in flag, in desig, in type, in env, in code, in loc; out stmt, out lo, out hi) =
//     desig = -
//   | !1 ( desig = vr(..) | desig = ax(..) ) !2 "=" !3 Expression(env; value, vt, lo, hi)
//     !4 Assignable(env, type, vt) TypeSize(valueSize; vt) IsPointer(type; targetSize, isRef)
//     !5 ( vt is a fixed array and type is not | vt is no fixed array and valueSize < 3 )
//     !4 ( vt is no fixed array | value lies in static storage )
//     ( targetSize = 1               stmt:=as{type}(code, bt(loc), value, -)
//     | isRef = 1 and lo + hi = 0    stmt:=as{type}(code, loc, value, pm())
//     | isRef = 1                    stmt:=as{type}(code, loc, value, pt())
//     |                              stmt:=as{type}(code, loc, value, -) )
//
// A fixed array read as a value is the address of its storage, so it is never copied into
// a fixed array, and only a constant table or a global array is stored in an open-array
// place: one in the frame or in an object may be gone while the place still holds it.
// pm(): the value is already counted (null, or a call's result): release the old reference
// only. pt(): count the new reference and release the old one.
int AssignStmt(int32_t flag, Node* desig, Node* type, Node* env, Node* code, Node* loc, Node** stmt,
               int32_t* lo, int32_t* hi) {
  Rule r("AssignStmt", AssignStmtErr, BoolArg(flag), TreeArg(desig), TreeArg(type), EnvArg(env),
         TreeArg(code), TreeArg(loc));
  const bool ok = r.Choice(
      [&] { return desig == nullptr; },
      [&] {
        Node* value = nullptr;
        Node* valueType = nullptr;
        int32_t valueSize = 0;
        int32_t targetSize = 0;
        int32_t isRef = 0;
        auto assign = [&](Node* place, int32_t mark) {
          return Do([&] {
            *stmt = MakeNode(kAs, type, code, place, value,
                             mark != 0 ? MakeNode(mark, nullptr) : nullptr);
          });
        };
        return r.Arm(1) &&
               r.MarkedChoice([&] { return IsNode(desig, kVr); },
                              [&] { return IsNode(desig, kAx); }) &&
               r.Arm(2) && Tok("=") && r.Arm(3) && Expression(env, &value, &valueType, lo, hi) &&
               r.Arm(4) && Assignable(env, type, valueType) && TypeSize(&valueSize, valueType) &&
               IsPointer(type, &targetSize, &isRef) && r.Arm(5) &&
               (IsFixedArray(valueType) ? !IsFixedArray(type) : valueSize < 3) && r.Arm(4) &&
               (!IsFixedArray(valueType) || StaticStorage(value)) &&
               r.MarkedChoice(
                   [&] { return targetSize == 1 && assign(MakeNode(kBt, nullptr, loc), 0); },
                   [&] { return isRef == 1 && WrapAdd(*lo, *hi) == 0 && assign(loc, kPm); },
                   [&] { return isRef == 1 && assign(loc, kPt); }, [&] { return assign(loc, 0); });
      });
  return r.Exit(ok, TreeArg(stmt), IntArg(lo), IntArg(hi));
}
