// The code generation driver: the one entry of code generation. It hands statements and
// expressions to their generators, lays out each function (name, length byte, procedure
// table entry, 20 02, body, pointer releases, push N, 03), ends the start-up code before the
// first function, skips declarations that emit no code, and emits the built-in operations
// that go through system calls.
#include <optional>

#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/driver.h"
#include "runtime/functors.h"
#include "runtime/strings.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kCodeGenMessages[] = {
    {1, "Function %1 has a prototype but no body"},
    {2, "Compile failed generating code for %1 near line #"},
    {3, "Oops (CodeGen)"},
};

// The drops after 09 of the system calls Open (14) to SysOp2 (22): every word of the call
// but the result of a call that yields one.
constexpr int32_t kSysCallDrops[] = {1, 2, 2, 2, 3, 1, 0, 1, 2};
constexpr int32_t FirstFileCall = 14;
constexpr int32_t FirstSysOp = 20;
constexpr int32_t SysCallBase = 10;  // a file call's number is its MagicCode less 10

// The start-up code's end, written by the first function laid out: word 0 still holds
// main's procedure number m; it becomes 0, and 40 00, OpCall m, 20 03 follow at p.
bool StartupEnd(RuleBase& r, int32_t* p) {
  int32_t m = 0;
  int32_t unused = 0;
  return GetMemInt(SizeWordAddr, &m) && r.Option([&] {
           return m >= 1 && PutIntger(0, SizeWordAddr, &unused) &&
                  Put6Bytes(OpLoadLocal, 0, OpCall + m / 256, m, OpPushSmall, OpReturn, *p, p);
         });
}

// The name's characters, then its length byte.
bool NameRecord(int32_t name, int32_t at, int32_t* next) {
  int32_t len = 0;
  length(name, &len);
  for (int32_t i = 0; i < len; ++i) {
    if (PutBy(StringChar(name, i), at, &at) == 0) return false;
  }
  return PutBy(len, at, next) != 0;
}

// The built-in operation's own bytes after its arguments: DEBUG, a system call with its
// drops, or Signal and Wait.
bool BuiltIn(RuleBase& r, int32_t magic, int32_t at, int32_t* newLoc, Node** numberList,
             Node* number) {
  return r.Choice(
      [&] {
        return magic == 0 && Do([&] { *numberList = nullptr; }) && PutConstant(-38, at, &at) &&
               PutBytes({OpPushSmall + 1, OpSwap, OpStore}, at, newLoc);
      },
      [&] {
        return magic >= FirstFileCall && magic < FirstFileCall + 9 &&
               r.MarkedChoice(
                   [&] { return magic >= FirstSysOp && CodeGen(at, &at, numberList, number); },
                   [&] {
                     return Do([&] { *numberList = nullptr; }) &&
                            PutConstant(magic - SysCallBase, at, &at);
                   }) &&
               PutBy(OpSysOp, at, &at) && Drops(kSysCallDrops[magic - FirstFileCall], at, newLoc);
      },
      [&] {
        return magic > 0 && magic < FirstFileCall && Do([&] { *numberList = nullptr; }) &&
               PutBy(magic, at, newLoc);
      });
}

// The zero block that makes a function's declared locals: the first zz down the chain of the
// declaration code of its body nn(no(declarations, statements)).
Node* LocalZeroBlock(Node* body) {
  for (Node* t = Child(Child(body, 1), 1); t != nullptr; t = Child(t, 1)) {
    if (Is(t, kZz)) return t;
  }
  return nullptr;
}

}  // namespace

// CodeGenErr(name, hi, lo, err): message 2 ends with the line of the last line record.
int CodeGenErr(int32_t name, int32_t hi, int32_t lo, int32_t err) {
  if (err != 2) return ReportMessage(kCodeGenMessages, err, {name});
  hi = ImageMemory != nullptr && ImageSize > LastLineAddr + 1 ? ImageMemory[LastLineAddr] & 0xFF : 0;
  lo = ImageMemory != nullptr && ImageSize > LastLineAddr + 1 ? ImageMemory[LastLineAddr + 1] & 0xFF : 0;
  return ReportNumbered(kCodeGenMessages, err, {name}, hi * 256 + lo);
}

// CodeGen(in loc, out newLoc, out pending, in t) =
//     CoStmGen(loc, newLoc, pending, t) | CodExGen1(...) | CodExGen2(...)
//   | fn{name}(code, xf{N}(..., nn{L}(), no(pointers)), owner, fn{n}(), body):
//       CodeGen(loc, p, pending, code) [trace] !1 body present !2 TrapAddr := 0
//       [start-up end] name, length byte  ProcTable[n] := q - 2  20 02
//       the frame's slots: S := SlotsNeeded(body) from offset 6 + 2L, the locals' zero
//       block zz{z} becomes zz{z + S} (when S > 0)
//       CodeGen(q + 2, r, bodyPending, body) PointerKill(r, s, pointers) push N 03
//       FwdJumps(bodyPending)
//   | vr, cl, ty: CodeGen(child 1) | df: CodeGen(child 3)
//   | no(a, b): CodeGen(a) CodeGen(b), lists merged
//   | io{m}(code, x, y, n): [code] [x] [y] [trace], DEBUG, system call or semaphore
//   | empty | anything else: TreeSee(t) !3
int CodeGen(int32_t loc, int32_t* newLoc, Node** pending, Node* t) {
  int32_t name = 0;
  Rule r("CodeGen", [&](int32_t e) { return CodeGenErr(name, 0, 0, e); }, TreeArg(t),
         IntArg(loc));
  int32_t p = 0;
  int32_t q = 0;
  int32_t s = 0;
  Node* first = nullptr;
  Node* second = nullptr;
  Node* third = nullptr;
  Node* fourth = nullptr;
  auto child = [&](int32_t functor, int32_t i) {
    return Is(t, functor) && CodeGen(loc, newLoc, pending, Child(t, i));
  };
  auto function = [&] {
    Node* xf = Child(t, 2);
    Node* body = Child(t, 5);
    std::optional<codegen::SlotScope> scope;
    // The frame's slots lie after its declared locals (xf's local words) and are pushed with
    // them: the zero block grows by their number.
    auto frameSlots = [&] {
      const int32_t slots = codegen::SlotsNeeded(body);
      const int32_t base = FirstLocalOffset + 2 * Value(Child(xf, 3));
      Node* zeros = LocalZeroBlock(body);
      scope.emplace(codegen::SlotFrame{base, slots, 0, false});
      return slots == 0 ||
             (codegen::SlotsFit(base, slots) && zeros != nullptr && Decorate(Value(zeros) + slots, zeros));
    };
    return Is(t, kFn) && Is(xf, kXf) && Is(Child(t, 4), kFn) && CodeGen(loc, &p, pending, Child(t, 1)) &&
           TraceOption(r, t) && Do([&] { name = Value(t); }) && r.Arm(1) && body != nullptr &&
           r.Arm(2) && PutScratchWord(0, TrapAddrAddr, &s) && StartupEnd(r, &p) &&
           NameRecord(name, p, &q) && PutIntger(q - 2, ProcTableAddr + 2 * Value(Child(t, 4)), &s) &&
           PutConstant(0, q, &s) && PutBy(OpFrame, s, &s) && frameSlots() && CodeGen(s, &s, &first, body) &&
           PointerKill(s, &s, Child(xf, 4)) && PutConstant(Value(xf), s, &s) &&
           PutBy(OpReturn, s, newLoc) && FwdJumps(first);
  };
  auto list = [&] {
    return Is(t, kNo) && CodeGen(loc, &p, &first, Child(t, 1)) &&
           CodeGen(p, newLoc, &second, Child(t, 2)) && ListMerge(first, second, pending);
  };
  auto builtIn = [&] {
    return Is(t, kIo) && CodeGen(loc, &p, &first, Child(t, 1)) && CodeGen(p, &p, &second, Child(t, 2)) &&
           CodeGen(p, &p, &third, Child(t, 3)) && TraceOption(r, t) &&
           BuiltIn(r, Value(t), p, newLoc, &fourth, Child(t, 4)) && ListMerge(first, fourth, &first) &&
           ListMerge(first, second, &first) && ListMerge(first, third, pending);
  };
  const bool ok = r.Choice(
      [&] { return CoStmGen(loc, newLoc, pending, t); },
      [&] { return CodExGen1(loc, newLoc, pending, t); },
      [&] { return CodExGen2(loc, newLoc, pending, t); },
      function,
      [&] { return child(kVr, 1); },
      [&] { return child(kCl, 1); },
      [&] { return child(kDf, 3); },
      [&] { return child(kTy, 1); },
      list,
      builtIn,
      [&] { return Is(t, -1) && Do([&] { *newLoc = loc; *pending = nullptr; }); },
      [&] { return TreeSee(t) && r.Arm(3) && false; });
  return r.Exit(ok, IntArg(newLoc), TreeArg(pending));
}
