// The statements that begin with a keyword or a brace: if, while, do, switch, break,
// continue, return, a nested block and the empty statement.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kKeyWdStmtMessages[] = {
    {1, "Boolean expression expected"},
    {2, "Boolean expression expected"},
    {3, "Boolean expression expected"},
    {4, "Semicolon expected at end of do"},
    {5, "Scalar expression expected"},
    {6, "Switch cases need surrounding braces"},
    {7, "Switch cases need final close brace"},
    {8, "There is nothing to break out of here"},
    {9, "Semicolon expected after break"},
    {10, "There is no loop to continue here"},
    {11, "Continue needs semicolon"},
    {12, "Return value expression expected here"},
    {13, "Return value expression or semicolon expected here"},
    {14, "Return expression must match function result type"},
    {15, "Semicolon expected at end of return"},
};

int KeyWdStmtErr(int32_t err) { return ReportMessage(kKeyWdStmtMessages, err); }

// A condition whose range is the single value 1, where that range may decide (exactness.h):
// the loop has no test.
bool ConstantTrue(Node* cond, int32_t lo, int32_t hi) {
  return lo == 1 && hi == 1 && RangeDecides(cond);
}

// The end of a while or do loop is reachable when its start is, unless the loop can only be
// left through a break (its condition is the constant true) and no break left it. A continue
// in a do loop reaches the condition test, so the body's own end does not decide.
int32_t LoopEndReachable(int32_t reachable, Node* cond, int32_t lo, int32_t hi, int32_t broke) {
  return reachable != 0 && (!ConstantTrue(cond, lo, hi) || broke != 0) ? 1 : 0;
}

}  // namespace

// KeyWdStmt(in env, in reach, in code; out stmt, out reachOut) =
//     "if" ParExpn(env; cond, ct, lo, hi) !1 IsBool(env, ct) Statment(-, env, reach, -, -; then,
//     e1)
//       [ "else" Statment(-, env, reach, -, -; else, e2) ]
//       stmt:=if(code, cond, then, else) reachOut:=e1 or e2
//   | "while" ParExpn(..) !2 IsBool W:=wh(code, -) Breakable(W, 0; ctx) Statment(-, env, 1, -, -;
//   body, e)
//       ( lo = 1 loop:=body | loop:=if(-, cond, body, ex{W}()) ) InsertStuff(loop, W) Breakable(-,
//       0; broke)
//   | "do" L:=lp(code, -) Breakable(L, 0; ctx) Statment(-, env, 1, -, -; body, e) "while"
//   ParExpn(..)
//       !3 IsBool !4 ";" InsertStuff(if(body, cond, nx{L}(), ex{L}()), L) Breakable(-, 0; broke)
//   | "switch" ParExpn(env; sel, st, lo, hi) S:=sw{st}(code, sel, -, -) Breakable(S, 0; ctx)
//       !5 IsScalar(st) !6 "{" { SwitchBlockGroup(env, st, groups; groups) } !7 "}"
//       InsertStuff(groups, S) Breakable(-, 0; flag) reachOut:=reach
//   | "break" reachOut:=0 !8 Breakable(-, 1; ctx) ctx = yk{S}(..) stmt:=ex{S}(code) !9 ";"
//   | "continue" reachOut:=0 !10 IsLoop(L; ctx) stmt:=nx{L}(code) !11 ";"
//   | "return" From(-3, env; F) F = fn(.., xf{n}(result, ..), ..)
//       ( ";" !12 result == void value:=- mark:=-
//       | !13 Expression(env; value, vt, lo, hi) !14 Assignable(env, result, vt) IsPointer(vt; s,
//       isRef) ( vt is no fixed array | value lies in static storage )
//         ( isRef and lo + hi != 0 mark:=pt() | mark:=- ) !15 ";" )
//       stmt:=rt{F}(code, value, of{-2n}(-), mark) reachOut:=0
//   | Blocks(-, env, reach, code; stmt, reachOut, blockEnv)
//   | ";" reachOut:=reach stmt:=code
//
// A fixed array read as a value is the address of its storage: one in the frame or in an
// object is not returned, since the frame is gone and the object may be released once the
// function returns; a constant table or a global array is.
// While and do loops: the end is reachable when the start is, unless the condition is the
// constant true and no break leaves the loop. The while loop on the constant true is
// wh(code, body), without a test: a call in the condition is dropped with it.
int KeyWdStmt(Node* env, int32_t reachable, Node* code, Node** stmt, int32_t* endReachable) {
  Rule r("KeyWdStmt", KeyWdStmtErr, EnvArg(env), BoolArg(reachable), TreeArg(code));
  int32_t level = 0;
  const bool ok = r.Choice(
      // if
      [&] {
        Node* cond = nullptr;
        Node* condType = nullptr;
        int32_t lo = 0;
        int32_t hi = 0;
        Node* thenPart = nullptr;
        int32_t thenEnd = 0;
        Node* elsePart = nullptr;
        int32_t elseEnd = reachable;
        return Tok("if") && ParExpn(env, &cond, &condType, &lo, &hi) && r.Arm(1) &&
               IsBool(env, condType) &&
               Statment(nullptr, env, reachable, nullptr, nullptr, &thenPart, &thenEnd) &&
               r.Option([&] {
                 return Tok("else") &&
                        Statment(nullptr, env, reachable, nullptr, nullptr, &elsePart, &elseEnd);
               }) &&
               Do([&] {
                 *stmt = MakeNode(kIf, nullptr, code, cond, thenPart, elsePart);
                 *endReachable = thenEnd != 0 || elseEnd != 0 ? 1 : 0;
               });
      },
      // while
      [&] {
        Node* cond = nullptr;
        Node* condType = nullptr;
        int32_t lo = 0;
        int32_t hi = 0;
        Node* loop = nullptr;
        Node* context = nullptr;
        int32_t flag = 0;
        Node* body = nullptr;
        int32_t bodyEnd = 0;
        Node* test = nullptr;
        int32_t broke = 0;
        return Tok("while") && ParExpn(env, &cond, &condType, &lo, &hi) && r.Arm(2) &&
               IsBool(env, condType) && Do([&] {
                 loop = MakeNode(kWh, nullptr, code, nullptr);
                 *stmt = loop;
               }) &&
               From(KeyBreakContext, env, &context, &level) && Breakable(loop, 0, &flag, context) &&
               Statment(nullptr, env, 1, nullptr, nullptr, &body, &bodyEnd) &&
               r.MarkedChoice(
                   [&] { return ConstantTrue(cond, lo, hi) && Do([&] { test = body; }); },
                   [&] {
                     return Do([&] {
                       test = MakeNode(kIf, nullptr, nullptr, cond, body, MakeNode(kEx, loop));
                     });
                   }) &&
               InsertStuff(test, loop) && Breakable(nullptr, 0, &broke, context) &&
               Do([&] { *endReachable = LoopEndReachable(reachable, cond, lo, hi, broke); });
      },
      // do ... while
      [&] {
        Node* loop = nullptr;
        Node* context = nullptr;
        int32_t flag = 0;
        Node* body = nullptr;
        int32_t bodyEnd = 0;
        Node* cond = nullptr;
        Node* condType = nullptr;
        int32_t lo = 0;
        int32_t hi = 0;
        int32_t broke = 0;
        return Tok("do") && Do([&] {
                 loop = MakeNode(kLp, nullptr, code, nullptr);
                 *stmt = loop;
               }) &&
               From(KeyBreakContext, env, &context, &level) && Breakable(loop, 0, &flag, context) &&
               Statment(nullptr, env, 1, nullptr, nullptr, &body, &bodyEnd) && Tok("while") &&
               ParExpn(env, &cond, &condType, &lo, &hi) && r.Arm(3) && IsBool(env, condType) &&
               r.Arm(4) && Tok(";") &&
               [&] {
                 // Built (and traced) in the order ex, nx, if.
                 Node* exit = MakeNode(kEx, loop);
                 Node* repeat = MakeNode(kNx, loop);
                 return InsertStuff(MakeNode(kIf, nullptr, body, cond, repeat, exit), loop) != 0;
               }() &&
               Breakable(nullptr, 0, &broke, context) &&
               Do([&] { *endReachable = LoopEndReachable(reachable, cond, lo, hi, broke); });
      },
      // switch
      [&] {
        Node* selector = nullptr;
        Node* selType = nullptr;
        int32_t lo = 0;
        int32_t hi = 0;
        Node* sw = nullptr;
        Node* context = nullptr;
        int32_t flag = 0;
        Node* groups = nullptr;
        return Tok("switch") && ParExpn(env, &selector, &selType, &lo, &hi) && Do([&] {
                 sw = MakeNode(kSw, selType, code, selector, nullptr, nullptr);
                 *stmt = sw;
               }) &&
               From(KeyBreakContext, env, &context, &level) && Breakable(sw, 0, &flag, context) &&
               r.Arm(5) && IsScalar(selType) && r.Arm(6) && Tok("{") && r.Repeat([&] {
                 Node* more = nullptr;
                 return SwitchBlockGroup(env, selType, groups, &more) && Do([&] { groups = more; });
               }) &&
               r.Arm(7) && Tok("}") && InsertStuff(groups, sw) &&
               Breakable(nullptr, 0, &flag, context) && Do([&] { *endReachable = reachable; });
      },
      // break
      [&] {
        Node* context = nullptr;
        int32_t flag = 0;
        return Tok("break") && From(KeyBreakContext, env, &context, &level) &&
               Do([&] { *endReachable = 0; }) && r.Arm(8) &&
               Breakable(nullptr, 1, &flag, context) && IsNode(context, kYk) &&
               Do([&] { *stmt = MakeNode(kEx, Slot(context, 0), code); }) && r.Arm(9) && Tok(";");
      },
      // continue
      [&] {
        Node* context = nullptr;
        Node* loop = nullptr;
        return Tok("continue") && From(KeyBreakContext, env, &context, &level) &&
               Do([&] { *endReachable = 0; }) && r.Arm(10) && IsLoop(&loop, context) &&
               Do([&] { *stmt = MakeNode(kNx, loop, code); }) && r.Arm(11) && Tok(";");
      },
      // return
      [&] {
        Node* function = nullptr;
        Node* signature = nullptr;
        Node* resultType = nullptr;
        int32_t count = 0;
        Node* value = nullptr;
        Node* mark = nullptr;
        return Tok("return") && From(KeyFunction, env, &function, &level) &&
               IsNode(function, kFn) && Do([&] { signature = Slot(function, 2); }) &&
               IsNode(signature, kXf) && Do([&] {
                 resultType = Slot(signature, 1);
                 LeafVal(signature, &count);
               }) &&
               r.MarkedChoice(
                   [&] {
                     Node* voidType = nullptr;
                     return Tok(";") && r.Arm(12) && From(KeyVoid, env, &voidType, &level) &&
                            resultType == voidType;
                   },
                   [&] {
                     Node* valueType = nullptr;
                     int32_t lo = 0;
                     int32_t hi = 0;
                     int32_t size = 0;
                     int32_t isRef = 0;
                     return r.Arm(13) && Expression(env, &value, &valueType, &lo, &hi) &&
                            r.Arm(14) && Assignable(env, resultType, valueType) &&
                            IsPointer(valueType, &size, &isRef) &&
                            (!IsFixedArray(valueType) || StaticStorage(value)) &&
                            CountingMark(r, isRef, lo, hi, &mark) &&
                            r.Arm(15) && Tok(";");
                   }) &&
               Do([&] {
                 Node* resultSlot = MakeNode(kOf, MakeIntLeaf(WrapMul(-2, count)), nullptr);
                 *stmt = MakeNode(kRt, function, code, value, resultSlot, mark);
                 *endReachable = 0;
               });
      },
      // a nested block
      [&] {
        Node* blockEnv = nullptr;
        return Blocks(nullptr, env, reachable, code, stmt, endReachable, &blockEnv) != 0;
      },
      // the empty statement
      [&] {
        return Tok(";") && Do([&] {
                 *endReachable = reachable;
                 *stmt = code;
               });
      });
  return r.Exit(ok, TreeArg(stmt), BoolArg(endReachable));
}
