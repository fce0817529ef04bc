// Trees and leaves: allocation, building, comparison, in-place change and path tests.
#include "runtime/tree.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"

namespace {

// Nodes come from chunks that are never released during a compile; each chunk begins with a
// link to the previous one, so that every node stays reachable from NodeChunks. A chunk's
// pages are mapped when the chunk is made, in one call, rather than one page fault at a
// time as the nodes fill it: a large compile makes thousands of pages of nodes.
struct Chunk {
  Chunk* previous;
  std::size_t size;
};
Chunk* NodeChunks = nullptr;
char* ChunkFree = nullptr;
char* ChunkEnd = nullptr;
constexpr std::size_t ChunkBytes = 1 << 20;
constexpr std::size_t NodeAlign = alignof(std::max_align_t);

// Restores a node's kind word when a walk that marked it is left, on every path.
struct KindRestore {
  Node* node;
  int32_t kind;
  ~KindRestore() { node->kind = kind; }
};

int32_t ClampedArity(int32_t arity) {
  if (arity < 0) return 0;
  return arity > MaxArity ? MaxArity : arity;
}

bool SoundTree(Node* t) {
  if (t->kind != KindTree) return false;
  int32_t arity = static_cast<TreeNode*>(t)->arity;
  return arity >= 0 && arity <= MaxArity;
}

}  // namespace

void* NodeStorage(std::size_t bytes) {
  bytes = (bytes + NodeAlign - 1) / NodeAlign * NodeAlign;
  if (ChunkFree == nullptr || static_cast<std::size_t>(ChunkEnd - ChunkFree) < bytes) {
    std::size_t header = (sizeof(Chunk) + NodeAlign - 1) / NodeAlign * NodeAlign;
    std::size_t size = (header + bytes + ChunkBytes - 1) / ChunkBytes * ChunkBytes;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) MemErr();
    char* block = static_cast<char*>(mapped);
    Chunk* chunk = reinterpret_cast<Chunk*>(block);
    chunk->size = size;
    chunk->previous = NodeChunks;
    NodeChunks = chunk;
    ChunkFree = block + header;
    ChunkEnd = block + size;
  }
  void* p = ChunkFree;
  ChunkFree += bytes;
  return p;
}

void ReleaseNodeStorage() {
  while (NodeChunks != nullptr) {
    Chunk* previous = NodeChunks->previous;
    ::munmap(NodeChunks, NodeChunks->size);
    NodeChunks = previous;
  }
  ChunkFree = nullptr;
  ChunkEnd = nullptr;
}

void CountNode() { NodeCount = static_cast<int32_t>(static_cast<uint32_t>(NodeCount) + 1u); }

Node* MakeIntLeaf(int32_t v) {
  Leaf* leaf = new (NodeStorage(sizeof(Leaf))) Leaf{};
  leaf->kind = KindIntLeaf;
  leaf->value = v;
  CountNode();
  return leaf;
}

Node* Build(int32_t functor, Node* slot0, Node* c1, Node* c2, Node* c3, Node* c4, Node* c5,
            Node* c6, Node* c7, Node* c8, int32_t arity) {
  if (arity < 0 || arity > MaxArity) Fatal("(invalid tree)");
  TreeNode* t = new (NodeStorage(sizeof(TreeNode))) TreeNode{};
  t->kind = KindTree;
  t->arity = arity;
  t->functor = functor;
  Node* slots[MaxArity + 1] = {slot0, c1, c2, c3, c4, c5, c6, c7, c8};
  for (int i = 0; i <= MaxArity; i++) t->slot[i] = slots[i];
  CountNode();
  if (TraceLevel > 0) {
    TracePrint("*Build:  ");
    PrintTree(t, 3, 99);
    TraceNewline();
  }
  return t;
}

int TreeEq(Node* a, Node* b) {
  if (a == b) return 1;
  if (a == nullptr || b == nullptr) return 0;
  if (a->kind != b->kind) return 0;
  constexpr int32_t Mark = 16;
  int32_t kind = a->kind;
  bool marked = kind >= KindTree + Mark && kind <= KindRecord + Mark;
  int32_t plain = marked ? kind - Mark : kind;

  Node** slotsA = nullptr;
  Node** slotsB = nullptr;
  Node* pairA[2];
  Node* pairB[2];
  int32_t n = 0;  // compare slots 0..n
  switch (plain) {
    case KindEmpty:
    case KindIntLeaf:
    case KindTruth:
    case KindNameLeaf:
    case KindSet:
      return static_cast<Leaf*>(a)->value == static_cast<Leaf*>(b)->value ? 1 : 0;
    case KindTree: {
      TreeNode* ta = static_cast<TreeNode*>(a);
      TreeNode* tb = static_cast<TreeNode*>(b);
      if (ta->functor != tb->functor || ta->arity != tb->arity) return 0;
      slotsA = ta->slot;
      slotsB = tb->slot;
      n = ClampedArity(ta->arity);
      break;
    }
    case KindEnv: {
      EnvCell* ea = static_cast<EnvCell*>(a);
      EnvCell* eb = static_cast<EnvCell*>(b);
      if (ea->key != eb->key || ea->level != eb->level) return 0;
      pairA[0] = ea->value;
      pairA[1] = ea->next;
      pairB[0] = eb->value;
      pairB[1] = eb->next;
      slotsA = pairA;
      slotsB = pairB;
      n = 1;
      break;
    }
    case KindRecord: {
      NumberedRecord* ra = static_cast<NumberedRecord*>(a);
      NumberedRecord* rb = static_cast<NumberedRecord*>(b);
      if (ra->number != rb->number || ra->second != rb->second) return 0;
      slotsA = ra->slot;
      slotsB = rb->slot;
      n = 5;
      break;
    }
    default:
      // A kind word of no known record: nothing more can be read safely.
      return 0;
  }
  if (marked) return 1;  // this pair is being compared further up

  KindRestore restoreA{a, a->kind};
  KindRestore restoreB{b, b->kind};
  a->kind += Mark;
  b->kind += Mark;
  for (int32_t i = 0; i <= n; i++) {
    if (!TreeEq(slotsA[i], slotsB[i])) return 0;
  }
  return 1;
}

void CheckTree(Node* t) {
  if (t != nullptr && !SoundTree(t)) Fatal("(invalid tree)");
}

void ReplaceTree(Node* dst, Node* src) {
  if (dst == nullptr) Fatal("(Can't replace null tree)");
  if (src == nullptr) Fatal("(Can't replace with null tree)");
  CheckTree(dst);
  CheckTree(src);
  TreeNode* d = static_cast<TreeNode*>(dst);
  TreeNode* s = static_cast<TreeNode*>(src);
  d->functor = s->functor;
  d->arity = s->arity;
  for (int32_t i = 0; i <= s->arity; i++) d->slot[i] = s->slot[i];
}

int32_t LeftmostValue(Node* t) {
  // Follows slot 0 of tree nodes; a chain that comes back on itself gives 0. The cycle test
  // keeps a node of the walk and moves it ahead whenever the step count reaches a power of 2.
  Node* kept = t;
  uint32_t steps = 0;
  uint32_t limit = 1;
  while (t != nullptr) {
    switch (t->kind) {
      case KindIntLeaf:
      case KindTruth:
      case KindSet:
        return static_cast<Leaf*>(t)->value;
      case KindEnv:
        return static_cast<EnvCell*>(t)->level;
      case KindTree:
        break;
      default:
        return 0;
    }
    t = static_cast<TreeNode*>(t)->slot[0];
    if (t == kept) return 0;
    if (++steps == limit) {
      kept = t;
      steps = 0;
      limit *= 2;
    }
  }
  return 0;
}

int LeafVal(Node* t, int32_t* v) {
  *v = LeftmostValue(t);
  return 1;
}

