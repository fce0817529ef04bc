// Small builders for the trees that the parser rules make: every node goes through Build,
// so it is counted and traced as the rules' nodes must be.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/tree.h"

namespace parsetree {

// A TreeNode with this functor, slot 0 and children; its arity is the number of children
// given (an empty child still counts), at most eight.
inline Node* Make(int32_t functor, Node* slot0, std::initializer_list<Node*> kids = {}) {
  Node* c[MaxArity] = {};
  int32_t n = 0;
  for (Node* k : kids) {
    if (n < MaxArity) c[n++] = k;
  }
  return Build(functor, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], n);
}

// f{v}(kids): the annotation is a new IntLeaf holding v.
inline Node* Numbered(int32_t functor, int32_t v, std::initializer_list<Node*> kids = {}) {
  return Make(functor, MakeIntLeaf(v), kids);
}

// The node reached from t along a treepart path (a child or slot 0), or null.
inline Node* Part(Node* t, int32_t path) {
  Node* reached = nullptr;
  return treepart(t, path, 0, &reached) != 0 ? reached : nullptr;
}

// Whether t is a TreeNode with this functor.
inline bool Is(Node* t, int32_t functor) {
  Node* reached = nullptr;
  return treepart(t, 9, functor, &reached) != 0;
}

}  // namespace parsetree
