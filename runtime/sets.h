// Hash-consed sets of ints: equal sets have equal set numbers and share one SetNode.
//
// A set is a descending list of rows: row n holds the largest element and the number of the
// set of the others. Set 0 is the empty set; the rules hold a set as its SetNode or null.
#pragma once
#include <cstdint>

struct Node;

constexpr int32_t SetCapacity = 81920;
constexpr int32_t SetBucketCount = 256;

struct SetEntry {
  int32_t value;  // the largest element
  int32_t rest;   // the set of the other elements
  int32_t chain;  // the next row of the same chain
  int32_t head;   // the first row of the chain of sets whose largest element is this row's number
  Node* node;     // the set's SetNode
};

extern SetEntry SetTable[SetCapacity];
extern int32_t SetBuckets[SetBucketCount];  // chains of largest elements outside 0..81919
extern int32_t SetCount;                    // the last set number handed out

void ResetSetTable();  // part of InitRuntime

// The number of set s with v added; the 81920th new set ends the compile ("***Set Oflo***").
int32_t SetCons(int32_t v, int32_t s);
// 1 when node is a SetNode whose set holds v.
int InSet(int32_t v, Node* node);
// *out = the SetNode of set with v added (set null = empty); 0 when set is not a SetNode.
int addset(int32_t v, Node* set, Node** out);
// 1 when v is not in the set (null or another kind of node included).
int notinset(int32_t v, Node* set);
// *u = the SetNode of the union (null when empty); 0 when an operand is not a set.
int SetUnion(Node* a, Node* b, Node** u);
