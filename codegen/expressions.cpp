// Expression code: every value is one word on the machine's stack. CodExGen2 emits the
// operators whose one opcode follows both operands; CodExGen1 everything else that yields a
// value: multiply, divide, remainder, negation, not, constants, the addresses of constant
// tables, the global area and the frame, loads, the null and index checks, allocations,
// argument lists and conversions. Operands are generated through CodeGen.
#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

using codegen::HeldReference;
using codegen::HeldUnder;
using codegen::HoldInPlace;

namespace {

// The code of both operands, child 1 then child 2, their pending lists joined.
bool Operands(int32_t loc, int32_t* end, Node** pending, Node* t) {
  int32_t mid = 0;
  Node* left = nullptr;
  Node* right = nullptr;
  return CodeGen(loc, &mid, &left, Child(t, 1)) && CodeGen(mid, end, &right, Child(t, 2)) &&
         ListMerge(left, right, pending);
}

// Whether the comparison t holds its left operand across a call in its right one: a
// reference (the common type is one) loaded from a place (dr), which the call may release,
// so that a new block could take its address and compare equal to it.
bool HoldsLeft(Node* t) {
  static constexpr int32_t comparisons[] = {kEq, kNe, kLs, kGr, kGe, kLe};
  bool comparison = false;
  for (int32_t f : comparisons) comparison = comparison || Is(t, f);
  return comparison && Is(Child(t, 1), kDr) && HoldsFunctionCall(Child(t, 2)) &&
         codegen::IsReferenceType(pending::Part(t, 0));
}

// f(l, r): [l] [r], the trace option, the operator's bytes. A comparison that holds its left
// operand (HoldsLeft) counts it and keeps it under both operands, then releases it from under
// the result: [l] 60 01 04 [r], the trace option, the operator's bytes, 06 23 09 05 05.
bool Binary(RuleBase& r, int32_t f, std::initializer_list<int32_t> op, int32_t loc,
            int32_t* newLoc, Node** pending, Node* t) {
  int32_t mid = 0;
  int32_t end = 0;
  Node* left = nullptr;
  Node* right = nullptr;
  if (!Is(t, f)) return false;
  if (!HoldsLeft(t)) {
    return Operands(loc, &end, pending, t) && TraceOption(r, t) && PutBytes(op, end, newLoc);
  }
  return CodeGen(loc, &mid, &left, Child(t, 1)) && Count(mid, &mid) && PutBy(OpDup, mid, &mid) &&
         CodeGen(mid, &end, &right, Child(t, 2)) && ListMerge(left, right, pending) &&
         TraceOption(r, t) && PutBytes(op, end, &end) && ReleaseUnder(end, newLoc);
}

// f(x): [x], the trace option when asked, the operator's bytes.
bool Unary(RuleBase& r, int32_t f, bool traced, std::initializer_list<int32_t> op,
           int32_t loc, int32_t* newLoc, Node** pending, Node* t, Node* x) {
  int32_t end = 0;
  return Is(t, f) && CodeGen(loc, &end, pending, x) && (!traced || TraceOption(r, t)) &&
         PutBytes(op, end, newLoc);
}

// A cn node whose slot 0 reads 0 (an empty slot 0 included).
bool IsZero(Node* t) { return Is(t, kCn) && Value(t) == 0; }

// The null check (lead 04) or the index check (lead 07) at h: in full, L 11 C0 02 21 09,
// which becomes the trap that later checks share while their lead byte lies within reach
// of its 21 09; in short, L and a jump-if-zero to that trap.
bool Check(RuleBase& r, int32_t lead, int32_t h, int32_t* next) {
  int32_t trap = 0;
  int32_t end = 0;
  return GetMemInt(TrapAddrAddr, &trap) &&
         r.MarkedChoice(
             [&] {
               return (trap == 0 || WrapSub(h, trap) > TrapReach) &&
                      PutScratchWord(h + 4, TrapAddrAddr, &end) &&
                      Put6Bytes(lead, OpNot, OpJumpZero, 2, OpPushSmall + SysRunError, OpSysOp,
                                h, next);
             },
             [&] {
               return PutBy(lead, h, &end) && JumpTo(0, end, trap) && Do([&] { *next = end + 2; });
             });
}

// Allocation of n bytes: push n, 22 09 05 (system call 2, its number dropped).
bool Allocate(int32_t n, int32_t at, int32_t* next) {
  return PutConstant(n, at, &at) && PutConstant(SysAllocate, at, &at) &&
         PutBytes({OpSysOp, OpDrop}, at, next);
}

// The header words of the fixed-size arrays among a new object's fields: the marker FF F0
// and the array's byte size in the four bytes before each, which make the array a valid
// uncounted reference wherever it is passed as an open array. Each word is stored through
// the new reference on top, which stays: 04, the value, 06, the word's offset, 1C, 0D.
bool ArrayHeaders(Node* classType, int32_t at, int32_t* next) {
  for (const ArrayField& field : ArrayFields(Child(Child(classType, 3), 1))) {
    const int32_t words[2][2] = {{field.offset + ObjectHeaderOffset, ConstantMarker - 0x10000},
                                 {field.offset + ObjectSizeOffset, field.size}};
    for (const auto& [where, value] : words) {
      if (PutBy(OpDup, at, &at) == 0 || PutConstant(value, at, &at) == 0 ||
          PutBy(OpSwap, at, &at) == 0 || PutConstant(where, at, &at) == 0 ||
          !PutBytes({OpAdd, OpStore}, at, &at)) {
        return false;
      }
    }
  }
  *next = at;
  return true;
}

// A fetch from `place` holds the reference that a call in one of its indexes could release
// (codegen::HeldReference): the un node is marked to count it and keep it under the address.
bool Hold(Node* place, Node** held) {
  *held = HeldReference(place);
  if (*held != nullptr) HoldInPlace(*held);
  return true;
}

// After the fetch: the held reference, now under the value, is released (06 23 09 05 05).
bool Unhold(Node* held, int32_t at, int32_t* next) {
  if (held == nullptr) {
    *next = at;
    return true;
  }
  return ReleaseUnder(at, next);
}

// The reporters of the two rules: they have no messages.
int CodExGen2Err(int32_t err) { return NoMessages{}(err); }
int CodExGen1Err(int32_t err) { return NoMessages{}(err); }

}  // namespace

// CodExGen2(in loc, out newLoc, out pending, in t) =
//     or(l, r) [l] [r] 1A | an(l, r) [l] [r] 19
//   | eq(x, cn{0}) [x] 11 | eq(cn{0}, x) [x] 11 | eq(l, r) [l] [r] 12 | ne(l, r) [l] [r] 13
//   | ls 14 | gr 15 | ge 17 | le 16 | xo 1B | sh 18 | ad 1C | su 1D
// each with the trace option before the operator. A comparison of a reference loaded from a
// place with an operand that makes a call holds the left one across the call:
// [l] 60 01 04 [r] op 06 23 09 05 05.
int CodExGen2(int32_t loc, int32_t* newLoc, Node** pending, Node* t) {
  Rule r("CodExGen2", CodExGen2Err, TreeArg(t), IntArg(loc));
  auto binary = [&](int32_t f, int32_t op) { return Binary(r, f, {op}, loc, newLoc, pending, t); };
  const bool ok = r.Choice(
      [&] { return binary(kOr, OpOr); },
      [&] { return binary(kAn, OpAnd); },
      [&] {
        return IsZero(Child(t, 2)) && Unary(r, kEq, true, {OpNot}, loc, newLoc, pending, t, Child(t, 1));
      },
      [&] {
        return IsZero(Child(t, 1)) && Unary(r, kEq, true, {OpNot}, loc, newLoc, pending, t, Child(t, 2));
      },
      [&] { return binary(kEq, OpEq); },
      [&] { return binary(kNe, OpNe); },
      [&] { return binary(kLs, OpLess); },
      [&] { return binary(kGr, OpGreater); },
      [&] { return binary(kGe, OpGreaterEq); },
      [&] { return binary(kLe, OpLessEq); },
      [&] { return binary(kXo, OpXor); },
      [&] { return binary(kSh, OpShift); },
      [&] { return binary(kAd, OpAdd); },
      [&] { return binary(kSu, OpSub); });
  return r.Exit(ok, IntArg(newLoc), TreeArg(pending));
}

// CodExGen1(in loc, out newLoc, out pending, in t) =
//     mp(l, r) [l] [r] 1E | dv(l, r) [l] [r] 1F 05 | md(l, r) [l] [r] 1F 06 05 | ng(x) [x] 10
//   | nt(x) [x] 11
//   | tk{A}(...) 60 00, push (loc + 2 - A), 1D
//   | gl{d}() and bg{d}() 40 00 ( d = 0 | push d, 1C )
//   | in() 3F 02 | cn{v}() push v
//   | dr{s}(of...) without child 2: GenVarAcc(s + 1, child 1)
//   | dr{s}(a, m) [a] ( s = 0 [ m is mt: 0E ] 0C | push s, 1D 0C, push 255, 19 )
//   | un(x) GenVarAcc(0, x), the null check | un{1}(x) the same, then 60 01 04
//   | un(x, slot) the same, then 60 01 04 and the store into the frame slot (5x yy)
//   | ki(...) and of{off}(...) GenVarAcc(0, t)
//   | ar{n}(c1, c2) push n, 22 09 05 | ar{n}(c1, c2, no(count)) [count] push n, 1E, 22 09 05
//   | al{n}(type) push n, 22 09 05
//   | at(prev, arg, m) [prev] [arg] [ m is pt: 60 01 ]
//   | rx{lim}(base, index) [base] [index] push lim, the index check
//   | mt(x, ...) [x]
// mp, dv, md, ng, the ar with a count and rx have the trace option before their own bytes.
// A dr whose place holds a reference across a call in an index (codegen::HeldReference)
// marks that un node un{1} before the place's code, which leaves the counted reference under
// the element's address, and releases it after the fetch: 06 23 09 05 05.
int CodExGen1(int32_t loc, int32_t* newLoc, Node** pending, Node* t) {
  Rule r("CodExGen1", CodExGen1Err, TreeArg(t), IntArg(loc));
  int32_t a = 0;
  int32_t b = 0;
  Node* held = nullptr;
  const int32_t n = Value(t);
  auto empty = [&] { return Do([&] { *pending = nullptr; }); };
  auto globalBase = [&] {
    return empty() && PutIntger(OpLoadLocal * 256, loc, &a) &&
           r.MarkedChoice([&] { return n == 0 && Do([&] { *newLoc = a; }); },
                          [&] { return PutConstant(n, a, &a) && PutBy(OpAdd, a, newLoc); });
  };
  const bool ok = r.Choice(
      [&] { return Binary(r, kMp, {OpMul}, loc, newLoc, pending, t); },
      [&] { return Binary(r, kDv, {OpDivMod, OpDrop}, loc, newLoc, pending, t); },
      [&] { return Binary(r, kMd, {OpDivMod, OpSwap, OpDrop}, loc, newLoc, pending, t); },
      [&] { return Unary(r, kNg, true, {OpNeg}, loc, newLoc, pending, t, Child(t, 1)); },
      [&] { return Unary(r, kNt, false, {OpNot}, loc, newLoc, pending, t, Child(t, 1)); },
      [&] {
        return Is(t, kTk) && empty() && PutIntger(OpCall * 256, loc, &a) &&
               PutConstant(WrapSub(loc + 2, n), a, &a) && PutBy(OpSub, a, newLoc);
      },
      [&] { return Is(t, kGl) && globalBase(); },
      [&] { return Is(t, kBg) && globalBase(); },
      [&] { return Is(t, kIn) && empty() && PutConstant(-1, loc, &a) && PutBy(OpFrame, a, newLoc); },
      [&] { return Is(t, kCn) && empty() && PutConstant(n, loc, newLoc); },
      [&] {
        return Is(t, kDr) && Is(Child(t, 1), kOf) && Child(t, 2) == nullptr &&
               Hold(Child(t, 1), &held) && GenVarAcc(n + 1, loc, &b, pending, Child(t, 1)) &&
               Unhold(held, b, newLoc);
      },
      [&] {
        return Is(t, kDr) && Hold(Child(t, 1), &held) && CodeGen(loc, &a, pending, Child(t, 1)) &&
               r.MarkedChoice(
                   [&] {
                     return n == 0 &&
                            r.Option([&] { return Is(Child(t, 2), kMt) && PutBy(OpMapped, a, &a); }) &&
                            PutBy(OpFetch, a, &b);
                   },
                   [&] {
                     return PutConstant(n, a, &a) && PutBytes({OpSub, OpFetch}, a, &a) &&
                            PutConstant(255, a, &a) && PutBy(OpAnd, a, &b);
                   }) &&
               Unhold(held, b, newLoc);
      },
      [&] {
        auto slot = [&] {
          Node* placeList = nullptr;
          Node* slotList = nullptr;
          return Count(b, &b) && PutBy(OpDup, b, &b) &&
                 GenVarAcc(-1, b, newLoc, &slotList, Child(t, 2)) &&
                 Do([&] { placeList = *pending; }) && ListMerge(placeList, slotList, pending);
        };
        return Is(t, kUn) && GenVarAcc(0, loc, &a, pending, Child(t, 1)) && Check(r, OpDup, a, &b) &&
               (n == HeldUnder          ? Count(b, &b) && PutBy(OpDup, b, newLoc)
                : Child(t, 2) != nullptr ? slot()
                                         : Do([&] { *newLoc = b; }));
      },
      [&] { return Is(t, kKi) && GenVarAcc(0, loc, newLoc, pending, t); },
      [&] { return Is(t, kOf) && GenVarAcc(0, loc, newLoc, pending, t); },
      [&] { return Is(t, kAr) && Child(t, 3) == nullptr && empty() && Allocate(n, loc, newLoc); },
      [&] {
        return Is(t, kAr) && Is(Child(t, 3), kNo) && CodeGen(loc, &a, pending, Child(Child(t, 3), 1)) &&
               TraceOption(r, t) && PutConstant(n, a, &a) && PutBy(OpMul, a, &a) &&
               PutConstant(SysAllocate, a, &a) && PutBytes({OpSysOp, OpDrop}, a, newLoc);
      },
      [&] {
        return Is(t, kAl) && empty() && Allocate(n, loc, &a) && ArrayHeaders(Child(t, 1), a, newLoc);
      },
      [&] {
        return Is(t, kAt) && Operands(loc, &a, pending, t) && Do([&] { *newLoc = a; }) &&
               r.Option([&] { return Is(Child(t, 3), kPt) && PutIntger(OpCall * 256 + UpProcNumber, a, newLoc); });
      },
      [&] {
        return Is(t, kRx) && Operands(loc, &a, pending, t) && TraceOption(r, t) &&
               PutConstant(n, a, &b) && Check(r, OpBound, b, newLoc);
      },
      [&] { return Is(t, kMt) && CodeGen(loc, newLoc, pending, Child(t, 1)); });
  return r.Exit(ok, IntArg(newLoc), TreeArg(pending));
}
