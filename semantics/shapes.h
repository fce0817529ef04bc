// Small tools of the semantic rules for reading and making trees. Every shape test goes
// through treepart; paths are read from their least significant digit (1-7 a child, 8
// slot 0, 9 a functor test), so At(t, 23) is child 2 of child 3 and Is(t, 3, kAr)
// tests that child 3 of t is an ar node.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/functors.h"
#include "runtime/tree.h"

namespace sem {

// The path that goes along p, then along q from where p ends.
constexpr int32_t Below(int32_t p, int32_t q) {
  int32_t scale = 1;
  for (int32_t rest = p; rest != 0; rest /= 10) scale *= 10;
  return q * scale + p;
}

// The node at the end of path from t, or null when a step fails.
inline Node* At(Node* t, int32_t path) {
  Node* reached = nullptr;
  return treepart(t, path, 0, &reached) == 1 ? reached : nullptr;
}

// The node at the end of path (path 0: t itself) is a TreeNode with functor f.
inline bool Is(Node* t, int32_t path, int32_t f) {
  Node* reached = nullptr;
  return treepart(t, Below(path, 9), f, &reached) == 1;
}
inline bool Is(Node* t, int32_t f) { return Is(t, 0, f); }

// The node at the end of path is empty (a failed step counts as not empty).
inline bool IsEmpty(Node* t, int32_t path) {
  Node* reached = nullptr;
  return treepart(t, Below(path, 9), -1, &reached) == 1;
}

// The value of a leaf or annotation as LeafVal reads it (0 for an empty one).
inline int32_t Val(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

// Child i of t as a child of its node: empty when i lies above t's arity.
inline Node* Kid(Node* t, int32_t i) {
  TreeNode* tree = AsTree(t);
  if (tree == nullptr || i < 1 || i > tree->arity) return nullptr;
  return At(t, i);
}

// The arity of a TreeNode, 0 for anything else.
inline int32_t ArityOf(Node* t) {
  TreeNode* tree = AsTree(t);
  return tree == nullptr ? 0 : tree->arity;
}

// A new node f{slot0}(children...) made by Build: arity = the number of children.
inline Node* Make(int32_t f, Node* slot0, std::initializer_list<Node*> children = {}) {
  Node* c[MaxArity] = {};
  int32_t n = 0;
  for (Node* k : children) {
    if (n < MaxArity) c[n] = k;
    ++n;  // more than 8 children: Build ends the compile
  }
  return Build(f, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], n);
}

}  // namespace sem
