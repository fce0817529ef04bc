// Small helpers of the semantic rules for making and testing nodes: nodes are made as Build
// makes them (counted, traced), shapes are tested through treepart.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/functors.h"
#include "runtime/tree.h"

namespace sem {

// A new node: functor f, slot 0 s0, the children in order (arity = their number, at most 8).
inline Node* Make(int32_t f, Node* s0, std::initializer_list<Node*> children = {}) {
  Node* c[MaxArity] = {};
  int32_t n = 0;
  for (Node* child : children) {
    if (n < MaxArity) c[n] = child;
    ++n;
  }
  return Build(f, s0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], n);
}

// f{v}(children): slot 0 a new IntLeaf holding v, made before the node.
inline Node* MakeValued(int32_t f, int32_t v, std::initializer_list<Node*> children = {}) {
  Node* leaf = MakeIntLeaf(v);
  return Make(f, leaf, children);
}

// Whether t is a TreeNode with functor f.
inline bool Is(Node* t, int32_t f) {
  Node* reached = nullptr;
  return treepart(t, 9, f, &reached) != 0;
}

// The node that path reaches from t (see treepart); null where the walk cannot go on.
inline Node* Part(Node* t, int32_t path) {
  Node* reached = nullptr;
  return treepart(t, path, 0, &reached) != 0 ? reached : nullptr;
}

// The value of t's annotation as LeafVal reads it (0 when empty).
inline int32_t ValueOf(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

}  // namespace sem
