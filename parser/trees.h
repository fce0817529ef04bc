// Small tools of the expression rules for testing and making trees. Shape tests go through
// treepart; nodes are made by Build (counted and traced).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/functors.h"
#include "runtime/tree.h"

namespace expr {

// The code of a functor named at compile time.
consteval int32_t Fn(const char* name) { return FunctorCode(std::string_view(name, 2)); }

// t is a TreeNode with functor f.
inline bool Is(Node* t, int32_t f) {
  Node* reached = nullptr;
  return treepart(t, 9, f, &reached) == 1;
}

// The node at the end of a treepart path (1-7 a child, 8 slot 0), or null when a step fails.
inline Node* At(Node* t, int32_t path) {
  Node* reached = nullptr;
  return treepart(t, path, 0, &reached) == 1 ? reached : nullptr;
}

// The value of a leaf, or of a node's slot 0 followed down (0 for an empty slot).
inline int32_t Val(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

// A new node f{slot0}(children...): arity = the number of children.
inline Node* Make(int32_t f, Node* slot0, std::initializer_list<Node*> children = {}) {
  Node* c[MaxArity] = {};
  int32_t n = 0;
  for (Node* k : children) {
    if (n < MaxArity) c[n] = k;
    ++n;
  }
  return Build(f, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], n);
}

// A new constant cn{v}().
inline Node* MakeConstant(int32_t v) { return Make(Fn("cn"), MakeIntLeaf(v)); }

}  // namespace expr
