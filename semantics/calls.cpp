// Whether a tree makes a call when it runs, or reaches given nodes (semantics.h).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "runtime/functors.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Is;

namespace {

// Whether the tree holds a node that found accepts, outside the nodes not entered (which
// found still sees).
template <class Found>
bool Holds(Node* tree, const Found& found) {
  TreeNode* node = AsTree(tree);
  if (node == nullptr) return false;
  if (found(tree)) return true;
  if (HoldsNoRunningCode(tree)) return false;
  for (int32_t i = 1; i <= node->arity && i <= MaxArity; ++i) {
    if (Holds(node->slot[i], found)) return true;
  }
  return false;
}

// Whether the tree holds a node of one of the call kinds.
bool Holds(Node* tree, std::initializer_list<int32_t> calls) {
  return Holds(tree, [&](Node* t) {
    return std::any_of(calls.begin(), calls.end(), [&](int32_t f) { return Is(t, f); });
  });
}

}  // namespace

bool HoldsNoRunningCode(Node* tree) {
  static constexpr int32_t notEntered[] = {
      kTy, kVr, kDf, kCl,
      kFn, kTk, kAl,
  };
  for (int32_t f : notEntered) {
    if (Is(tree, f)) return true;
  }
  return false;
}

bool HoldsCall(Node* tree) { return Holds(tree, {kFc, kIo, kAc}); }

bool HoldsFunctionCall(Node* tree) { return Holds(tree, {kFc}); }

bool HoldsAnyOf(Node* tree, const std::vector<Node*>& nodes) {
  return Holds(tree, [&](Node* t) {
    return std::find(nodes.begin(), nodes.end(), t) != nodes.end();
  });
}
