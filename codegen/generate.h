// Steps shared by the generation rules of the driver, expressions and storage access.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "codegen/pending.h"
#include "rules/frame.h"

struct Node;

namespace codegen {

// Child i (1..8) of t, empty when t is no TreeNode or i lies beyond its arity: a node rebuilt
// in place with a smaller arity keeps its old slots, which are no longer its children.
Node* Child(Node* t, int32_t i);

// The trace option: at trace level 1 and above t is shown (TreeSee) at level 1, then the
// level is restored. Writes no code; always matches.
bool TraceOption(RuleBase& r, Node* t);

// Opcode bytes written one after the other from at (PutBy each); next is the address after.
bool PutBytes(std::initializer_list<int32_t> bytes, int32_t at, int32_t* next);

// _Up counts the reference on top, which stays: 60 01.
bool Count(int32_t at, int32_t* next);
// The release of the reference on top: 23 09 05 05.
bool Release(int32_t at, int32_t* next);
// count drops (05) from at.
bool Drops(int32_t count, int32_t at, int32_t* next);
// The release of the reference under the top word, which stays: 06 23 09 05 05.
bool ReleaseUnder(int32_t at, int32_t* next);

// ---- References held across a call in an index ----
// An element's address is formed from its base, then its index. When the index makes a
// call, the call may release the base's reference (store a new array or object where the
// only reference to the old one was): the element would then be read or written in freed
// memory. The access therefore holds that reference: counts it before the index runs and
// releases it once the element has been fetched or stored (HoldsFunctionCall tells whether
// an index calls).

// The reference that an access to `place` holds: from the place down through bt, ki and of
// and through the bases of the elements rx and ad, the first un node, when the index of an
// element passed on the way makes a call; none otherwise (a base in the frame, in the
// global area or in a table is never released).
Node* HeldReference(Node* place);

// un(x) becomes un{1}(x) in place: its code then counts the reference after the null check
// and leaves it twice, the lower copy for the access to release (HeldUnder).
void HoldInPlace(Node* un);
inline constexpr int32_t HeldUnder = 1;

// ---- References held across a call in an argument list ----
// A fixed array that lives in a counted block (an object's field) is passed to an open-array
// parameter by its address, uncounted; so is an address that "&" takes inside one. The call
// holds that block from the argument's evaluation until the callee has returned, whatever
// the other arguments or the callee store meanwhile: the argument counts the block's
// reference where it reads it and keeps it in a frame slot, a word of the caller's frame
// that the compiler adds (no variable names it); the call releases it from there once the
// callee has returned.

// The reference of the counted block into which an argument's address points: the first un
// node below the argument's place (through ki, of, rx, ad and bt); none for an argument that
// is a value, and none when the reference is a frame word (a local or a parameter, which
// keeps its count and which no call can replace).
Node* AddressOwner(Node* argument);

// The owners (AddressOwner) of the arguments of a call's argument list at(prev, arg, mark),
// in argument order.
std::vector<Node*> HeldOwners(Node* arguments);

// The slots that the calls in t hold at once at most: a call takes one slot for each of its
// held arguments, for as long as its arguments and the call run, so a call in one of its
// arguments takes the slots after them. A push (an as without target, a local's initial
// value) takes none here: it pushes its own slots around its value. Nodes that hold no
// running code (HoldsNoRunningCode) take none. Read from the tree alone: no rule runs.
int32_t SlotsNeeded(Node* t);

// The slots of the frame whose code is being generated: count words from frame offset base,
// used of them holding a reference now (a call takes the next ones and gives them back once
// it has released them). A function's slots lie after its declared locals and are pushed
// with its zero words. The start-up code (startup) has none: there base is the end of the
// global area, where a global's initial value that needs slots pushes them for itself.
struct SlotFrame {
  int32_t base = 0;
  int32_t count = 0;
  int32_t used = 0;
  bool startup = false;
};
SlotFrame& Slots();

// Makes frame the slots of the code generated while it lives, and gives the earlier ones
// back when it ends.
class SlotScope {
 public:
  explicit SlotScope(const SlotFrame& frame) : saved_(Slots()) { Slots() = frame; }
  ~SlotScope() { Slots() = saved_; }
  SlotScope(const SlotScope&) = delete;
  SlotScope& operator=(const SlotScope&) = delete;

 private:
  SlotFrame saved_;
};

// Whether n slots from frame offset base stay within the 65535 bytes that a scope may hold.
bool SlotsFit(int32_t base, int32_t n);

// un(x) becomes un(x, of{offset}()) in place: its code then counts the reference after the
// null check and stores a copy into the frame word at offset, for the call to release.
void HoldInSlot(Node* un, int32_t offset);

// Whether t is a reference type (passed as a 2-byte reference): a class reference (a ty whose
// shape is pt) or an open array (a ty whose shape is an ar node with an index range below 0).
// Read from the tree alone: no rule runs.
bool IsReferenceType(Node* t);

}  // namespace codegen

// The rule files that include this header read trees and pending lists and write code through
// these names unqualified.
using codegen::Child;
using codegen::Count;
using codegen::Drops;
using codegen::PutBytes;
using codegen::Release;
using codegen::ReleaseUnder;
using codegen::TraceOption;
using pending::Is;
using pending::Part;
using pending::Value;
