// Steps shared by the generation rules of the driver, expressions and storage access.
#include "codegen/generate.h"

#include <algorithm>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "runtime/functors.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"

namespace codegen {

// Slot 0 is never returned as a child: it holds the node's own value, which Value reads and
// HoldInSlot and HoldInPlace rebuild, so children are slots 1 to arity.
Node* Child(Node* t, int32_t i) {
  TreeNode* node = AsTree(t);
  if (node == nullptr || i < 1 || i > node->arity) return nullptr;
  return node->slot[i];
}

bool TraceOption(RuleBase& r, Node* t) {
  return r.Option([&] {
    return TraceLevel > 0 && Do([&] {
             // The current level is saved and restored around TreeSee so that t is shown at level
             // 1 whatever higher level is set.
             const int32_t saved = TraceLevel;
             TraceLevel = 1;
             TreeSee(t);
             TraceLevel = saved;
           });
  });
}

bool PutBytes(std::initializer_list<int32_t> bytes, int32_t at, int32_t* next) {
  for (int32_t b : bytes) {
    // Stops at the first byte PutBy refuses and leaves next unset, so the caller's address moves
    // on only when every byte was written.
    if (PutBy(b, at, &at) == 0) return false;
  }
  *next = at;
  return true;
}

bool Count(int32_t at, int32_t* next) { return PutBytes({OpCall, UpProcNumber}, at, next); }

bool Release(int32_t at, int32_t* next) {
  // 20+3 is 23, the release call number pushed in one byte.
  return PutBytes({OpPushSmall + SysRelease, OpSysOp, OpDrop, OpDrop}, at, next);
}

bool Drops(int32_t count, int32_t at, int32_t* next) {
  for (int32_t i = 0; i < count; ++i) {
    if (!PutBy(OpDrop, at, &at)) return false;
  }
  *next = at;
  return true;
}

bool ReleaseUnder(int32_t at, int32_t* next) {
  // The swap brings the held reference to the top for Release, so the value that lay above it ends
  // up on top again afterwards.
  return PutBy(OpSwap, at, &at) && Release(at, next);
}

namespace {

// The first un node below `place`, down through bt, ki, of and the bases of the elements rx
// and ad; none when another node comes first. indexCalls tells whether the index of an
// element passed on the way makes a call.
Node* BaseReference(Node* place, bool* indexCalls) {
  *indexCalls = false;
  // Only child 1 is followed, because each accepted node's base is its first child; the walk ends
  // at an un, at a node of another kind or at an empty child.
  for (Node* t = place; t != nullptr; t = Child(t, 1)) {
    if (Is(t, kUn)) return t;
    if (Is(t, kRx) || Is(t, kAd)) {
      *indexCalls = *indexCalls || HoldsFunctionCall(Child(t, 2));
    } else if (!Is(t, kBt) && !Is(t, kKi) && !Is(t, kOf)) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

Node* HeldReference(Node* place) {
  bool indexCalls = false;
  Node* un = BaseReference(place, &indexCalls);
  // An un found with no calling index gives none: nothing can release the base between its load
  // and the access.
  return indexCalls ? un : nullptr;
}

Node* AddressOwner(Node* argument) {
  bool indexCalls = false;
  Node* un = BaseReference(argument, &indexCalls);
  // When the argument is the un node itself, it passes the reference as a value, not an address
  // into the block.
  if (un == nullptr || un == argument) return nullptr;
  Node* source = Child(Child(un, 1), 1);
  // un(dr(of())) with an of that has no child 1 reads a frame word, such as a local at offset 6.
  const bool frameWord = Is(Child(un, 1), kDr) && Is(source, kOf) && Child(source, 1) == nullptr;
  return frameWord ? nullptr : un;
}

std::vector<Node*> HeldOwners(Node* arguments) {
  std::vector<Node*> owners;
  for (Node* at = arguments; Is(at, kAt); at = Child(at, 1)) {
    Node* owner = AddressOwner(Child(at, 2));
    // The list is walked from its last argument back through child 1, so inserting at the front
    // restores argument order: at(at(-, a1), a2) visits a2, then a1.
    if (owner != nullptr) owners.insert(owners.begin(), owner);
  }
  return owners;
}

int32_t SlotsNeeded(Node* t) {
  TreeNode* node = AsTree(t);
  if (node == nullptr || HoldsNoRunningCode(t)) return 0;
  if (Is(t, kAs) && Child(t, 2) == nullptr) return SlotsNeeded(Child(t, 1));
  // An fc's child 1 is the code before it, which runs before its arguments.
  const bool call = Is(t, kFc);
  int32_t inner = 0;
  // An fc's arguments start at child 2; the deepest child decides because children run one after
  // another.
  for (int32_t i = call ? 2 : 1; i <= node->arity && i <= MaxArity; ++i) {
    inner = std::max(inner, SlotsNeeded(node->slot[i]));
  }
  if (!call) return inner;
  const int32_t own = static_cast<int32_t>(HeldOwners(Child(t, 2)).size());
  // A call with two held arguments, one containing a call that needs 1 slot, needs max(child 1, 2
  // + 1) = 3.
  return std::max(SlotsNeeded(Child(t, 1)), own + inner);
}

SlotFrame& Slots() {
  static SlotFrame frame;
  return frame;
}

bool SlotsFit(int32_t base, int32_t n) {
  // The end is summed in 64 bits so that a large base plus 2n cannot wrap; base 6 with 3 slots
  // ends at 12.
  return base >= FirstLocalOffset && n >= 0 && static_cast<int64_t>(base) + 2 * int64_t{n} <= 0xFFFF;
}

void HoldInSlot(Node* un, int32_t offset) {
  Node* slot = Build(kOf, MakeIntLeaf(offset), nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, 1);
  // Rebuilt with arity 2, keeping slot 0, so child 2 becomes the of node that CodExGen1 takes as
  // the frame slot to store into.
  ReplaceTree(un, Build(kUn, AsTree(un)->slot[0], Child(un, 1), slot, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 2));
}

bool IsReferenceType(Node* t) {
  Node* shape = Child(t, 3);
  if (!Is(t, kTy)) return false;
  if (Is(shape, kPt)) return true;
  Node* upper = Child(Child(Child(shape, 1), 3), 2);  // ar(ty(-, sz, rn(lo, upper, ..)), ..)
  return Is(shape, kAr) && Is(upper, kCn) && pending::Value(upper) < 0;
}

void HoldInPlace(Node* un) {
  // Arity 1 drops any slot child; value HeldUnder selects the count-and-dup branch of un in
  // CodExGen1.
  ReplaceTree(un, Build(kUn, MakeIntLeaf(HeldUnder), Child(un, 1), nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, 1));
}

}  // namespace codegen

// The start-up code's slots begin at the end of the global area, with none counted or used yet.
void StartupSlots(int32_t areaEnd) { codegen::Slots() = codegen::SlotFrame{areaEnd, 0, 0, true}; }
