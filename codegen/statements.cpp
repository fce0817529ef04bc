// Statement code: line records, assignments and pushes, calls, if, while, do, break,
// continue, switch with its case groups, return, task starts and blocks of zero words.
// Each statement's child 1 is the code before it, generated first; the statement's own code
// follows it. Jumps whose targets are not known yet are left as zero holes and listed in the
// pending list (codegen/pending.h); loops, switches and case groups get their address marks.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/sets.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"

namespace {

// Reach of the 14-bit jumps of if, do and switch code; a while loop's backward jump.
constexpr int32_t BodyLimit = 0x2000;
constexpr int32_t WhileLimit = 0x1FFE;

// A switch whose labels span fewer values than this is never too sparse.
constexpr int64_t DenseSpan = 256;

constexpr Message kCoStmGenMessages[] = {
    {1, "Undefined function or method %1"},
    {2, "Too much code in body of 'if'"},
    {3, "Too much code in body of 'while'"},
    {4, "Too much code in body of 'do'"},
    {5, "Switch cases too sparse"},
    {6, "Switch has no cases"},
    {7, "Too much code in body of 'switch'"},
};

int CoStmGenErr(int32_t name, int32_t err) { return ReportMessage(kCoStmGenMessages, err, {name}); }

int32_t LoopMark(int32_t start, int32_t end) {
  return static_cast<int32_t>(static_cast<uint32_t>(start) * 65536u + static_cast<uint32_t>(end));
}

// count bytes 20 (push 0) from at.
bool PushZeros(int32_t count, int32_t at, int32_t* next) {
  *next = at;
  for (int32_t i = 0; i < count; ++i) {
    if (!PutBy(OpPushSmall, *next, next)) return false;
  }
  return true;
}

// The latest address where a jump lands (the end of an if, the start of a do loop, a case
// group's entry). A line record that ends just there is skipped by the jump, so the record
// written next at that address is a record of its own, not a raise of the skipped one.
// Cleared by each new record; a compile's first record is a new one (LastLineEnd starts at
// 0), so nothing of an earlier compile is left when it counts.
int32_t landing = 0;

bool Landing(int32_t at) {
  landing = at;
  return true;
}

// nn{line}(code): a line record 00 hi lo after the code, or, when no code was written since
// the last record and no jump lands between them, that record's number raised to line. So a
// record holds on every path that reaches it.
bool LineRecord(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0, last = 0, lastEnd = 0, at = 0;
  const int32_t line = Value(stmt);
  return Is(stmt, kNn) && CodeGen(loc, &a, pending, Part(stmt, 1)) && TraceOption(r, stmt) &&
         GetMemInt(LastLineAddr, &last) && GetMemInt(LastLineEndAddr, &lastEnd) &&
         r.MarkedChoice(
             [&] {
               return a == lastEnd && a != landing && r.Option([&] {
                        return last < line && PutIntger(line, a - 2, &at) &&
                               PutScratchWord(line, LastLineAddr, &at) &&
                               PutScratchWord(a, LastLineEndAddr, &at);
                      }) &&
                      Do([&] { *newLoc = a; });
             },
             [&] {
               return PutIntger(line, a + 1, &at) && PutScratchWord(line, LastLineAddr, &at) &&
                      PutScratchWord(a + 3, LastLineEndAddr, &at) && Do([&] {
                        *newLoc = a + 3;
                        landing = 0;
                      });
             });
}

// The store form of an assignment after its value: for a counted reference (pt) the new value
// is counted first, then the old one fetched and released, so that p = p never frees a live
// object; pm releases the old value only. Then the store into the target.
bool Store(RuleBase& r, int32_t at, int32_t* newLoc, Node** p, Node* target, Node* mode,
           Node* valueList) {
  int32_t fetched = at;
  Node* fetchList = nullptr;
  Node* storeList = nullptr;
  Node* q = valueList;
  return r.MarkedChoice(
             [&] {
               return Is(mode, kPt) && Count(at, &fetched) &&
                      GenVarAcc(1, fetched, &fetched, &fetchList, target) &&
                      Release(fetched, &fetched) && ListMerge(fetchList, valueList, &q);
             },
             [&] {
               return Is(mode, kPm) && GenVarAcc(1, at, &fetched, &fetchList, target) &&
                      Release(fetched, &fetched) && ListMerge(fetchList, valueList, &q);
             },
             [&] { return Do([&] { fetched = at; }); }) &&
         GenVarAcc(-1, fetched, newLoc, &storeList, target) && ListMerge(storeList, q, p);
}

// Whether the store into target needs the store of a place that makes a call (StoreOnce):
// the place of a reference, whose old value is fetched before the store (the place would
// otherwise be formed, and its calls made, twice), or a place that holds a reference.
bool CallInPlace(Node* target, Node* mode) {
  return target != nullptr && !Is(mode, kMt) && HoldsFunctionCall(target) &&
         (Is(mode, kPt) || Is(mode, kPm) || codegen::HeldReference(target) != nullptr);
}

// The store of as{type}(code, target, value, mode) into a place that makes a call, after the
// code before it: the place is formed once, its calls made once, and a reference that a call
// in an index could release is held (counted) until the store is done.
//   [value] [ 60 01 for pt ]
//   [ the held reference, counted: [held] 60 01 06; the place loads it again ]
//   ( pt, pm: [address] 04 0C 23 09 05 05 0D | [store] )
//   [ the held reference released: 23 09 05 05 ]
// A held reference that itself comes from an index with a call cannot be loaded twice: the
// place comes first then, its un marked to count the reference and keep it under the address
// (un{1}), and the value follows:
//   [address] [value] [ 60 01 for pt ] 06 [ pt, pm: 04 0C 23 09 05 05 ] ( 0D | 20 07 )
//   23 09 05 05
bool StoreOnce(RuleBase& r, int32_t at, int32_t* newLoc, Node** p, Node* stmt) {
  Node* target = Part(stmt, 2);
  Node* mode = Part(stmt, 4);
  Node* held = codegen::HeldReference(target);
  Node* place = Is(target, kBt) ? Part(target, 1) : target;
  const bool replaces = Is(mode, kPt) || Is(mode, kPm);
  Node* valueList = nullptr;
  Node* heldList = nullptr;
  Node* placeList = nullptr;
  Node* q = nullptr;
  auto value = [&] {
    return CodeGen(at, &at, &valueList, Part(stmt, 3)) && TraceOption(r, stmt) &&
           (!Is(mode, kPt) || Count(at, &at));
  };
  auto releaseOld = [&] {
    return !replaces || (PutBytes({OpDup, OpFetch}, at, &at) && Release(at, &at));
  };
  auto releaseHeld = [&] { return held == nullptr || Release(at, &at); };
  auto valueFirst = [&] {
    return value() &&
           (held == nullptr ||
            (CodeGen(at, &at, &heldList, held) && Count(at, &at) && PutBy(OpSwap, at, &at))) &&
           (replaces ? GenVarAcc(0, at, &at, &placeList, target) && releaseOld() &&
                           PutBy(OpStore, at, &at)
                     : GenVarAcc(-1, at, &at, &placeList, target));
  };
  auto placeFirst = [&] {
    codegen::HoldInPlace(held);
    return GenVarAcc(0, at, &at, &placeList, place) && value() && PutBy(OpSwap, at, &at) &&
           releaseOld() &&
           (Is(target, kBt) ? PutBytes({OpPushSmall, OpBound}, at, &at) : PutBy(OpStore, at, &at));
  };
  return (held != nullptr && HoldsFunctionCall(Part(held, 1)) ? placeFirst() : valueFirst()) &&
         releaseHeld() && Do([&] { *newLoc = at; }) && ListMerge(valueList, heldList, &q) &&
         ListMerge(q, placeList, p);
}

// The place of the variable that a push as(vr(..), -, value, mode) or as(nn(vr(..)), ..)
// makes.
Node* PushedPlace(Node* stmt) {
  Node* var = Is(Part(stmt, 1), kNn) ? Part(Part(stmt, 1), 1) : Part(stmt, 1);
  return Part(var, 4);
}

// The slots of an assignment that its frame's slots cannot serve (0 for any other): a push,
// which makes a local's word while the frame's own slots are not pushed yet, and in the
// start-up code the store of a global's initial value. Its place in *base: the push's own
// word, or the end of the global area.
int32_t SlotsApart(Node* stmt, int32_t* base) {
  Node* target = Part(stmt, 2);
  const codegen::SlotFrame& frame = codegen::Slots();
  if (target == nullptr) {
    Node* place = PushedPlace(stmt);
    *base = Is(place, kOf) && Part(place, 1) == nullptr ? Value(place) : 0;
    return codegen::SlotsNeeded(Part(stmt, 3));
  }
  *base = frame.base;
  return frame.startup ? std::max(codegen::SlotsNeeded(target), codegen::SlotsNeeded(Part(stmt, 3)))
                       : 0;
}

// as{type}(code, target, value, mode): the value, then a push (no target), a counted push,
// a memory-mapped store (mode mt) or a store; a store into a place that makes a call as
// StoreOnce. An assignment whose calls hold arguments in slots apart (SlotsApart) pushes
// them first and drops them after; a push then stores its value into its own word, the
// first slot:
//   20 (n times) [assignment] ( 5x yy 05 (n - 1 times) for a push | 05 (n times) )
bool Assignment(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  Node* target = Part(stmt, 2);
  Node* mode = Part(stmt, 4);
  int32_t a = 0, v = 0, at = 0, end = 0, base = 0;
  Node* codeList = nullptr;
  Node* valueList = nullptr;
  Node* addressList = nullptr;
  Node* slotList = nullptr;
  Node* p = nullptr;
  const int32_t apart = Is(stmt, kAs) ? SlotsApart(stmt, &base) : 0;
  std::optional<codegen::SlotScope> scope;
  auto plain = [&] {
    return CodeGen(a, &v, &valueList, Part(stmt, 3)) && TraceOption(r, stmt) &&
           r.MarkedChoice(
               [&] {
                 return target == nullptr && mode == nullptr && Do([&] {
                          end = v;
                          p = valueList;
                        });
               },
               [&] {
                 return target == nullptr && Is(mode, kPt) && Count(v, &end) &&
                        Do([&] { p = valueList; });
               },
               [&] {
                 return Is(mode, kMt) && GenVarAcc(0, v, &at, &addressList, target) &&
                        PutBytes({OpMapped, OpStore}, at, &end) &&
                        ListMerge(addressList, valueList, &p);
               },
               [&] { return Store(r, v, &end, &p, target, mode, valueList); });
  };
  auto pushSlots = [&] {
    if (apart == 0) return true;
    if (!codegen::SlotsFit(base, apart)) return false;
    scope.emplace(codegen::SlotFrame{base, apart, 0, false});
    return PushZeros(apart, a, &a);
  };
  auto dropSlots = [&] {
    if (apart == 0) {
      *newLoc = end;
      return true;
    }
    scope.reset();
    if (target != nullptr) return Drops(apart, end, newLoc);
    return GenVarAcc(-1, end, &end, &slotList, PushedPlace(stmt)) && Drops(apart - 1, end, newLoc);
  };
  return Is(stmt, kAs) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) && pushSlots() &&
         (CallInPlace(target, mode) ? StoreOnce(r, a, &end, &p, stmt) : plain()) && dropSlots() &&
         ListMerge(codeList, p, pending);
}

// fc{callee}(code, arguments, nt{name}(), nn{size}()): a zero word per started pair of result
// bytes, the arguments, 40 00 (the global base), OpCall of the callee's procedure number.
// Each argument that passes an address into a counted block (codegen::HeldOwners) takes the
// next free slot of the frame: its owner's un becomes un(x, of{slot}()), which counts the
// reference when the argument reads it and keeps it in the slot; once the call has returned,
// the slots are released, the last first: [4x yy] 23 09 05 05 each.
bool Call(RuleBase& r, int32_t& name, int32_t loc, int32_t* newLoc, Node** pending,
          Node* stmt) {
  int32_t a = 0, at = 0, number = 0, size = 0;
  Node* codeList = nullptr;
  Node* argumentList = nullptr;
  codegen::SlotFrame& frame = codegen::Slots();
  const int32_t first = frame.used;
  std::vector<Node*> owners;
  auto hold = [&] {
    owners = codegen::HeldOwners(Part(stmt, 2));
    const auto n = static_cast<int32_t>(owners.size());
    if (n > frame.count - first) return false;
    for (int32_t i = 0; i < n; ++i) codegen::HoldInSlot(owners[i], frame.base + 2 * (first + i));
    frame.used = first + n;
    return true;
  };
  auto release = [&] {
    for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner) {
      Node* list = nullptr;
      if (!GenVarAcc(1, at, &at, &list, Part(*owner, 2)) || !Release(at, &at)) return false;
    }
    *newLoc = at;
    return true;
  };
  const bool ok =
      Is(stmt, kFc) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) && Do([&] {
        number = Value(stmt);
        name = Value(Part(stmt, 3));
        size = Value(Part(stmt, 4));
      }) &&
      TraceOption(r, stmt) && hold() && r.Arm(1) && number > 0 &&
      PushZeros(size > 0 ? (size + 1) / 2 : 0, a, &at) &&
      CodeGen(at, &at, &argumentList, Part(stmt, 2)) && PutBytes({OpLoadLocal, 0}, at, &at) &&
      PutIntger((OpCall << 8) + number, at, &at) && release() &&
      ListMerge(codeList, argumentList, pending);
  frame.used = first;
  return ok;
}

// The continues of a do loop's body go to the condition test: the holes of the nx entries of
// `loop` in the body's list become jumps to `condition`, and the entries leave the list. The
// loop's own repeat, the then part of its lowered test, is not in that list and keeps its
// jump to the loop's start.
Node* ContinuesToCondition(Node* bodyList, Node* loop, int32_t condition) {
  return pending::Without(bodyList, [&](Node* entry) {
    if (!Is(entry, kNx) || Part(entry, 0) != loop) return false;
    JumpTo(1, Value(Part(entry, 2)), condition);
    return true;
  });
}

// if(code, cond, then, else): [code] [cond] JZ [then] and, with an else, JMP [else]. Its
// end is where the JZ (or the JMP) lands.
bool IfStatement(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0, b = 0, c = 0, e = 0, skip = 0;
  Node* codeList = nullptr;
  Node* condList = nullptr;
  Node* thenList = nullptr;
  Node* elseList = nullptr;
  Node* first = nullptr;
  Node* second = nullptr;
  return Is(stmt, kIf) && ZerOptimiz(stmt) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) &&
         CodeGen(a, &b, &condList, Part(stmt, 2)) && TraceOption(r, stmt) &&
         CodeGen(b + 2, &c, &thenList, Part(stmt, 3)) &&
         r.MarkedChoice(
             [&] {
               return Part(stmt, 4) != nullptr && CodeGen(c + 2, &e, &elseList, Part(stmt, 4)) &&
                      JumpTo(1, c, e) && Do([&] {
                        *newLoc = e;
                        skip = 2;
                      });
             },
             [&] {
               return Do([&] {
                 *newLoc = c;
                 skip = 0;
                 elseList = nullptr;
               });
             }) &&
         JumpTo(0, b, c + skip) && Do([&] {
           // The lowered test of a do loop: lp(code, if(body, cond, nx{lp}(), ex{lp}())).
           Node* loop = Part(Part(stmt, 3), 0);
           if (Is(Part(stmt, 3), kNx) && Is(loop, kLp) && Part(loop, 2) == stmt) {
             codeList = ContinuesToCondition(codeList, loop, a);
           }
         }) &&
         ListMerge(codeList, condList, &first) && ListMerge(thenList, elseList, &second) &&
         ListMerge(first, second, pending) && Landing(*newLoc) && r.Arm(2) &&
         *newLoc - c < BodyLimit && c - b < BodyLimit;
}

// wh(code, test): S: [test] JMP S; the loop is marked S * 65536 + its end.
bool WhileLoop(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t s = 0, e = 0;
  Node* codeList = nullptr;
  Node* testList = nullptr;
  return Is(stmt, kWh) && CodeGen(loc, &s, &codeList, Part(stmt, 1)) &&
         CodeGen(s, &e, &testList, Part(stmt, 2)) && TraceOption(r, stmt) && JumpTo(1, e, s) &&
         Do([&] { *newLoc = e + 2; }) && ListMerge(codeList, testList, pending) &&
         Decorate(LoopMark(s, e + 2), stmt) && r.Arm(3) && e - s <= WhileLimit;
}

// ex{target}(code) and nx{target}(code): a hole after the code and its entry.
bool BreakOrContinue(RuleBase& r, int32_t kind, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0;
  Node* codeList = nullptr;
  return Is(stmt, kind) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) && TraceOption(r, stmt) &&
         Do([&] {
           *newLoc = a + 2;
           *pending = pending::Hole(kind, Part(stmt, 0), codeList, a);
         });
}

// lp(code, test): S: [test], the test holding the body; marked S * 65536 + its end. The
// repeat lands at S.
bool DoLoop(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t s = 0, e = 0;
  Node* codeList = nullptr;
  Node* testList = nullptr;
  return Is(stmt, kLp) && CodeGen(loc, &s, &codeList, Part(stmt, 1)) && Landing(s) &&
         CodeGen(s, &e, &testList, Part(stmt, 2)) && TraceOption(r, stmt) &&
         Do([&] { *newLoc = e; }) && ListMerge(codeList, testList, pending) &&
         Decorate(LoopMark(s, e), stmt) && r.Arm(4) && e - s < BodyLimit;
}

// The dispatch after the selector, from c: push min, 1D 04 04 20 17, a JZ hole at d + 5,
// push (max - min), 16, a JZ hole at f + 1, 04 1C 0F; the table follows at *table.
bool Dispatch(int32_t c, int32_t min, int32_t max, int32_t* d, int32_t* f, int32_t* table) {
  int32_t at = 0;
  return PutConstant(min, c, d) &&
         PutBytes({OpSub, OpDup, OpDup, OpPushSmall, OpGreaterEq}, *d, &at) &&
         PutConstant(static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(min)),
                     *d + 7, f) &&
         PutBy(OpLessEq, *f, &at) && PutBytes({OpDup, OpAdd, OpJumpIndexed}, *f + 3, table);
}

// The table entries of the values from min to max that are no label: JMP to target. max is
// a label unless every label lies below -65536: max then keeps its start value -65536, and
// its entry, which the range check lets through, is a gap too.
bool Gaps(int32_t table, int32_t min, int32_t max, Node* labels, int32_t target) {
  for (int64_t v = min; v < max; ++v) {
    if (!notinset(static_cast<int32_t>(v), labels)) continue;
    if (!JumpTo(1, static_cast<int32_t>(table + 2 * (v - min)), target)) return false;
  }
  return InSet(max, labels) ||
         JumpTo(1, static_cast<int32_t>(table + 2 * (static_cast<int64_t>(max) - min)), target);
}

// sw(code, selector, groups):
//   [code] JMP B [groups] B: [selector] push min 1D 04 04 20 17 JZ X2 push (max - min) 16
//   JZ X1 04 1C 0F table X2: 05 X1: 05 [JMP T]
// A selector below min leaves two words when it leaves the dispatch, one above max one word:
// X2 and X1 drop them before the default T (the default group's entry, or the end of the
// switch, where the drops end without a jump). The list handed up holds no case group of this
// switch, so an enclosing switch dispatches only its own groups.
bool Switch(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0, b = 0, c = 0, d = 0, f = 0, table = 0, count = 0, min = 0, max = 0;
  int32_t drops = 0, target = 0, at = 0;
  int64_t span = 0;
  Node* codeList = nullptr;
  Node* groupList = nullptr;
  Node* selectorList = nullptr;
  Node* dflt = nullptr;
  Node* labels = nullptr;
  Node* outer = nullptr;
  return Is(stmt, kSw) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) &&
         CodeGen(a + 2, &b, &groupList, Part(stmt, 3)) && TraceOption(r, stmt) &&
         JumpTo(1, a, b) && CodeGen(b, &c, &selectorList, Part(stmt, 2)) &&
         CaseRange(&dflt, &count, &min, &max, &labels, groupList) &&
         Do([&] { span = static_cast<int64_t>(max) - min; }) && r.Arm(5) &&
         (span < 2 * static_cast<int64_t>(count) || span < DenseSpan) && r.Arm(6) &&
         min <= max && Dispatch(c, min, max, &d, &f, &table) && Do([&] {
           drops = table + 2 * static_cast<int32_t>(span + 1);
           *newLoc = drops + 2 + (dflt != nullptr ? 2 : 0);
         }) &&
         r.Arm(7) && *newLoc - a < BodyLimit && Decorate(*newLoc, stmt) &&
         Do([&] { target = dflt != nullptr ? Value(dflt) : *newLoc; }) &&
         PutBytes({OpDrop, OpDrop}, drops, &at) &&
         (dflt == nullptr || JumpTo(1, at, target)) && JumpTo(0, d + 5, drops) &&
         JumpTo(0, f + 1, drops + 1) && Do([&] {
           if (TraceLevel > 0) {
             PutCh(TraceStream, 0xA5);
             TraceLevel += 3;
             PrintTree(labels, 999, 0);
             TraceLevel -= 3;
           }
         }) &&
         Gaps(table, min, max, labels, target) && CaseJumps(table, min, groupList) &&
         ListMerge(codeList, pending::Without(groupList, [](Node* e) { return Is(e, kCs); }),
                   &outer) &&
         ListMerge(outer, selectorList, pending);
}

// cs(earlier, label, statements): the earlier groups, then this group's statements, whose
// first byte is the group's entry address, where the dispatch lands.
bool CaseGroup(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0;
  Node* earlierList = nullptr;
  Node* statementList = nullptr;
  Node* rest = nullptr;
  return Is(stmt, kCs) && CodeGen(loc, &a, &earlierList, Part(stmt, 1)) && Landing(a) &&
         CodeGen(a, newLoc, &statementList, Part(stmt, 3)) && TraceOption(r, stmt) &&
         ListMerge(earlierList, statementList, &rest) &&
         Do([&] { *pending = pending::Entry(kCs, stmt, rest, Part(stmt, 2)); }) &&
         Decorate(a, stmt);
}

// rt{fn}(code, value, result, mode): the value (counted for mode pt) stored into the result
// slot, then a hole for the jump to the function's exit.
bool Return(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0, v = 0, end = 0;
  Node* codeList = nullptr;
  Node* valueList = nullptr;
  Node* storeList = nullptr;
  Node* q = nullptr;
  Node* rest = nullptr;
  return Is(stmt, kRt) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) &&
         TraceOption(r, stmt) &&
         r.MarkedChoice(
             [&] {
               return Part(stmt, 2) != nullptr && CodeGen(a, &v, &valueList, Part(stmt, 2)) &&
                      (!Is(Part(stmt, 4), kPt) || Count(v, &v)) &&
                      GenVarAcc(-1, v, &end, &storeList, Part(stmt, 3)) &&
                      ListMerge(storeList, valueList, &q);
             },
             [&] {
               return Do([&] {
                 end = a;
                 q = nullptr;
               });
             }) &&
         ListMerge(codeList, q, &rest) && Do([&] {
           *newLoc = end + 2;
           *pending = pending::Hole(kRt, Part(stmt, 0), rest, end);
         });
}

// The task set-up of FORK after the task's code at b, ending with 08.
bool ForkSetup(int32_t b, int32_t* next) {
  int32_t at = 0;
  return PutBytes({0x04, 0x04, 0x22, 0x1C, 0x60, 0x00}, b, &at) && PutConstant(b + 4, at, &at) &&
         PutBytes({0x1D, 0x06, 0x0D, 0x04, 0x26, 0x1C, 0x24, 0x60, 0x00, 0x1C, 0x06, 0x0D, 0x08},
                  at, next);
}

// ac(code, task, kind): the task's code, then 08 (COCALL, kind empty) or the FORK set-up.
bool TaskStart(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0, b = 0;
  Node* codeList = nullptr;
  Node* taskList = nullptr;
  Node* kind = Part(stmt, 3);
  return Is(stmt, kAc) && CodeGen(loc, &a, &codeList, Part(stmt, 1)) &&
         CodeGen(a, &b, &taskList, Part(stmt, 2)) && TraceOption(r, stmt) &&
         r.MarkedChoice([&] { return kind == nullptr && PutBy(OpTransfer, b, newLoc); },
                        [&] { return Is(kind, kNo) && ForkSetup(b, newLoc); }) &&
         ListMerge(codeList, taskList, pending);
}

// n zero words: n pushes of 0 up to 9; from 10 on a counted loop
//   push (n - 1) L: 20 06 21 1D 04 11 JZ L
// that leaves a zero under the counter on each pass and the counter's final 0 last.
bool ZeroWords(int32_t n, int32_t at, int32_t* next) {
  if (n < 10) return PushZeros(n, at, next);
  int32_t loop = 0, end = 0;
  return PutConstant(n - 1, at, &loop) &&
         PutBytes({OpPushSmall, OpSwap, OpPushSmall + 1, OpSub, OpDup, OpNot}, loop, &end) &&
         JumpTo(0, end, loop) && Do([&] { *next = end + 2; });
}

// zz{n}(code): the code, then n zero words.
bool ZeroBlock(RuleBase& r, int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t a = 0;
  return Is(stmt, kZz) && CodeGen(loc, &a, pending, Part(stmt, 1)) && TraceOption(r, stmt) &&
         ZeroWords(Value(stmt), a, newLoc);
}

// A constant that reads 0: cn{0}() (cn{}() included), or a named constant of that value,
// as the null constant df{null}(..., cn{}()).
bool IsZero(Node* t) {
  if (Is(t, kDf)) t = Part(t, 3);
  return Is(t, kCn) && Value(t) == 0;
}

// if(c1, x, c3, c4) in place of the if node t.
bool TestOnly(Node* t, Node* x) {
  ReplaceTree(t, Build(kIf, nullptr, Part(t, 1), x, Part(t, 3), Part(t, 4), nullptr, nullptr,
                       nullptr, nullptr, 4));
  return true;
}

}  // namespace

// CoStmGen(in loc; out newLoc, pending; in stmt) =
//     nn{line}(code)                        line record
//   | as{type}(code, target, value, mode)   assignment, push, POKE, mmPOKE
//   | fc{callee}(code, args, nt, nn)        call
//   | if(code, cond, then, else)            if
//   | wh(code, test)                        while
//   | ex{target}(code)                      break
//   | nx{target}(code)                      continue
//   | lp(code, test)                        do
//   | sw{type}(code, selector, groups)      switch
//   | cs(earlier, label, statements)        case group
//   | rt{fn}(code, value, result, mode)     return
//   | ac(code, task, kind)                  FORK, COCALL
//   | zz{n}(code)                           zero words
int CoStmGen(int32_t loc, int32_t* newLoc, Node** pending, Node* stmt) {
  int32_t name = 0;
  Rule r("CoStmGen", [&](int32_t e) { return CoStmGenErr(name, e); }, TreeArg(stmt), IntArg(loc));
  const bool ok = r.Choice(
      [&] { return LineRecord(r, loc, newLoc, pending, stmt); },
      [&] { return Assignment(r, loc, newLoc, pending, stmt); },
      [&] { return Call(r, name, loc, newLoc, pending, stmt); },
      [&] { return IfStatement(r, loc, newLoc, pending, stmt); },
      [&] { return WhileLoop(r, loc, newLoc, pending, stmt); },
      [&] { return BreakOrContinue(r, kEx, loc, newLoc, pending, stmt); },
      [&] { return BreakOrContinue(r, kNx, loc, newLoc, pending, stmt); },
      [&] { return DoLoop(r, loc, newLoc, pending, stmt); },
      [&] { return Switch(r, loc, newLoc, pending, stmt); },
      [&] { return CaseGroup(r, loc, newLoc, pending, stmt); },
      [&] { return Return(r, loc, newLoc, pending, stmt); },
      [&] { return TaskStart(r, loc, newLoc, pending, stmt); },
      [&] { return ZeroBlock(r, loc, newLoc, pending, stmt); });
  return r.Exit(ok, IntArg(newLoc), TreeArg(pending));
}

// ZerOptimiz(in t) =
//     if(c1, ne(x, zero), c3, c4)   t becomes if(c1, x, c3, c4)
//   | if(c1, ne(zero, x), c3, c4)   t becomes if(c1, x, c3, c4)
//   | if(...)                       unchanged
// The if jumps when its condition is 0, so x alone tests what x != 0 tests.
int ZerOptimiz(Node* t) {
  Rule r("ZerOptimiz", TreeArg(t));
  Node* cond = Part(t, 2);
  const bool ok = r.Choice(
      [&] { return Is(t, kIf) && Is(cond, kNe) && IsZero(Part(cond, 2)) && TestOnly(t, Part(cond, 1)); },
      [&] { return Is(t, kIf) && Is(cond, kNe) && IsZero(Part(cond, 1)) && TestOnly(t, Part(cond, 2)); },
      [&] { return Is(t, kIf); });
  return r.Exit(ok);
}
