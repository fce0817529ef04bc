// Storage allocation: offsets from the location counter, the 16-bit limit of a scope,
// procedure numbers, and the pointer-locals list of a method.
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

// Fixture over the built-in run that builds scopes holding a location counter and an owner, so
// each test can call the storage rules against them and read the counter back with S.
class Storage : public testsupport::BuiltinRun {
 protected:
  // A scope over the built-in list: owner under key -1 (when given) and the counter.
  Node* Scope(Node* owner, Node* counter, bool bindOwner = true) {
    // Each scope is opened on top of env_, so bindings made here stay local to the returned list
    // and leave env_ itself unchanged.
    Node* env = nullptr;
    EXPECT_EQ(open(env_, &env), 1);
    if (bindOwner) {
      EXPECT_EQ(into(KeyOwner, env, owner, &env), 1);
    }
    EXPECT_EQ(into(KeyLocationCounter, env, counter, &env), 1);
    return env;
  }
  // Runs returns false when the call stops the compile; the printed error text is then read back
  // through Output.
  std::string Fatal(Node* type, Node* env) {
    Node* owner = nullptr;
    int32_t level = 0, offset = 0;
    EXPECT_FALSE(Runs([&] { NextVarInfo(type, env, &owner, &level, &offset); }));
    return Output();
  }
};

TEST_F(Storage, OffsetsInAFrameAndInAClass) {
  Node* byte3 = P("ty{\"byte[3]\"}(-, sz{3}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{2}(), $int)), $byte, -))");
  struct Case {
    const char* counter;
    int32_t offsets[3];
    const char* after;
  };
  // Expected offsets advance by 2, 2 and then 4 for the 3-byte array, so every counter ends 8
  // above its start; an empty counter, as in the third case, reads as 0.
  const Case cases[] = {
      {"lc{6}(dl{1}(), -)", {6, 8, 10}, "lc{14}(dl{1}(), -)"},
      {"lc{0}(dl{1}(), -)", {0, 2, 4}, "lc{8}(dl{1}(), -)"},
      {"lc(dl{2}())", {0, 2, 4}, "lc{8}(dl{2}(), -)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    Node* counter = P(c.counter);
    Node* method = P("fn{\"m\"}()");
    Node* env = Scope(method, counter);
    Node* types[] = {N("int"), N("byte"), byte3};
    for (int i = 0; i < 3; i++) {
      Node* owner = nullptr;
      int32_t level = -1, offset = -1;
      ASSERT_EQ(NextVarInfo(types[i], env, &owner, &level, &offset), 1);
      EXPECT_EQ(owner, method);
      EXPECT_EQ(level, 1);
      EXPECT_EQ(offset, c.offsets[i]);
    }
    // Every holder of the counter sees the advance.
    Node* held = nullptr;
    int32_t level = 0;
    // The scope lookup returns the very node passed in, so the advance was made in place rather
    // than on a copy.
    ASSERT_EQ(From(KeyLocationCounter, env, &held, &level), 1);
    EXPECT_EQ(held, counter);
    EXPECT_EQ(S(counter), c.after);
  }
}

// Each call returns 0 without output: no owner binding, no counter binding, a type with no size
// slot, or a counter that is not an lc node. Offset and counter stay untouched.
TEST_F(Storage, QuietFailures) {
  Node* counter = P("lc{6}(dl{1}(), -)");
  Node* owner = nullptr;
  int32_t level = 0, offset = -1;
  EXPECT_EQ(NextVarInfo(N("int"), Scope(nullptr, counter, false), &owner, &level, &offset), 0);
  // Binds only the owner, so the scope has no location counter at all.
  Node* noCounter = nullptr;
  ASSERT_EQ(into(KeyOwner, env_, nullptr, &noCounter), 1);
  EXPECT_EQ(NextVarInfo(N("int"), noCounter, &owner, &level, &offset), 0);
  EXPECT_EQ(NextVarInfo(P("ty{\"T\"}(-, -)"), Scope(nullptr, counter), &owner, &level, &offset), 0);
  EXPECT_EQ(NextVarInfo(N("int"), Scope(nullptr, P("fn{1}()")), &owner, &level, &offset), 0);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(S(counter), "lc{6}(dl{1}(), -)");
}

// A void variable prints its error and ends the compile before the counter moves.
TEST_F(Storage, VoidVariableEndsTheCompile) {
  Node* counter = P("lc{6}(dl{1}(), -)");
  EXPECT_EQ(Fatal(N("void"), Scope(nullptr, counter)), "\r\nVariables cannot be type 'void'\r\nNested error");
  EXPECT_EQ(S(counter), "lc{6}(dl{1}(), -)");
}

// Starting at 65530, the int takes 65530..65531 and the byte lands at 65532; another int would
// pass 65535, so it fails and the counter stays at 65534.
TEST_F(Storage, ScopeWithinSixteenBits) {
  Node* counter = P("lc{65530}(dl{1}(), -)");
  Node* env = Scope(nullptr, counter);
  Node* owner = nullptr;
  int32_t level = 0, offset = 0;
  ASSERT_EQ(NextVarInfo(N("int"), env, &owner, &level, &offset), 1);
  ASSERT_EQ(NextVarInfo(N("byte"), env, &owner, &level, &offset), 1);
  EXPECT_EQ(offset, 65532);
  EXPECT_EQ(S(counter), "lc{65534}(dl{1}(), -)");
  EXPECT_EQ(Fatal(N("int"), env), "\r\nToo much storage: a scope holds at most 65535 bytes\r\nNested error");
  EXPECT_EQ(S(counter), "lc{65534}(dl{1}(), -)");
}

// Adding 2147483647 to 6 would overflow 32 bits; the rule must still report the storage limit
// rather than wrap to a small or negative offset.
TEST_F(Storage, HugeTypeEndsTheCompileWithoutWrapping) {
  Node* counter = P("lc{6}(dl{1}(), -)");
  EXPECT_EQ(Fatal(P("ty{\"T\"}(-, sz{2147483647}())"), Scope(nullptr, counter)),
            "\r\nToo much storage: a scope holds at most 65535 bytes\r\nNested error");
  EXPECT_EQ(S(counter), "lc{6}(dl{1}(), -)");
}

// UpdateLoc hands back the counter's value before adding the amount, so 6 plus 4 gives old 6 and
// counter 10.
TEST_F(Storage, UpdateLoc) {
  Node* counter = P("lc{6}(dl{1}(), -)");
  int32_t old = -1;
  EXPECT_EQ(UpdateLoc(0, &old, counter), 1);
  EXPECT_EQ(old, 6);
  EXPECT_EQ(S(counter), "lc{6}(dl{1}(), -)");
  EXPECT_EQ(UpdateLoc(4, &old, counter), 1);
  EXPECT_EQ(old, 6);
  EXPECT_EQ(S(counter), "lc{10}(dl{1}(), -)");
  Node* empty = P("lc(dl{1}(), -)");
  EXPECT_EQ(UpdateLoc(0, &old, empty), 1);
  EXPECT_EQ(old, 0);
  old = -1;
  // A non-counter node or null fails and leaves old unchanged.
  EXPECT_EQ(UpdateLoc(2, &old, P("fn{1}()")), 0);
  EXPECT_EQ(UpdateLoc(0, &old, nullptr), 0);
  EXPECT_EQ(old, -1);
}

// Each call bumps the fn counter and returns the new value; the bound node is the same object, so
// the scope sees fn{3}.
TEST_F(Storage, NewProcNo) {
  Node* counter = P("fn{1}()");
  Node* env = nullptr;
  ASSERT_EQ(into(KeyProcCounter, env_, counter, &env), 1);
  int32_t n = 0;
  EXPECT_EQ(NewProcNo(&n, counter), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(NewProcNo(&n, counter), 1);
  EXPECT_EQ(n, 3);
  Node* held = nullptr;
  int32_t level = 0;
  From(KeyProcCounter, env, &held, &level);
  EXPECT_EQ(S(held), "fn{3}()");
  n = -1;
  EXPECT_EQ(NewProcNo(&n, P("lc{1}()")), 0);
  EXPECT_EQ(n, -1);
}

TEST_F(Storage, PointList) {
  // Slot 4 of the method's third slot, no(-), collects the pointer locals.
  Node* method = P("fn{\"m\"}(-, xf{1}($void, -, nn(), no(-)), up(), fn{2}())");
  Node* env = Scope(method, P("lc{6}(dl{1}(), -)"));
  Node* a = P("vr{\"a\"}(-, $String, -, of{6}(-))");
  Node* b = P("vr{\"b\"}(-, $String, -, of{8}(-))");
  EXPECT_EQ(PointList(1, env, a), 1);
  // Flag 0 adds nothing, so i never appears in the list.
  EXPECT_EQ(PointList(0, env, P("vr{\"i\"}()")), 1);
  EXPECT_EQ(PointList(1, env, b), 1);
  names_["a"] = a;
  names_["b"] = b;
  // Each added variable wraps the list built so far, so the latest one, b, is outermost.
  EXPECT_EQ(S(AsTree(AsTree(method)->slot[2])->slot[4]), "no(vr(vr(-, $a), $b))");

  // At the global level and in a class body nothing is added, and the rule succeeds.
  Node* cls = P("cl{\"C\"}(-, -, -, -, -, sz())");
  EXPECT_EQ(PointList(1, Scope(nullptr, P("lc{6}()")), a), 1);
  EXPECT_EQ(PointList(1, Scope(cls, P("lc{0}()")), a), 1);
  EXPECT_EQ(S(cls), "cl{\"C\"}(-, -, -, -, -, sz())");
  // Without an owner binding, or with another flag, it fails.
  EXPECT_EQ(PointList(1, Scope(nullptr, P("lc{6}()"), false), a), 0);
  // Any flag other than 0 or 1 fails and leaves the list as it was.
  EXPECT_EQ(PointList(2, env, a), 0);
  EXPECT_EQ(S(AsTree(AsTree(method)->slot[2])->slot[4]), "no(vr(vr(-, $a), $b))");
}

}  // namespace
