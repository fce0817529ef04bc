// Pending lists of the statement code: the jump holes that break, continue and return leave
// for the jump resolution, and the case groups that a switch dispatches to.
//
//   empty                         nothing pending
//   no(a, b)                      the entries of a, then those of b (made by ListMerge)
//   ex{target}(rest, cn{slot}())  break hole at slot: JMP to the end of target (wh, lp, sw)
//   nx{target}(rest, cn{slot}())  continue hole at slot: JMP to the start of target (wh, lp)
//   rt{fn}(rest, cn{slot}())      return hole at slot: JMP to the exit of the function fn
//   cs{group}(rest, label)        a case group: group is the cs statement node itself
//
// rest is the list of the code before the statement, so entries chain as statements do.
// Slot 0 of an entry is the target node itself (for cs the group node), never a copy.
#pragma once
#include <cstdint>

#include "codegen/codegen.h"
#include "runtime/functors.h"
#include "runtime/tree.h"

struct Node;

namespace pending {

// True when t is a tree node with functor f (the shape test goes through treepart).
bool Is(Node* t, int32_t f);
// Slot i of t (0 the annotation, 1..8 the children), read whatever t's arity: a line record
// decorated in place has arity 0 and still holds the code before it. Null when t is no tree
// node.
Node* Part(Node* t, int32_t i);
// The number in t's annotation (its leftmost leaf; 0 when empty).
int32_t Value(Node* t);

// A new hole entry kind{target}(rest, cn{slot}()).
Node* Hole(int32_t kind, Node* target, Node* rest, int32_t slot);
// A new entry kind{slot0}(rest, second) of arity 2.
Node* Entry(int32_t kind, Node* slot0, Node* rest, Node* second);

// The list without the entries for which drop(entry) is true: a dropped entry gives way to
// its rest, and a hole entry above it is rebuilt around the shorter rest (same kind, target
// and slot). Parts without dropped entries are handed back as they are.
template <class Drop>
Node* Without(Node* list, const Drop& drop) {
  if (list == nullptr) return nullptr;
  if (Is(list, kNo)) {
    Node* a = Without(Part(list, 1), drop);
    Node* b = Without(Part(list, 2), drop);
    if (a == Part(list, 1) && b == Part(list, 2)) return list;
    Node* joined = nullptr;
    ListMerge(a, b, &joined);
    return joined;
  }
  if (!Is(list, kEx) && !Is(list, kNx) && !Is(list, kRt) && !Is(list, kCs)) return list;
  Node* rest = Part(list, 1);
  Node* shorter = Without(rest, drop);
  if (drop(list)) return shorter;
  if (shorter == rest) return list;
  return Entry(AsTree(list)->functor, Part(list, 0), shorter, Part(list, 2));
}

}  // namespace pending
