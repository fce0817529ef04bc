// Hash-consed int sets: one number per set, membership, union and the full table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/driver.h"
#include "runtime/sets.h"
#include "runtime/tree.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using Sets = LibRun;

constexpr int32_t IntMin = -2147483647 - 1;
constexpr int32_t IntMax = 2147483647;

// Builds a set by adding each value in turn, starting from the empty set, which is null; every
// addset must succeed.
Node* SetOf(const std::vector<int32_t>& values) {
  Node* set = nullptr;
  for (int32_t v : values) EXPECT_EQ(addset(v, set, &set), 1);
  return set;
}

// A set node is a leaf whose value is its set number, and null stands for set 0, the empty set.
int32_t NumberOf(Node* set) { return set == nullptr ? 0 : AsLeaf(set)->value; }

// Asking twice for the same set yields the same number and makes only one node. Numbering starts
// at 1, and slot 0 of SetTable has no node.
TEST_F(Sets, EachSetIsMadeOnce) {
  int32_t before = NodeCount;
  int32_t a = SetCons(5, 0);
  int32_t b = SetCons(5, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(SetCount, 1);
  EXPECT_EQ(NodeCount, before + 1);
  ASSERT_NE(SetTable[a].node, nullptr);
  EXPECT_EQ(SetTable[a].node->kind, KindSet);
  EXPECT_EQ(AsLeaf(SetTable[a].node)->value, a);
  EXPECT_EQ(SetTable[0].node, nullptr);
}

// Equal contents give the same node pointer, whatever the order of adding and however often a
// value repeats, extreme values included.
TEST_F(Sets, EqualSetsHaveOneNumberWhateverTheOrder) {
  const std::vector<std::vector<int32_t>> orders[] = {
      {{3, 5}, {5, 3}, {3, 5, 3}, {5, 5, 3}},
      {{3, 4, 5}, {5, 4, 3}, {4, 3, 5}, {4, 5, 3, 4}},
      {{-1, 100000, 0}, {100000, -1, 0}, {0, 100000, -1}},
      {{IntMin, IntMax, 81919, 81920}, {81920, 81919, IntMax, IntMin}},
      {{-256, -257, -1, -65536}, {-65536, -1, -257, -256}},
  };
  for (const auto& group : orders) {
    Node* first = SetOf(group[0]);
    for (const auto& order : group) EXPECT_EQ(SetOf(order), first) << order.size();
  }
}

// notinset is the negation of InSet. Null and a plain int leaf both hold nothing, even when the
// leaf carries the number of a real set.
TEST_F(Sets, MembersAreFoundAndOthersNot) {
  Node* set = SetOf({7, -3, 100000, IntMin, 0});
  for (int32_t v : {7, -3, 100000, IntMin, 0}) {
    EXPECT_EQ(InSet(v, set), 1) << v;
    EXPECT_EQ(notinset(v, set), 0) << v;
  }
  for (int32_t v : {6, 8, -2, 99999, IntMax, 1}) {
    EXPECT_EQ(InSet(v, set), 0) << v;
    EXPECT_EQ(notinset(v, set), 1) << v;
  }
  Node* leaf = MakeIntLeaf(NumberOf(set));
  EXPECT_EQ(InSet(7, nullptr), 0);
  EXPECT_EQ(notinset(7, nullptr), 1);
  EXPECT_EQ(InSet(7, leaf), 0);
  EXPECT_EQ(notinset(7, leaf), 1);
}

// Adding an existing member returns the same node, and adding to null gives the one-element set. A
// node that is not a set makes addset return 0 and leaves the result pointer untouched.
TEST_F(Sets, AddsetKeepsTheNodeOfAMemberAndRefusesOtherNodes) {
  Node* set = SetOf({4, 2});
  Node* out = nullptr;
  EXPECT_EQ(addset(2, set, &out), 1);
  EXPECT_EQ(out, set);
  EXPECT_EQ(addset(9, nullptr, &out), 1);
  EXPECT_EQ(out, SetTable[SetCons(9, 0)].node);
  Node* leaf = MakeIntLeaf(1);
  Node* tree = Build(FunctorCode("ty"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, 0);
  for (Node* bad : {leaf, tree}) {
    Node* untouched = leaf;
    EXPECT_EQ(addset(3, bad, &untouched), 0);
    EXPECT_EQ(untouched, leaf);
  }
}

// Union fails with 0 and sets the result to null when a non-set node meets a set or another leaf.
// A leaf with the empty set succeeds and returns the leaf. Each case starts the result at a fresh
// leaf, and every case expects a different value, so each call writes the result.
TEST_F(Sets, UnionCases) {
  Node* a = SetOf({5, 3});
  Node* b = SetOf({4, 3});
  Node* all = SetOf({3, 4, 5});
  Node* leaf = MakeIntLeaf(1);
  Node* other = MakeIntLeaf(2);
  const struct {
    const char* what;
    Node* a;
    Node* b;
    int result;
    Node* union_;
  } cases[] = {
      {"both empty", nullptr, nullptr, 1, nullptr},
      {"a with itself", a, a, 1, a},
      {"a with empty", a, nullptr, 1, a},
      {"empty with b", nullptr, b, 1, b},
      {"overlapping sets", a, b, 1, all},
      {"the other way round", b, a, 1, all},
      {"a subset", all, a, 1, all},
      {"a leaf with a set", leaf, a, 0, nullptr},
      {"a set with a leaf", a, leaf, 0, nullptr},
      {"two leaves", leaf, other, 0, nullptr},
      {"a leaf with empty", leaf, nullptr, 1, leaf},
  };
  for (const auto& c : cases) {
    Node* u = MakeIntLeaf(-1);
    EXPECT_EQ(SetUnion(c.a, c.b, &u), c.result) << c.what;
    EXPECT_EQ(u, c.union_) << c.what;
  }
}

// The union of interleaved values, each side built in its own order, is the very node built by
// adding -50 to 49 directly.
TEST_F(Sets, UnionOfDisjointRangesHoldsEveryElement) {
  Node* evens = nullptr;
  Node* odds = nullptr;
  for (int32_t v = -50; v < 50; v += 2) addset(v, evens, &evens);
  for (int32_t v = 49; v > -50; v -= 2) addset(v, odds, &odds);
  Node* u = nullptr;
  ASSERT_EQ(SetUnion(evens, odds, &u), 1);
  for (int32_t v = -50; v < 50; v++) EXPECT_EQ(InSet(v, u), 1) << v;
  EXPECT_EQ(InSet(50, u), 0);
  Node* direct = nullptr;
  for (int32_t v = -50; v < 50; v++) addset(v, direct, &direct);
  EXPECT_EQ(u, direct);
}

// One-element sets fill SetCapacity - 1 numbers, and the set holding -996 gets number 5. Once the
// table is full, existing sets are still found and a new one ends the compile with the overflow
// error. Earlier nodes keep their members.
TEST_F(Sets, TheSetThatWouldFillTheTableEndsTheCompile) {
  for (int32_t i = 0; i < SetCapacity - 1; i++) SetCons(i - 1000, 0);
  EXPECT_EQ(SetCount, SetCapacity - 1);
  Node* early = SetTable[5].node;
  EXPECT_EQ(SetCons(5 - 1 - 1000, 0), 5);  // a set that exists is still found
  EXPECT_EQ(FatalOf([] { SetCons(IntMax, 0); }), "***Set Oflo***");
  EXPECT_EQ(InSet(-996, early), 1);
  EXPECT_NE(Statistics().find("  Sets==80/80K"), std::string::npos);
}

// 1500 sets show as 1 in the statistics.
TEST_F(Sets, StatisticsCountSetsInThousands) {
  for (int32_t i = 0; i < 1500; i++) SetCons(i, 0);
  EXPECT_NE(Statistics().find("  Sets==1/80K"), std::string::npos);
}

// At levels 1 and 2, notinset traces the value followed by T when it is absent or F when it is
// present. At level 0 it writes nothing.
TEST_F(Sets, NotinsetTraceLine) {
  Node* set = SetOf({3});
  std::string text = Traced(1, [&] {
    notinset(5, set);
    notinset(3, set);
    TraceLevel = 2;
    notinset(-7, nullptr);
    notinset(3, set);
    TraceLevel = 0;
    notinset(3, set);
  });
  EXPECT_EQ(text, "*notinset:5T*notinset:3F*notinset:-7T*notinset:3F\n<1>");
}

}  // namespace
