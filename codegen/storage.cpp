// Storage access code: the code that fetches a word or a byte from a place, stores one into
// it, or leaves only its address. Frame words at even offsets within the 12-bit word index
// use the one-instruction load and store forms; every other place computes its address and
// fetches or stores through it. A byte at address a is read as the low byte of the word at
// a - 1; where the address ends with a constant, the 1 comes off that constant.
#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

// The access after the place's address: mode below -1 a byte store (20 07), -1 a word store
// (0D), 0 nothing, 1 a word fetch (0C), 2 a byte fetch (21 1D 0C 01 00 FF 19, or without the
// 21 1D when the 1 was already taken off the address).
bool Suffix(int32_t mode, bool lowered, int32_t at, int32_t* next) {
  if (mode < -1) return PutConstant(0, at, &at) && PutBy(OpBound, at, next);
  if (mode == -1) return PutBy(OpStore, at, next);
  if (mode == 0) {
    *next = at;
    return true;
  }
  if (mode == 1) return PutBy(OpFetch, at, next);
  if (!lowered && !(PutConstant(1, at, &at) && PutBy(OpSub, at, &at))) return false;
  return PutBy(OpFetch, at, &at) && PutConstant(255, at, &at) && PutBy(OpAnd, at, next);
}

// 3F 02: the current frame's base address.
bool FrameBase(int32_t at, int32_t* next) {
  return PutConstant(-1, at, &at) && PutBy(OpFrame, at, next);
}

// Adds a constant to the address on top: nothing for 0, else the push and 1C.
bool AddOffset(int32_t off, int32_t at, int32_t* next) {
  if (off == 0) {
    *next = at;
    return true;
  }
  return PutConstant(off, at, &at) && PutBy(OpAdd, at, next);
}

// A frame offset that the 12-bit word index of 4x yy and 5x yy can hold.
bool InFrameForm(int32_t off) {
  return off % 2 == 0 && off >= FrameFormLowest && off <= FrameFormHighest;
}

// of{off}(base): the base's address (the frame base for an empty base), plus the offset,
// less 1 for a byte fetch, then the access.
bool OffsetPlace(int32_t mode, int32_t loc, int32_t* newLoc, Node** pending, int32_t off,
                 Node* base) {
  int32_t a = 0;
  if (mode == 2) off = WrapSub(off, 1);
  return GenVarAcc(0, loc, &a, pending, base) && AddOffset(off, a, &a) &&
         Suffix(mode, true, a, newLoc);
}

}  // namespace

// GenVarAcc(in mode, in loc, out newLoc, out pending, in where) =
//     ki(x)             MultiOpt(where) ( still ki(x): GenVarAcc(mode, x)
//                                       | GenVarAcc(mode, where) )
//   | of{k}(of{j}(x))   MultiOpt(where) ( still of-of: the address of of{j}(x), k, access
//                                       | GenVarAcc(mode, where) )
//   | of{k}(gl{g})      MultiOpt(where) ( still of-gl: as of-of | GenVarAcc(mode, where) )
//   | bt(p)             mode < 0  GenVarAcc(mode - 1, p)
//   | cn{k}             -1 <= mode <= 2  push k (k - 1 for a byte fetch), access
//   | of{off}()         off even within -4096..4094, -1 <= mode <= 1: 5x yy, 4x yy, or
//                       3F 02 and off added
//   | of{off}(base)     GenVarAcc(0, base) off (less 1 for a byte fetch) added, access
//   | ad(base, index)   GenVarAcc(0, base) [index] 1C, access
//   | empty             3F 02, access
//   | any other         [where], access
// A ki, of-of or of-gl place that MultiOpt cannot simplify (its innermost base is computed)
// is generated directly instead of being offered to GenVarAcc again unchanged.
int GenVarAcc(int32_t mode, int32_t loc, int32_t* newLoc, Node** pending, Node* where) {
  Rule r("GenVarAcc", TreeArg(where), IntArg(mode), IntArg(loc));
  int32_t a = 0;
  int32_t b = 0;
  Node* baseList = nullptr;
  Node* indexList = nullptr;
  const int32_t off = Value(where);
  auto again = [&] { return GenVarAcc(mode, loc, newLoc, pending, where) != 0; };
  // An of place over another of or over gl, left as it was: the inner place's address plus
  // the offset.
  auto direct = [&] {
    return Is(where, kOf) && OffsetPlace(mode, loc, newLoc, pending, Value(where), Child(where, 1));
  };
  const bool ok = r.Choice(
      [&] {
        return Is(where, kKi) && MultiOpt(where) &&
               r.MarkedChoice(
                   [&] { return Is(where, kKi) && GenVarAcc(mode, loc, newLoc, pending, Child(where, 1)); },
                   again);
      },
      [&] {
        return Is(where, kOf) && Is(Child(where, 1), kOf) && MultiOpt(where) &&
               r.MarkedChoice([&] { return Is(Child(where, 1), kOf) && direct(); }, again);
      },
      [&] {
        return Is(where, kOf) && Is(Child(where, 1), kGl) && MultiOpt(where) &&
               r.MarkedChoice([&] { return Is(Child(where, 1), kGl) && direct(); }, again);
      },
      [&] { return Is(where, kBt) && mode < 0 && GenVarAcc(mode - 1, loc, newLoc, pending, Child(where, 1)); },
      [&] {
        return Is(where, kCn) && mode >= -1 && mode <= 2 && Do([&] { *pending = nullptr; }) &&
               PutConstant(mode == 2 ? WrapSub(off, 1) : off, loc, &a) &&
               Suffix(mode, true, a, newLoc);
      },
      [&] {
        return Is(where, kOf) && Child(where, 1) == nullptr && InFrameForm(off) && mode >= -1 &&
               mode <= 1 && Do([&] { *pending = nullptr; }) &&
               r.MarkedChoice(
                   [&] { return mode == -1 && PutIntger(0x5000 + (off & 0x1FFF) / 2, loc, newLoc); },
                   [&] { return mode == 1 && PutIntger(0x4000 + (off & 0x1FFF) / 2, loc, newLoc); },
                   [&] { return FrameBase(loc, &a) && AddOffset(off, a, newLoc); });
      },
      [&] { return Is(where, kOf) && OffsetPlace(mode, loc, newLoc, pending, off, Child(where, 1)); },
      [&] {
        return Is(where, kAd) && GenVarAcc(0, loc, &a, &baseList, Child(where, 1)) &&
               CodeGen(a, &b, &indexList, Child(where, 2)) && PutBy(OpAdd, b, &b) &&
               ListMerge(indexList, baseList, pending) && Suffix(mode, false, b, newLoc);
      },
      [&] {
        return Is(where, -1) && Do([&] { *pending = nullptr; }) && FrameBase(loc, &a) &&
               Suffix(mode, false, a, newLoc);
      },
      [&] { return CodeGen(loc, &a, pending, where) && Suffix(mode, false, a, newLoc); });
  return r.Exit(ok, IntArg(newLoc), TreeArg(pending));
}
