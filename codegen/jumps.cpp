// Jump resolution and the function exit: the release of a function's pointer locals, which
// marks its exit address, and the filling of the break, continue and return holes of a
// pending list with jumps to the marked ends, starts and exits.
#include <cstdint>

#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/tree.h"

namespace {

// The displacement field of a jump: 14 bits, two's complement.
constexpr int32_t FarthestBack = -8192;
constexpr int32_t FarthestOn = 8191;

constexpr Message kFwdJumpsMessages[] = {
    {1, "Oops, unmarked or undefined exit tree"},
    {2, "Oops, unmarked or undefined repeat tree"},
    {3, "Oops, unmarked function exit"},
};

int FwdJumpsErr(int32_t err) { return ReportMessage(kFwdJumpsMessages, err); }

// A jump from the hole at slot to target fits its 14-bit displacement.
bool Reaches(int32_t slot, int32_t target) {
  const int64_t displacement = static_cast<int64_t>(target) - slot - 2;
  return displacement >= FarthestBack && displacement <= FarthestOn;
}

// The release of the reference in the frame word at offset o, written at at: the word's
// load, then 23 09 05 05. The load is 4x yy where its 12-bit word index reaches; beyond that
// the word is fetched through its address (frame base, offset, add, fetch), so that it is
// never confused with another frame word.
bool ReleaseLocal(int32_t o, int32_t at, int32_t* next) {
  if (o >= FrameFormLowest && o <= FrameFormHighest) {
    const int32_t x = o & 0x1FFF;
    return Put6Bytes(0x40 + x / 512, (x / 2) & 0xFF, 0x23, 0x09, 0x05, 0x05, at, next) != 0;
  }
  return PutConstant(-1, at, &at) && PutBy(OpFrame, at, &at) && PutConstant(o, at, &at) &&
         PutBytes({OpAdd, OpFetch, OpPushSmall + SysRelease, OpSysOp, OpDrop, OpDrop}, at, next);
}

}  // namespace

// FwdJumps(in list) =
//     no(a, b)                  FwdJumps(a) FwdJumps(b)
//   | ex{target}(rest, cn{s})   FwdJumps(rest) !1 FwdExit(mark, target) end := mark & 0xFFFF
//                               end <> 0 !0 fits(s, end) JumpTo(1, s, end)
//   | nx{target}(rest, cn{s})   FwdJumps(rest) !2 FwdExit(mark, target) mark > 0xFFFF
//                               mark & 0xFFFF <> 0 !0 fits(s, start) JumpTo(1, s, mark / 65536)
//   | rt{fn}(rest, cn{s})       FwdJumps(rest) !3 FwdExit(exit, fn) exit <> 0
//                               !0 fits(s, exit) JumpTo(1, s, exit)
//   | cs(rest, label)           FwdJumps(rest)
//   | empty
// A jump that does not fit its displacement fails quietly, so that the caller reports its own
// failure (for a function: "Compile failed generating code for ...") instead of writing a
// jump that lands elsewhere.
int FwdJumps(Node* list) {
  Rule r("FwdJumps", FwdJumpsErr, TreeArg(list));
  int32_t mark = 0;
  // The hole kind `kind` with its cn slot holder; then its rest is resolved first.
  const auto hole = [&](int32_t kind) {
    return Is(list, kind) && Is(Part(list, 2), kCn) && FwdJumps(Part(list, 1));
  };
  const auto jump = [&](int32_t target) {
    const int32_t slot = Value(Part(list, 2));
    return r.Arm(0) && Reaches(slot, target) && JumpTo(1, slot, target);
  };
  const bool ok = r.Choice(
      [&] {
        return Is(list, kNo) && FwdJumps(Part(list, 1)) && FwdJumps(Part(list, 2));
      },
      [&] {
        return hole(kEx) && r.Arm(1) && FwdExit(&mark, Part(list, 0)) &&
               (mark & 0xFFFF) != 0 && jump(mark & 0xFFFF);
      },
      [&] {
        return hole(kNx) && r.Arm(2) && FwdExit(&mark, Part(list, 0)) &&
               mark > 0xFFFF && (mark & 0xFFFF) != 0 && jump(mark / 65536);
      },
      [&] {
        return hole(kRt) && r.Arm(3) && FwdExit(&mark, Part(list, 0)) && mark != 0 &&
               jump(mark);
      },
      [&] { return Is(list, kCs) && FwdJumps(Part(list, 1)); },
      [&] { return list == nullptr; });
  return r.Exit(ok);
}

// FwdExit(out mark; in target) =
//     fn(code, xf(result, parameters, locals, no{exit}(...)), ...)   mark := exit
//   | wh{mark}(...)   | lp{mark}(...)   | sw{mark}(...)
int FwdExit(int32_t* mark, Node* target) {
  Rule r("FwdExit", TreeArg(target));
  const auto annotation = [&](Node* marked) { return Do([&] { *mark = Value(marked); }); };
  const bool ok = r.Choice(
      [&] {
        Node* exitNode = Part(Part(target, 2), 4);
        return Is(target, kFn) && Is(Part(target, 2), kXf) && Is(exitNode, kNo) &&
               annotation(exitNode);
      },
      [&] { return Is(target, kWh) && annotation(target); },
      [&] { return Is(target, kLp) && annotation(target); },
      [&] { return Is(target, kSw) && annotation(target); });
  return r.Exit(ok, IntArg(mark));
}

// PointerKill(in loc; out next; in list) =
//     no(chain)            PointerKill(loc, next, chain)  the no node becomes no{loc}(chain)
//   | vr(rest, var)        PointerKill(loc, m, rest), var = vr(..., of{o}(...)):
//                          load the variable's frame word, 23 09 05 05 (release it)
//   | empty                next := loc
int PointerKill(int32_t loc, int32_t* next, Node* list) {
  Rule r("PointerKill", TreeArg(list), IntArg(loc));
  const bool ok = r.Choice(
      [&] {
        Node* chain = Part(list, 1);
        return Is(list, kNo) && PointerKill(loc, next, chain) && Do([&] {
                 ReplaceTree(list, Build(kNo, MakeIntLeaf(loc), chain, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 1));
               });
      },
      [&] {
        Node* var = Part(list, 2);
        Node* place = Part(var, 4);
        int32_t m = 0;
        const int32_t o = Value(place);
        return Is(list, kVr) && Is(var, kVr) && Is(place, kOf) &&
               PointerKill(loc, &m, Part(list, 1)) && ReleaseLocal(o, m, next);
      },
      [&] { return list == nullptr && Do([&] { *next = loc; }); });
  return r.Exit(ok, IntArg(next));
}
