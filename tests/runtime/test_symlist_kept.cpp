// Lookups through long symbol lists whose results are kept at some cells: every lookup
// still gives the newest binding on its own list, also on lists that share an older tail
// and bind the same keys differently, and after the kept results are dropped.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using KeptLookups = rtlibtest::LibRun;

// The newest binding of key in list, by walking it.
EnvCell* Walk(int32_t key, Node* list) {
  for (EnvCell* c = AsEnv(list); c != nullptr; c = AsEnv(c->next)) {
    if (c->key == key) return c;
  }
  return nullptr;
}

TEST_F(KeptLookups, BranchesOfOneLongTailEachFindTheirOwnBindings) {
  // A long tail with keys 1..40 bound again and again, a level for each round.
  Node* tail = nullptr;
  for (int32_t i = 0; i < 3000; i++) {
    if (i % 40 == 0) open(tail, &tail);
    ASSERT_EQ(into(1 + i % 40, tail, MakeIntLeaf(i), &tail), 1) << i;
  }
  // Branches from cells all along the tail, each binding some keys anew (key 99 nowhere
  // but in the even branches).
  std::vector<Node*> branches;
  Node* cell = tail;
  for (int b = 0; b < 60; b++) {
    Node* branch = nullptr;
    open(cell, &branch);
    for (int32_t k = 0; k < 5; k++) into(1 + (b * 7 + k) % 40, branch, MakeIntLeaf(-b), &branch);
    if (b % 2 == 0) into(99, branch, MakeIntLeaf(b), &branch);
    branches.push_back(branch);
    for (int step = 0; step < 37 && AsEnv(cell)->next != nullptr; step++) cell = AsEnv(cell)->next;
  }
  // Lookups in an interleaved order, twice, then again after the kept results are dropped.
  for (int round = 0; round < 3; round++) {
    if (round == 2) ForgetKeptLookups();
    for (int32_t key : {1, 17, 40, 99, 7, 1000}) {
      for (size_t b = 0; b < branches.size(); b++) {
        Node* list = branches[(b * 13 + static_cast<size_t>(key)) % branches.size()];
        Node* value = nullptr;
        int32_t level = -1;
        EnvCell* expected = Walk(key, list);
        EXPECT_EQ(From(key, list, &value, &level), expected != nullptr ? 1 : 0) << key;
        EXPECT_EQ(value, expected != nullptr ? expected->value : nullptr) << key << " branch " << b;
        EXPECT_EQ(level, expected != nullptr ? expected->level : 0) << key;
      }
    }
  }
}

}  // namespace
