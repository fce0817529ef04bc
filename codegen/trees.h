// Tree reading shared by the code-generation rules: shapes go through treepart, numbers
// kept in slot 0 through LeafVal.
#pragma once
#include <cstdint>

#include "runtime/tree.h"

namespace codegen {

// Whether t is a TreeNode with this functor; a functor below 0 asks whether t is empty.
inline bool Is(Node* t, int32_t functor) {
  Node* reached = nullptr;
  return treepart(t, 9, functor, &reached) != 0;
}

// Child i of t (1..7); empty when t is no TreeNode or the child is absent.
inline Node* Kid(Node* t, int32_t i) {
  Node* reached = nullptr;
  return treepart(t, i, 0, &reached) != 0 ? reached : nullptr;
}

// The number in t's slot 0 (0 when it is empty).
inline int32_t Annotation(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

}  // namespace codegen
