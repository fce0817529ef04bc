// The image writers: the only way into the code image. Bytes, words, six bytes in a row,
// the shortest push of a constant, jump words, the library routine, and the joiner of
// pending-jump lists.
#include "codegen/codegen.h"
#include "codegen/image.h"
#include "rules/frame.h"
#include "runtime/driver.h"
#include "runtime/functors.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"

namespace {

// Set while a scratch word is written: only then may PutBy store at ScratchStart and above.
bool scratchWriteOpen = false;

class ScratchWrite {
 public:
  ScratchWrite() { scratchWriteOpen = true; }
  ScratchWrite(const ScratchWrite&) = delete;
  ScratchWrite& operator=(const ScratchWrite&) = delete;
  ~ScratchWrite() { scratchWriteOpen = false; }
};

int32_t CellByte(int32_t at) { return ImageMemory[at] & 0xFF; }

// Code is stored below the scratch words; the scratch words only through PutScratchWord.
bool Writable(int32_t at) {
  return at >= 0 && at < ImageSize && (at < ScratchStart || scratchWriteOpen);
}

constexpr Message kPutByMessages[] = {{1, "Too much code @"}};

}  // namespace

// PutByErr(at, err): "Too much code @" and the address.
int PutByErr(int32_t at, int32_t err) { return ReportNumbered(kPutByMessages, err, {}, at); }

// PutBy(in byte, in at, out next) =
//   image allocated, W := TraceWindow
//   ( W = 0 | W = at TraceLevel := 2 | W + 256 = at TraceLevel := 0 | )
//   !1 0 <= at < size  cell[at] := byte & 0xFF  next := at + 1
int PutBy(int32_t byte, int32_t at, int32_t* next) {
  Rule r("PutBy", [&](int32_t e) { return PutByErr(at, e); }, IntArg(byte), IntArg(at));
  int32_t window = 0;
  const bool ok =
      ImageMemory != nullptr && ImageSize >= TraceWindowAddr + 2 &&
      Do([&] { window = CellByte(TraceWindowAddr) * 256 + CellByte(TraceWindowAddr + 1); }) &&
      r.Choice([&] { return window == 0; },
               [&] { return window == at && Do([] { TraceLevel = 2; }); },
               [&] { return WrapAdd(window, TraceWindowSpan) == at && Do([] { TraceLevel = 0; }); },
               [] { return true; }) &&
      r.Arm(1) && Writable(at) && Do([&] {
        ImageMemory[at] = byte & 0xFF;
        *next = at + 1;
      });
  return r.Exit(ok, IntArg(next));
}

// PutIntger(in value, in at, out next) = PutBy(hi, at) PutBy(lo, at + 1) next := at + 2
int PutIntger(int32_t value, int32_t at, int32_t* next) {
  Rule r("PutIntger", IntArg(value), IntArg(at));
  int32_t mid = 0;
  int32_t end = 0;
  const bool ok = PutBy((value & 0xFFFF) >> 8, at, &mid) && PutBy(value & 0xFF, mid, &end) &&
                  Do([&] { *next = end; });
  return r.Exit(ok, IntArg(next));
}

int PutScratchWord(int32_t value, int32_t at, int32_t* next) {
  ScratchWrite open;
  return PutIntger(value, at, next);
}

// Put6Bytes(in b1..b6, in at, out next) = PutBy(b1, at) ... PutBy(b6, at + 5) next := at + 6
int Put6Bytes(int32_t b1, int32_t b2, int32_t b3, int32_t b4, int32_t b5, int32_t b6,
              int32_t at, int32_t* next) {
  Rule r("Put6Bytes", IntArg(b1), IntArg(b2), IntArg(b3), IntArg(b4), IntArg(b5), IntArg(b6),
         IntArg(at));
  int32_t p = at;
  const bool ok = PutBy(b1, p, &p) && PutBy(b2, p, &p) && PutBy(b3, p, &p) && PutBy(b4, p, &p) &&
                  PutBy(b5, p, &p) && PutBy(b6, p, &p) && Do([&] { *next = p; });
  return r.Exit(ok, IntArg(next));
}

// PutConstant(in value, in at, out next) = the shortest push:
//     value > 27   PutBy(01) PutIntger(value)
//   | value >= 0   PutBy(20 + value)
//   | value > -5   PutBy(40 + value)
//   | value < -27  PutBy(01) PutIntger(value)
//   | value < 0    PutBy(20 - value) PutBy(10)
int PutConstant(int32_t value, int32_t at, int32_t* next) {
  Rule r("PutConstant", IntArg(value), IntArg(at));
  int32_t p = at;
  auto word = [&] { return PutBy(OpPushWord, at, &p) && PutIntger(value, p, next); };
  const bool ok = r.Choice(
      [&] { return value > PushSmallMax && word(); },
      [&] { return value >= 0 && PutBy(OpPushSmall + value, at, next); },
      [&] { return value >= PushSmallMin && PutBy(PushSmallNegBase + value, at, next); },
      [&] { return value < PushNegatedMin && word(); },
      [&] { return value < 0 && PutBy(OpPushSmall - value, at, &p) && PutBy(OpNeg, p, next); });
  return r.Exit(ok, IntArg(next));
}

// JumpTo(in kind, in at, in target) =
//   PutIntger(0xC000 - kind * 0x4000 + ((target - at - 2) & 0x3FFF), at)
int JumpTo(int32_t kind, int32_t at, int32_t target) {
  Rule r("JumpTo", IntArg(kind), IntArg(at), IntArg(target));
  int32_t end = 0;
  const int32_t word = WrapAdd(WrapSub(0xC000, WrapMul(kind, 0x4000)),
                               WrapSub(WrapSub(target, at), 2) & JumpFieldMask);
  const bool ok = PutIntger(word, at, &end);
  return r.Exit(ok);
}

// GetMemInt(in at, out v) = 0 <= at  at + 1 < size  v := cell[at] * 256 + cell[at + 1]
int GetMemInt(int32_t at, int32_t* v) {
  Rule r("GetMemInt", IntArg(at));
  const bool ok = ImageMemory != nullptr && at >= 0 && at < ImageSize - 1 &&
                  Do([&] { *v = CellByte(at) * 256 + CellByte(at + 1); });
  return r.Exit(ok, IntArg(v));
}

// ListMerge(in a, in b, out joined) = a empty joined := b | b empty joined := a
//                                    | joined := no(a, b)
int ListMerge(Node* a, Node* b, Node** joined) {
  Rule r("ListMerge", TreeArg(a), TreeArg(b));
  const bool ok = r.Choice(
      [&] { return a == nullptr && Do([&] { *joined = b; }); },
      [&] { return b == nullptr && Do([&] { *joined = a; }); },
      [&] {
        return Do([&] {
          *joined = Build(kNo, nullptr, a, b, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 2);
        });
      });
  return r.Exit(ok, TreeArg(joined));
}

// TreeSee(in t): only its trace lines show t.
int TreeSee(Node* t) {
  Rule r("TreeSee", TreeArg(t));
  return r.Exit(true);
}

// DoLibe(in at, out end) = PutIntger(0x5F55, at) PutIntger(at + 2, 4) the other 28 bytes
//                          end := at + 30
int DoLibe(int32_t at, int32_t* end) {
  Rule r("DoLibe", IntArg(at));
  int32_t p = 0;
  int32_t unused = 0;
  bool ok = PutIntger(UpRecord[0] * 256 + UpRecord[1], at, &p) &&
            PutIntger(at + 2, ProcTableAddr + 2 * UpProcNumber, &unused);
  for (int32_t i = 2; ok && i < UpRecordSize; ++i) ok = PutBy(UpRecord[i], p, &p);
  ok = ok && Do([&] { *end = p; });
  return r.Exit(ok, IntArg(end));
}
