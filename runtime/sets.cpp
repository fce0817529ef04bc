// Hash-consed int sets in one fixed table.
#include "runtime/sets.h"

#include <new>

#include "runtime/fatal.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"

// Row n, from 1 to SetCount, is one set: its largest element in value, the number of the set
// without that element in rest (0 is the empty set), the next set of the same chain, and its node;
// the head field of row v also starts the chain for largest element v.
SetEntry SetTable[SetCapacity];
int32_t SetBuckets[SetBucketCount];
int32_t SetCount = 0;

namespace {

// Row 0 is never a set, so number 0 can stand for the empty set.
bool IsSetNumber(int32_t s) { return s > 0 && s <= SetCount && s < SetCapacity; }

// Where the chain of sets with largest element v begins.
int32_t* ChainHead(int32_t v) {
  if (v >= 0 && v < SetCapacity) return &SetTable[v].head;
  // Elements outside the table share 256 buckets, e.g. -1 gives 0xFFFFFFFF + 0, bucket 255.
  uint32_t sum = static_cast<uint32_t>(v) + static_cast<uint32_t>(v / 256);
  return &SetBuckets[sum & 0xFF];
}

Node* NodeOf(int32_t s) { return IsSetNumber(s) ? SetTable[s].node : nullptr; }

int32_t NumberOf(Node* set) {
  int32_t s = static_cast<Leaf*>(set)->value;
  return IsSetNumber(s) ? s : 0;
}

int32_t UnionOf(int32_t a, int32_t b) {
  // Equal sets have equal numbers and elements descend, so this merges like two sorted lists:
  // {5,2} with {4,2} gives 5, then 4, then {2}, that is {5,4,2}.
  if (a == 0 || a == b) return b;
  if (b == 0) return a;
  int32_t va = SetTable[a].value;
  int32_t vb = SetTable[b].value;
  if (va < vb) return SetCons(vb, UnionOf(a, SetTable[b].rest));
  if (va > vb) return SetCons(va, UnionOf(SetTable[a].rest, b));
  return SetCons(va, UnionOf(SetTable[a].rest, SetTable[b].rest));
}

}  // namespace

void ResetSetTable() {
  // Clears only what the sets made so far have written (their rows and the chain heads of
  // their largest elements), so that the first run of a process, whose table is still all
  // zero, does not touch the table's two megabytes.
  int32_t last = SetCount < SetCapacity ? SetCount : SetCapacity - 1;
  // Chain heads are cleared first, since they may sit in the rows that the next loop clears.
  for (int32_t n = 1; n <= last; n++) *ChainHead(SetTable[n].value) = 0;
  for (int32_t n = 0; n <= last; n++) SetTable[n] = SetEntry{};
  SetCount = 0;
}

int32_t SetCons(int32_t v, int32_t s) {
  if (!IsSetNumber(s)) s = 0;
  if (s != 0 && SetTable[s].value >= v) {
    if (SetTable[s].value == v) return s;
    int32_t top = SetTable[s].value;
    // A v below the top element goes in beneath it, e.g. 3 into {5,1} gives SetCons(5, {3,1}).
    return SetCons(top, SetCons(v, SetTable[s].rest));
  }
  int32_t* head = ChainHead(v);
  bool direct = v >= 0 && v < SetCapacity;
  for (int32_t n = *head; IsSetNumber(n); n = SetTable[n].chain) {
    // A direct chain only holds sets whose largest element is v, so only shared buckets need the
    // value compared.
    if (SetTable[n].rest == s && (direct || SetTable[n].value == v)) return n;
  }
  if (SetCount < 0 || SetCount >= SetCapacity - 1) {
    SetCount = SetCapacity;
    Fatal("***Set Oflo***");
  }
  SetCount += 1;
  int32_t n = SetCount;
  SetEntry& row = SetTable[n];
  row.value = v;
  row.rest = s;
  row.chain = *head;
  *head = n;
  // Each set gets one node, made once here, so equal sets share the same node.
  Leaf* node = new (NodeStorage(sizeof(Leaf))) Leaf{};
  node->kind = KindSet;
  node->value = n;
  CountNode();
  row.node = node;
  return n;
}

int InSet(int32_t v, Node* node) {
  if (node == nullptr || node->kind != KindSet) return 0;
  for (int32_t n = NumberOf(node); n != 0; n = SetTable[n].rest) {
    if (!IsSetNumber(n)) return 0;
    if (SetTable[n].value == v) return 1;
    // Elements descend, so once one is below v all later ones are too.
    if (SetTable[n].value < v) return 0;
  }
  return 0;
}

int addset(int32_t v, Node* set, Node** out) {
  if (InSet(v, set)) {
    *out = set;
    return 1;
  }
  if (set == nullptr) {
    *out = NodeOf(SetCons(v, 0));
    return 1;
  }
  if (set->kind == KindSet) {
    *out = NodeOf(SetCons(v, NumberOf(set)));
    return 1;
  }
  // A node that is not a set leaves out unset and yields 0.
  return 0;
}

int notinset(int32_t v, Node* set) {
  int result = InSet(v, set) ? 0 : 1;
  if (TraceLevel > 0) {
    TracePrint("*notinset:");
    TraceInt(v);
    TracePrint(result ? "T" : "F");
    if (!result && TraceLevel > 1) PrintTree(set, 999, 0);
  }
  return result;
}

int SetUnion(Node* a, Node* b, Node** u) {
  *u = nullptr;
  if (b == nullptr || a == b) {
    *u = a;
    return 1;
  }
  if (a == nullptr) {
    *u = b;
    return 1;
  }
  if (a->kind != KindSet || b->kind != KindSet) return 0;
  *u = NodeOf(UnionOf(NumberOf(a), NumberOf(b)));
  return 1;
}
