// Whether a tree makes a call when it runs (semantics.h).
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Is;

bool HoldsCall(Node* tree) {
  static constexpr int32_t notEntered[] = {
      kTy, kVr, kDf, kCl,
      kFn, kTk, kAl,
  };
  TreeNode* node = AsTree(tree);
  if (node == nullptr) return false;
  if (Is(tree, kFc) || Is(tree, kIo) || Is(tree, kAc)) return true;
  for (int32_t f : notEntered) {
    if (Is(tree, f)) return false;
  }
  for (int32_t i = 1; i <= node->arity && i <= MaxArity; ++i) {
    if (HoldsCall(node->slot[i])) return true;
  }
  return false;
}
