// The rule stack: order, capacity, underflow and the high-water mark in the statistics.
#include <gtest/gtest.h>

#include "runtime/rulestack.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using RuleStack = LibRun;

// Values come back last in, first out, extremes included. The high-water mark records the greatest
// depth reached.
TEST_F(RuleStack, PopsInReverseOrderOfPushes) {
  const int32_t values[] = {0, -1, 7, 2147483647, -2147483647 - 1, 3};
  for (int32_t v : values) KivPush(v);
  EXPECT_EQ(KivDepth, 6);
  for (int i = 5; i >= 0; i--) EXPECT_EQ(KivPop(), values[i]);
  EXPECT_EQ(KivDepth, 0);
  EXPECT_EQ(KivHighWater, 6);
}

// A push onto a full stack ends the compile with the overflow error and leaves the depth and top
// entry as they were.
TEST_F(RuleStack, FullStackRefusesThePushAfterTheLastEntry) {
  for (int32_t i = 0; i < KivCapacity; i++) KivPush(i);
  EXPECT_EQ(KivDepth, KivCapacity);
  EXPECT_EQ(KivStack[KivCapacity - 1], KivCapacity - 1);
  EXPECT_EQ(FatalOf([] { KivPush(-5); }), " KivStack overflow error");
  EXPECT_EQ(KivDepth, KivCapacity);
  EXPECT_EQ(KivStack[KivCapacity - 1], KivCapacity - 1);
}

TEST_F(RuleStack, PopOfEmptyStackEndsTheCompile) {
  KivPush(1);
  KivPop();
  EXPECT_EQ(FatalOf([] { KivPop(); }), " KivStack underflow error");
  EXPECT_EQ(KivDepth, 0);
}

// The mark keeps its peak after the pops; 3000 entries show as 2 in the statistics.
TEST_F(RuleStack, HighWaterMarkStaysAndShowsInStatistics) {
  for (int i = 0; i < 3000; i++) KivPush(i);
  for (int i = 0; i < 3000; i++) KivPop();
  for (int i = 0; i < 10; i++) KivPush(i);
  EXPECT_EQ(KivHighWater, 3000);
  EXPECT_NE(Statistics().find("Stk==2/16K"), std::string::npos);
}

// Resetting also clears the high-water mark and TokensTaken.
TEST_F(RuleStack, InitRuntimeEmptiesTheStack) {
  KivPush(4);
  TokensTaken = 9;
  ResetKivStack();
  EXPECT_EQ(KivDepth, 0);
  EXPECT_EQ(KivHighWater, 0);
  EXPECT_EQ(TokensTaken, 0);
}

// At level 7 nothing is traced. At level 8 each push writes a line with the depth, and the pop
// writes the popped value after ^.
TEST_F(RuleStack, TracesItsPushesAndPopsOnlyAtTheDeepestLevels) {
  auto pushTwoPopOne = [] {
    KivPush(5);
    KivPush(-2);
    KivPop();
  };
  Section(7, pushTwoPopOne);
  Section(8, pushTwoPopOne);
  std::vector<std::string> traced = Sections();
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0], "");
  EXPECT_EQ(traced[1], " 1# 5 5.\n 2# 5 5 -2.\n^-2. ");
}

}  // namespace
