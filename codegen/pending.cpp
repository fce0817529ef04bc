// Pending-list entries: shape tests, parts and the entries that the statement code makes.
#include "codegen/pending.h"

#include "runtime/tree.h"

namespace pending {

// Only whether treepart reports a match counts here; the node it reaches is thrown away.
bool Is(Node* t, int32_t f) {
  Node* reached = nullptr;
  return treepart(t, 9, f, &reached) != 0;
}

Node* Part(Node* t, int32_t i) {
  TreeNode* node = AsTree(t);
  if (node == nullptr || i < 0 || i > MaxArity) return nullptr;
  return node->slot[i];
}

// LeafVal's result is ignored, so v keeps its 0 whenever nothing is read.
int32_t Value(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

Node* Entry(int32_t kind, Node* slot0, Node* rest, Node* second) {
  return Build(kind, slot0, rest, second, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               2);
}

// The slot number sits in an arity-0 cn holder, which FwdJumps reads back with Value(Part(entry,
// 2)).
Node* Hole(int32_t kind, Node* target, Node* rest, int32_t slot) {
  Node* holder = Build(kCn, MakeIntLeaf(slot), nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, 0);
  return Entry(kind, target, rest, holder);
}

}  // namespace pending
