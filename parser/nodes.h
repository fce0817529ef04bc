// Node building and reading for the parser rules: a node of the given functor and slot 0
// whose arity is the number of children passed, and the child slots of a node.
#pragma once
#include <cstdint>

#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

// A node made (and traced) by Build: functor, slot 0 and 0 to 8 children, arity their count.
template <class... Children>
Node* MakeNode(int32_t functor, Node* slot0, Children... children) {
  static_assert(sizeof...(Children) <= MaxArity, "a node has at most eight children");
  Node* c[MaxArity] = {children...};
  return Build(functor, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
               static_cast<int32_t>(sizeof...(Children)));
}

// Slot i of a TreeNode (0 the annotation, 1..8 the children), whatever its arity; empty
// for an empty node or a node of another kind.
inline Node* Slot(Node* t, int i) {
  TreeNode* n = AsTree(t);
  return n != nullptr ? n->slot[i] : nullptr;
}

// Whether t is a TreeNode of functor f (the functor test of treepart).
inline bool IsNode(Node* t, int32_t functor) {
  Node* reached = nullptr;
  return treepart(t, 9, functor, &reached) != 0;
}

// A fixed array (an array type whose upper index bound is 0 or more) is stored in place:
// read as a value it is its address, an uncounted reference to storage that it does not own.
inline bool IsFixedArray(Node* type) {
  int32_t upper = 0;
  int32_t elemSize = 0;
  return IsNode(Slot(type, 3), kAr) && ArrayBounds(&upper, &elemSize, type) != 0 &&
         upper >= 0;
}

// The largest fixed array, and the largest array of a constant count, in bytes: the index
// check compares the scaled index with the limit as signed 16-bit words, so no byte beyond
// offset 32767 could be reached.
inline constexpr int32_t kArrayByteLimit = 32767;
inline constexpr const char kArrayTooLarge[] =
    "Too much storage: an array holds at most 32767 bytes";
// count elements of elemSize bytes fit an array (a count of 0 or less holds no byte).
inline bool ArrayFits(int32_t count, int32_t elemSize) {
  return int64_t{count} * elemSize <= kArrayByteLimit;
}

// The base of a place: what is left of it below its offsets and member markers.
inline Node* PlaceBase(Node* place) {
  while (IsNode(place, kOf) || IsNode(place, kKi)) place = Slot(place, 1);
  return place;
}

// Whether the place of a fixed array read as a value is a constant table (tk) or lies in the
// global area (gl, bg), reached through offsets and member markers alone: storage that
// outlives every call and carries the header of a reference. The frame (an empty base,
// in()) and objects (reached through a fetched reference, dr) are released when the function
// returns; a device array (an absolute address, cn) has no header. The one fetch allowed is
// that of a final object at top level (bg), which is stored in place in the global area:
// its fetch is the object's own address.
inline bool StaticStorage(Node* place) {
  place = PlaceBase(place);
  if (IsNode(place, kDr)) return IsNode(PlaceBase(Slot(place, 1)), kBg);
  return IsNode(place, kTk) || IsNode(place, kGl) ||
         IsNode(place, kBg);
}

// The counting mark of a reference handed over (an argument, a returned value): pt() when
// the value is a reference that is not counted yet, none for any other value and for a
// reference whose range sums to 0 (null, a call's result: counted already). A marked
// choice of the calling rule r, traced as such.
inline bool CountingMark(RuleBase& r, int32_t isRef, int32_t lo, int32_t hi, Node** mark) {
  return r.MarkedChoice(
      [&] {
        return isRef == 1 && WrapAdd(lo, hi) != 0 &&
               Do([&] { *mark = MakeNode(kPt, nullptr); });
      },
      [&] { return Do([&] { *mark = nullptr; }); });
}
