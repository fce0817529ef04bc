// Steps shared by the generation rules of the driver, expressions and storage access.
#pragma once
#include <cstdint>
#include <initializer_list>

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
// parameter by its address, uncounted; so is an address that "&" takes inside one. When a
// call runs after the argument's reference has been read (in a later argument, or in the
// argument's own index), the call may release the block: the callee would then read and
// write freed memory. The call therefore holds that reference: it loads and counts it before
// its result slot, below the words that the callee takes, and releases it once the callee
// has returned. The argument loads the same reference again when no call runs in between.

// The reference of the counted block into which an argument's address points: the first un
// node below the argument's place (through ki, of, rx, ad and bt), whose own path makes no
// call; none for an argument that is a value, and none when the reference is a frame word (a
// local or a parameter, which keeps its count and which no call can replace).
Node* AddressOwner(Node* argument);

// Whether t is a reference type (passed as a 2-byte reference): a class reference (a ty whose
// shape is pt) or an open array (a ty whose shape is an ar node with an index range below 0).
// Read from the tree alone: no rule runs.
bool IsReferenceType(Node* t);

}  // namespace codegen

// The rule files that include this header read trees and pending lists and write code through
// these names unqualified.
using codegen::Child;
using codegen::Count;
using codegen::PutBytes;
using codegen::Release;
using codegen::ReleaseUnder;
using codegen::TraceOption;
using pending::Is;
using pending::Part;
using pending::Value;
