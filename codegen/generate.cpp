// Steps shared by the generation rules of the driver, expressions and storage access.
#include "codegen/generate.h"

#include "codegen/codegen.h"
#include "runtime/trace.h"
#include "runtime/tree.h"

namespace codegen {

Node* Child(Node* t, int32_t i) {
  TreeNode* node = AsTree(t);
  if (node == nullptr || i < 1 || i > node->arity) return nullptr;
  return node->slot[i];
}

bool TraceOption(RuleBase& r, Node* t) {
  return r.Option([&] {
    return TraceLevel > 0 && Do([&] {
             const int32_t saved = TraceLevel;
             TraceLevel = 1;
             TreeSee(t);
             TraceLevel = saved;
           });
  });
}

bool PutBytes(std::initializer_list<int32_t> bytes, int32_t at, int32_t* next) {
  for (int32_t b : bytes) {
    if (PutBy(b, at, &at) == 0) return false;
  }
  *next = at;
  return true;
}

}  // namespace codegen
