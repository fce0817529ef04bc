// Break contexts: pushes, counts and pops of while, do and switch statements, rewritten in
// place in the one context node that the scope binds; the search for the loop of a continue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ParseTree;
using testsupport::ShowTree;

class BreakContext : public testsupport::FreshRun {
 protected:
  Node* ctx_ = nullptr;
  Node* while_ = nullptr;
  Node* do_ = nullptr;
  Node* switch_ = nullptr;
  testsupport::TreeNames names_;

  void SetUp() override {
    FreshRun::SetUp();
    ctx_ = ParseTree("no()");
    while_ = ParseTree("wh(-, -)");
    do_ = ParseTree("lp(-, -)");
    switch_ = ParseTree("sw(-, -, -, -)");
    names_ = {{"W", while_}, {"L", do_}, {"S", switch_}};
  }

  // flag of a call that must succeed; -1 when it failed.
  int32_t Call(Node* stmt, int32_t delta) {
    int32_t flag = 77;
    if (Breakable(stmt, delta, &flag, ctx_) == 0) return -1;
    return flag;
  }
  std::string Context() { return ShowTree(ctx_, names_); }
};

TEST_F(BreakContext, PushCountPop) {
  EXPECT_EQ(Call(while_, 0), 0);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{0}())");
  EXPECT_EQ(Call(nullptr, 1), 0);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{1}())");
  EXPECT_EQ(Call(nullptr, 2), 0);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{3}())");
  EXPECT_EQ(Call(nullptr, 0), 1);
  EXPECT_EQ(Context(), "no()");
  // A push without a break pops with flag 0.
  EXPECT_EQ(Call(do_, 0), 0);
  EXPECT_EQ(Call(nullptr, 0), 0);
  EXPECT_EQ(Context(), "no()");
}

TEST_F(BreakContext, TheBoundNodeIsRewrittenInPlace) {
  Node* env = nullptr;
  ASSERT_EQ(into(KeyBreakContext, nullptr, ctx_, &env), 1);
  Call(while_, 0);
  Call(switch_, 0);
  Node* bound = nullptr;
  int32_t level = 0;
  ASSERT_EQ(From(KeyBreakContext, env, &bound, &level), 1);
  EXPECT_EQ(bound, ctx_);
  EXPECT_EQ(ShowTree(bound, names_), "yk{$S}(yk{$W}(no(), cn{0}()), cn{0}())");
}

// A break in a switch inside a loop counts for the switch; the loop's own count comes back
// unchanged when the switch is popped.
TEST_F(BreakContext, SwitchInALoop) {
  Call(while_, 0);
  Call(nullptr, 1);  // a break directly in the loop
  Call(switch_, 0);
  Call(nullptr, 1);  // a break in the switch
  EXPECT_EQ(Context(), "yk{$S}(yk{$W}(no(), cn{1}()), cn{1}())");
  EXPECT_EQ(Call(nullptr, 0), 1);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{1}())");
  EXPECT_EQ(Call(nullptr, 0), 1);
  // Without the direct break the loop pops with flag 0.
  Call(while_, 0);
  Call(switch_, 0);
  Call(nullptr, 1);
  Call(nullptr, 0);
  EXPECT_EQ(Call(nullptr, 0), 0);
  EXPECT_EQ(Context(), "no()");
}

TEST_F(BreakContext, InnerLoopBreaksDoNotCountOutside) {
  Call(do_, 0);
  Call(while_, 0);
  Call(nullptr, 1);
  Call(nullptr, 1);
  EXPECT_EQ(Call(nullptr, 0), 1);
  EXPECT_EQ(Context(), "yk{$L}(no(), cn{0}())");
  EXPECT_EQ(Call(nullptr, 0), 0);
}

// The pushed copy of the outer context shares its statement, its outer context and its
// count leaf.
TEST_F(BreakContext, PushSharesTheOuterParts) {
  Call(while_, 0);
  Call(nullptr, 1);
  TreeNode* before = AsTree(ctx_);
  Node* outer = before->slot[1];
  Node* countLeaf = AsTree(before->slot[2])->slot[0];
  Call(switch_, 0);
  TreeNode* saved = AsTree(AsTree(ctx_)->slot[1]);
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(static_cast<Node*>(saved), ctx_);
  EXPECT_EQ(saved->slot[0], while_);
  EXPECT_EQ(saved->slot[1], outer);
  EXPECT_EQ(AsTree(saved->slot[2])->slot[0], countLeaf);
}

TEST_F(BreakContext, RefusedCalls) {
  // With stmt given, delta plays no part.
  EXPECT_EQ(Call(while_, -5), 0);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{0}())");
  EXPECT_EQ(Call(nullptr, 0), 0);
  // Nothing to break out of: count and pop fail on no(), ctx and flag untouched.
  for (int32_t delta : {1, 0, -1}) {
    int32_t flag = 77;
    EXPECT_EQ(Breakable(nullptr, delta, &flag, ctx_), 0) << delta;
    EXPECT_EQ(flag, 77);
    EXPECT_EQ(Context(), "no()");
  }
  // A negative delta without a statement fails on a context with one too.
  Call(while_, 0);
  int32_t flag = 77;
  EXPECT_EQ(Breakable(nullptr, -1, &flag, ctx_), 0);
  EXPECT_EQ(flag, 77);
  EXPECT_EQ(Context(), "yk{$W}(no(), cn{0}())");
}

TEST_F(BreakContext, LoopOfAContinue) {
  Node* loop = nullptr;
  EXPECT_EQ(IsLoop(&loop, ctx_), 0);  // no loop at all
  Call(switch_, 0);
  EXPECT_EQ(IsLoop(&loop, ctx_), 0);  // a switch with no loop around it
  Call(nullptr, 0);
  Call(while_, 0);
  Call(switch_, 0);
  Call(switch_, 0);
  ASSERT_EQ(IsLoop(&loop, ctx_), 1);  // through two switches
  EXPECT_EQ(loop, while_);
  Call(do_, 0);
  ASSERT_EQ(IsLoop(&loop, ctx_), 1);  // the innermost loop
  EXPECT_EQ(loop, do_);
  // A statement node itself.
  ASSERT_EQ(IsLoop(&loop, while_), 1);
  EXPECT_EQ(loop, while_);
  EXPECT_EQ(IsLoop(&loop, switch_), 0);
}

TEST_F(BreakContext, TraceLines) {
  const std::string trace = Traced(1, [&] {
    int32_t flag = 0;
    Breakable(while_, 3, &flag, ctx_);
    Node* loop = nullptr;
    IsLoop(&loop, ctx_);
  });
  // Breakable shows ctx, stmt and delta on entry, the flag on exit.
  EXPECT_NE(trace.find("+Breakable <no >"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" 3\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-Breakable false true"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-IsLoop"), std::string::npos) << trace;
}

}  // namespace
