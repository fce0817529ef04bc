// Whether a tree makes a call when it runs (semantics.h).
#include <cstdint>
#include <initializer_list>

#include "runtime/functors.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Is;

namespace {

// Whether the tree holds a node of one of the call kinds, outside the nodes not entered.
bool Holds(Node* tree, std::initializer_list<int32_t> calls) {
  TreeNode* node = AsTree(tree);
  if (node == nullptr) return false;
  for (int32_t f : calls) {
    if (Is(tree, f)) return true;
  }
  if (HoldsNoRunningCode(tree)) return false;
  for (int32_t i = 1; i <= node->arity && i <= MaxArity; ++i) {
    if (Holds(node->slot[i], calls)) return true;
  }
  return false;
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
