// Trees and leaves: the node records, their kinds and the operations on them.
//
// Every node begins with its kind word. Nodes are allocated one by one, never freed, freely
// shared and may form cycles. A null pointer is the empty tree.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/functors.h"

enum NodeKind : int32_t {
  KindEmpty = 0,     // never made; accepted by the printer and the comparisons
  KindIntLeaf = 1,   // IntLeaf: one int
  KindTruth = 2,     // truth leaf; never made
  KindNameLeaf = 3,  // string-name leaf; never made
  KindSet = 4,       // SetNode: a set number
  KindTree = 5,      // TreeNode
  KindEnv = 6,       // EnvCell: one binding of a symbol list
  KindRecord = 7,    // numbered record; never made
};

constexpr int32_t MaxArity = 8;

struct Node {
  int32_t kind;
};

// The leaves, kinds 0 to 4: the kind word and one value word.
struct Leaf : Node {
  int32_t value;
};
using IntLeaf = Leaf;  // kind 1: value
using SetNode = Leaf;  // kind 4: value is the set number

struct TreeNode : Node {
  int32_t arity;    // 0 to 8
  int32_t functor;  // a functor code
  Node* slot[MaxArity + 1];  // slot 0 the annotation, slots 1..arity the children
};

struct EnvCell : Node {
  int32_t level;
  int32_t key;
  Node* value;
  Node* next;  // the older cell (an EnvCell) or null
};

// Kind 7: never made by the compiler; the printer and TreeEq still accept it.
struct NumberedRecord : Node {
  int32_t number;
  int32_t second;
  Node* slot[6];
};

// Typed views of a node; null when the node is null or of another kind.
inline TreeNode* AsTree(Node* n) {
  return n != nullptr && n->kind == KindTree ? static_cast<TreeNode*>(n) : nullptr;
}
inline EnvCell* AsEnv(Node* n) {
  return n != nullptr && n->kind == KindEnv ? static_cast<EnvCell*>(n) : nullptr;
}
inline Leaf* AsLeaf(Node* n) {
  return n != nullptr && n->kind >= KindEmpty && n->kind <= KindSet ? static_cast<Leaf*>(n)
                                                                    : nullptr;
}

// Storage for one node record that lives until the process ends; ends the compile
// ("***MEMERR***") when no memory is left. Adds nothing to NodeCount.
void* NodeStorage(std::size_t bytes);
// Frees every node made so far, for a process that runs one compile after another: no node
// of an earlier compile may be used afterwards. A compile itself never frees a node.
void ReleaseNodeStorage();
// Counts one more node in NodeCount (wrapping).
void CountNode();

// A new IntLeaf holding v.
Node* MakeIntLeaf(int32_t v);
// A new TreeNode; traced at TraceLevel above 0. An arity outside 0..8 ends the compile.
Node* Build(int32_t functor, Node* slot0, Node* c1, Node* c2, Node* c3, Node* c4, Node* c5,
            Node* c6, Node* c7, Node* c8, int32_t arity);
// Structural equality, safe on cyclic trees.
int TreeEq(Node* a, Node* b);
// dst takes src's functor, arity and slots 0..arity in place; its higher slots stay.
void ReplaceTree(Node* dst, Node* src);
// The value word of a leaf, set or cell; a TreeNode follows slot 0 down; 0 otherwise.
int32_t LeftmostValue(Node* t);
int LeafVal(Node* t, int32_t* v);
// Walks t along the decimal digits of path, least significant first (1-7 a child, 8 slot 0,
// 9 a functor test, a negative functor meaning "absent"). *reached gets the node where it stopped.
// Inline: the rules test shapes with it all the time, mostly with constant paths.
inline int treepart(Node* t, int32_t path, int32_t functor, Node** reached) {
  int ok = 1;
  Node* cur = t;
  int32_t digit = path % 10;
  while (ok == 1 && digit != 0) {
    if (digit >= 1 && digit <= 8) {
      TreeNode* tree = AsTree(cur);
      if (tree == nullptr) {
        ok = 0;
      } else {
        cur = tree->slot[digit == 8 ? 0 : digit];
      }
    } else if (digit == 9) {
      if (functor < 0) {
        ok = cur == nullptr ? 1 : 0;
      } else {
        TreeNode* tree = AsTree(cur);
        ok = tree != nullptr && tree->functor == functor ? 1 : 0;
      }
    }
    path /= 10;
    digit = path % 10;
  }
  *reached = cur;
  return ok;
}
// Ends the compile ("(invalid tree)") unless t is null or a sound TreeNode.
void CheckTree(Node* t);
