// Storage places: the rewrites (one step, repeated, the fetch moved inside ki) and the
// places that variables, constants and members are reached through.
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

// The range expected for an int-typed member is the full 32-bit range.
constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

class Places : public testsupport::BuiltinRun {};

// VarOptimize makes at most one rewrite per call and sets changed to 1 only when it rewrote; -1
// marks a flag that was never written, and the numbers in the comments name the rule each case
// exercises.
TEST_F(Places, VarOptimizeOneStep) {
  struct Case {
    const char* before;
    int result;
    int32_t changed;  // -1: not written
    const char* after;
  };
  const Case cases[] = {
      {"cn{5}(of{1}(-))", 1, 0, "cn{5}(of{1}(-))"},                 // 1: final whatever it holds
      {"gl{2}(bg())", 1, 0, "gl{2}(bg())"},                         // 2
      {"of{6}(-)", 1, 0, "of{6}(-)"},                               // 3
      {"of{4}(dr(in()))", 1, 1, "of{4}(-)"},                        // 4
      {"dr(of{4}(in()))", 1, 1, "of{4}(-)"},                        // 5
      {"of{4}(dr(bg()))", 1, 1, "of{4}(gl())"},                     // 6
      {"dr(of{4}(bg()))", 1, 1, "of{4}(gl())"},                     // 7
      {"of{4}(in{3}(-))", 1, 1, "of{4}(-)"},                        // 8
      {"bg{7}(cn())", 1, 1, "gl()"},                                // 9
      {"of{2}(cn{-32}())", 1, 1, "cn{-30}()"},                      // 10
      {"of{2}(gl())", 1, 1, "gl{2}()"},                             // 11
      {"of{2}(gl{6}())", 1, 1, "gl{8}()"},
      {"of{4}(of{2}(-))", 1, 1, "of{6}(-)"},                        // 12
      {"of{4}(of{2}(dr(bg())))", 1, 1, "of{6}(dr(gl()))"},
      {"of{4}(of{2}(ad(dr(-), cn{1}())))", 0, -1, "of{4}(of{2}(ad(dr(-), cn{1}())))"},
      {"mp(cn{3}(), cn{2}())", 1, 1, "cn{6}()"},                    // 13
      {"ad(cn{2147483647}(), cn{1}())", 1, 1, "cn{-2147483648}()"}, // 14
      {"su(cn{5}(), cn{7}())", 1, 1, "cn{-2}()"},                   // 15
      {"mp(cn{65536}(), cn{65536}())", 1, 1, "cn{0}()"},
      {"of{4}(dr(of{6}(-)))", 1, 0, "of{4}(dr(of{6}(-)))"},         // 16, 17, 3
      {"dr(-)", 1, 0, "dr(-)"},                                     // 17, 20
      {"dr(bg())", 1, 1, "dr(gl())"},                               // 17, 9
      {"ki(of{4}(dr(of{6}(-))))", 1, 1, "of{4}(dr(of{6}(-)))"},     // 18
      {"ki(dr{1}(of{6}(-)))", 1, 1, "dr{1}(of{6}(-))"},             // 19 keeps the byte mark
      {"dr(ki(dr{1}(of{6}(-))))", 1, 1, "dr(dr{1}(of{6}(-)))"},     // 17, 19
      {"in()", 0, -1, "in()"},
      {"mp(dr(of{6}(-)), cn{2}())", 0, -1, "mp(dr(of{6}(-)), cn{2}())"},
      {"un(of{6}(-))", 0, -1, "un(of{6}(-))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // The node is held twice so that a rewrite must happen in place; slot 2 of the holder must
    // still be the same node.
    Node* holder = P("co(#9=" + std::string(c.before) + ", #9)");
    Node* t = AsTree(holder)->slot[1];
    int32_t changed = -1;
    EXPECT_EQ(VarOptimize(&changed, t), c.result);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(S(t), c.after);
    EXPECT_EQ(AsTree(holder)->slot[2], t);
  }
  int32_t changed = -1;
  // No node at all counts as success with no change.
  EXPECT_EQ(VarOptimize(&changed, nullptr), 1);
  EXPECT_EQ(changed, 0);
}

// The rewrite keeps the very offset leaf object in slot 0 instead of building a new one.
TEST_F(Places, VarOptimizeKeepsTheLeafItDoesNotCompute) {
  Node* t = P("of{#1=4}(dr(in()))");
  Node* leaf = AsTree(t)->slot[0];
  int32_t changed = 0;
  ASSERT_EQ(VarOptimize(&changed, t), 1);
  EXPECT_EQ(AsTree(t)->slot[0], leaf);
}

// Here a step reports failure after setting changed, and MultiOpt still returns 1 with the tree
// left as it was.
TEST_F(Places, FailedStepCanLeaveChangedTrue) {
  Node* t = P("ki(of{4}(ad(of{8}(-), dr(of{6}(-)))))");
  int32_t changed = 0;
  EXPECT_EQ(VarOptimize(&changed, t), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(S(t), "ki(of{4}(ad(of{8}(-), dr(of{6}(-)))))");
  EXPECT_EQ(MultiOpt(t), 1);
  EXPECT_EQ(S(t), "ki(of{4}(ad(of{8}(-), dr(of{6}(-)))))");
}

// MultiOpt repeats single steps until none changes anything: of{6}(dr(bg())) becomes of{6}(gl())
// and then gl{6}(), and of{1}(of{6}(gl())) becomes of{7}(gl()) and then gl{7}().
TEST_F(Places, MultiOpt) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"of{2}(cn{-32}())", "cn{-30}()"},
      {"of{4}(of{2}(-))", "of{6}(-)"},
      {"of{6}(dr(bg()))", "gl{6}()"},
      {"of{4}(of{2}(dr(bg())))", "of{6}(dr(gl()))"},
      {"ki(of{4}(dr(of{6}(-))))", "of{4}(dr(of{6}(-)))"},
      {"mp(dr(of{6}(-)), cn{2}())", "mp(dr(of{6}(-)), cn{2}())"},
      {"of{1}(of{6}(-))", "of{7}(-)"},
      {"of{1}(of{6}(gl()))", "gl{7}()"},
      {"of{1}(of{-2}(-))", "of{-1}(-)"},
      {"ki(of{2}(dr(of{1}(of{6}(-)))))", "of{2}(dr(of{7}(-)))"},
      {"-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Node* t = P(c.before);
    EXPECT_EQ(MultiOpt(t), 1);
    EXPECT_EQ(S(t), c.after);
  }
}

// The place that both holders share is rewritten once, and both of them then see gl{6}().
TEST_F(Places, MultiOptOnASharedPlaceServesBothHolders) {
  Node* holders = P("co(as(#1=of{2}(of{4}(gl())), cn{1}()), dr{1}(#1))");
  ASSERT_EQ(MultiOpt(AsTree(AsTree(holders)->slot[1])->slot[1]), 1);
  EXPECT_EQ(S(holders), "co(as(#1=gl{6}(), cn{1}()), dr{1}(#1))");
}

// OptDeref moves a fetch inside ki: the dr keeps its byte mark, ki loses its own mark, and any
// extra children of either are dropped. A tree with no ki under the dr is left as it is.
TEST_F(Places, OptDeref) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"dr{1}(ki(of{4}(-)))", "ki(dr{1}(of{4}(-)))"},  // the byte mark goes with the fetch
      {"dr(ki{3}(of{4}(dr(of{6}(-)))))", "ki(dr(of{4}(dr(of{6}(-)))))"},
      {"dr(ki(-))", "ki(dr(-))"},
      {"dr(ki(gl(), cn()), if())", "ki(dr(gl()))"},
      {"dr(of{4}(-))", "dr(of{4}(-))"},
      {"ki(dr(of{4}(-)))", "ki(dr(of{4}(-)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Node* t = P(c.before);
    EXPECT_EQ(OptDeref(t), 1);
    EXPECT_EQ(S(t), c.after);
  }
}

// VarAccess gives the place through which an item is reached: its own place (child 4), its value
// for a constant (child 3), or a dr or of{1} wrapper around its place. A type, a class or a
// function is refused with 0.
TEST_F(Places, VarAccess) {
  names_["C"] = P("#1=ty{\"C\"}(-, sz{2}(), pt(cl{\"C\"}(-, #1, -, -, -, sz{4}())))");
  names_["intOpen"] = P("#1=ty{\"int[]\"}(-, sz{2}(), ar($R, $int, #1))");
  names_["int3"] = P("#1=ty{\"int[3]\"}(-, sz{6}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{2}(), $int)), $int, #1))");
  names_["byte3"] = P("#1=ty{\"byte[3]\"}(-, sz{3}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{2}(), $int)), $byte, #1))");
  struct Case {
    const char* item;
    int32_t byRef, use, offset;
    int result;
    const char* loc;  // "=4" for the item's own place (child 4), "=3" for its value
  };
  const Case cases[] = {
      {"vr{\"x\"}(-, $int, -, of{6}(-))", 0, 0, 8, 1, "of{8}(-)"},
      {"vr{\"x\"}(-, $int, -, of{6}(gl()))", 0, 0, 8, 1, "of{8}(-)"},
      {"vr{\"x\"}(-, $int, -, of{6}(gl()))", 0, 1, 0, 1, "=4"},
      {"vr{\"p\"}(-, $int, -, of{-4}(-))", 0, 1, 0, 1, "=4"},
      {"df{\"k\"}(-, $int, cn{5}())", 0, 1, 0, 1, "=3"},
      {"df{\"k\"}(-, $int, cn{5}())", 0, 0, 0, 0, ""},
      {"vr{\"c\"}(-, $C, -, of{-4}(-))", 1, 1, -4, 1, "dr(of{-4}(-))"},
      {"vr{\"c\"}(-, $C, -, of{6}(-))", 1, 1, 6, 1, "=4"},
      {"vr{\"c\"}(-, $C, -, of{-4}(-))", 0, 1, -4, 1, "=4"},
      {"vr{\"a\"}(-, $intOpen, -, of{6}(-))", 1, 1, 6, 1, "dr(of{6}(-))"},
      {"vr{\"a\"}(-, $intOpen, -, of{6}(-))", 0, 1, 0, 1, "=4"},
      {"vr{\"s\"}(-, $String, -, of{6}(-))", 1, 1, 0, 1, "dr(of{6}(-))"},
      {"vr{\"a\"}(-, $int3, -, of{10}(-))", 1, 1, 0, 1, "=4"},
      {"vr{\"a\"}(-, $byte3, -, of{10}(-))", 0, 1, 0, 1, "=4"},
      // A byte variable's use place addresses the low byte of its word.
      {"vr{\"b\"}(-, $byte, -, of{6}(-))", 0, 1, 0, 1, "of{1}(of{6}(-))"},
      {"vr{\"b\"}(-, $byte, -, of{6}(gl()))", 0, 1, 0, 1, "of{1}(of{6}(gl()))"},
      {"vr{\"b\"}(-, $byte, -, of{-2}(-))", 0, 1, 0, 1, "of{1}(of{-2}(-))"},
      {"vr{\"b\"}(-, $byte, -, of{6}(-))", 0, 0, 6, 1, "of{6}(-)"},
      {"vr{\"b\"}(-, $byte, -, cn{-4000}())", 0, 1, 0, 1, "=4"},  // an absolute place
      {"vr{\"b\"}(-, $char, -, of{6}(-))", 0, 1, 0, 1, "=4"},
      {"$int", 0, 1, 0, 0, ""},
      {"cl{\"C\"}(-, -, -, -, -, sz())", 0, 1, 0, 0, ""},
      {"fn{\"m\"}(-, xf(), up(), fn{2}(), -)", 0, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " byRef " + std::to_string(c.byRef) + " use " + std::to_string(c.use));
    Node* item = P(c.item);
    // loc starts as a dummy node so that the checks below compare a place that VarAccess actually
    // wrote.
    Node* loc = P("if()");
    ASSERT_EQ(VarAccess(c.byRef, c.use, c.offset, &loc, item), c.result);
    if (c.result == 0) continue;
    const std::string expected = c.loc;
    if (expected == "=4" || expected == "=3") {
      EXPECT_EQ(loc, AsTree(item)->slot[expected == "=4" ? 4 : 3]);
    } else {
      EXPECT_EQ(S(loc), expected);
    }
    // The place a use builds around shares the declaration's place.
    if (expected.rfind("of{1}(", 0) == 0 || expected.rfind("dr(", 0) == 0) {
      EXPECT_EQ(AsTree(loc)->slot[1], AsTree(item)->slot[4]);
    }
  }
}

// A byte local, global and parameter: the use place reaches the slot's low byte once the
// declaration pass has given the offset and the code generator has folded the place; a
// byte field's member place is left as it is.
TEST_F(Places, ByteVariableUsePlaceAddressesTheLowByte) {
  struct Case {
    const char* declared;  // the declaration's place before its offset is known
    int32_t offset;
    const char* folded;
  };
  const Case cases[] = {
      {"of(-)", 6, "of{7}(-)"},
      {"of(gl())", 10, "gl{11}()"},
      {"of{-2}(-)", -2, "of{-1}(-)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    Node* var = P("vr{\"b\"}(-, $byte, -, " + std::string(c.declared) + ")");
    Node* use = nullptr;
    ASSERT_EQ(VarAccess(0, 1, 0, &use, var), 1);
    // Decorate writes the offset into the declaration's place, which the use place already holds.
    ASSERT_EQ(Decorate(c.offset, AsTree(var)->slot[4]), 1);
    ASSERT_EQ(MultiOpt(use), 1);
    EXPECT_EQ(S(use), c.folded);
    // The declaration keeps the slot's own offset.
    EXPECT_EQ(LeftmostValue(AsTree(var)->slot[4]), c.offset);
  }
  // A field (up() in child 2) goes through MemberGet instead, and its offset 3 stays unshifted.
  Node* field = P("vr{\"b\"}(-, $byte, up(), of{3}(-))");
  Node* loc = nullptr;
  Node* env = nullptr;
  Node* type = nullptr;
  int32_t lo = 0, hi = 0;
  ASSERT_EQ(MemberGet(nullptr, P("dr(of{6}(-))"), &loc, &env, &type, &lo, &hi, field), 1);
  // The expression rules read it as dr{1}(place) and move the fetch inside the member
  // marker; the code generator's MultiOpt then drops the marker. The byte stays at 3.
  Node* read = testsupport::ParseTree("dr{1}($loc)", {{"loc", loc}});
  ASSERT_EQ(OptDeref(read), 1);
  EXPECT_EQ(S(read), "ki(dr{1}(of{3}(dr(of{6}(-)))))");
  ASSERT_EQ(MultiOpt(read), 1);
  EXPECT_EQ(S(read), "dr{1}(of{3}(dr(of{6}(-))))");
}

// MemberGet wraps a field's offset around the base as ki(of(base)) and reports a bound range: the
// full range for int, 0 to 1 for boolean, the value at both ends for a constant. A class-typed
// member also returns the class's member list.
TEST_F(Places, MemberGet) {
  Node* members = nullptr;
  ASSERT_EQ(into(InternText("f", WordKind), nullptr, P("cn{1}()"), &members), 1);
  names_["members"] = members;
  names_["C"] = P("#1=ty{\"C\"}(-, sz{2}(), pt(cl{\"C\"}(-, #1, -, -, $members, sz{4}())))");
  Node* base = P("dr(of{6}(-))");
  names_["base"] = base;
  struct Case {
    const char* member;
    int result;
    const char* loc;
    const char* env;  // "-" or a name
    const char* type;
    int32_t lo, hi;
  };
  // An absolute variable returns its own place, while a bare constant or a df returns no place; a
  // function, a type or a void variable is refused, and loc is left untouched.
  const Case cases[] = {
      {"vr{\"f\"}(-, $int, up(), of{2}(-))", 1, "ki(of{2}($base))", "-", "$int", kMin, kMax},
      {"vr{\"f\"}(-, $int, up(), of(-))", 1, "ki(of($base))", "-", "$int", kMin, kMax},
      {"vr{\"f\"}(-, $boolean, up(), of{2}(-))", 1, "ki(of{2}($base))", "-", "$boolean", 0, 1},
      {"vr{\"o\"}(-, $C, up(), of{2}(-))", 1, "ki(of{2}($base))", "members", "$C", kMin, kMax},
      {"vr{\"x\"}(-, $int, -, cn{-4000}())", 1, "cn{-4000}()", "-", "$int", kMin, kMax},
      {"cn{7}()", 1, "-", "-", "-", 7, 7},
      {"df{\"k\"}(-, $char, cn{65}())", 1, "-", "-", "$char", 65, 65},
      {"fn{\"m\"}(-, xf($int), up(), fn{2}(), -)", 0, "", "", "", 0, 0},
      {"$int", 0, "", "", "", 0, 0},
      {"vr{\"v\"}(-, $void, -, of(-))", 0, "", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Node* member = P(c.member);
    Node* loc = P("if()");
    Node* env = P("if()");
    Node* type = P("if()");
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(MemberGet(P("vr{\"o\"}()"), base, &loc, &env, &type, &lo, &hi, member), c.result);
    if (c.result == 0) {
      EXPECT_EQ(S(loc), "if()");
      continue;
    }
    EXPECT_EQ(S(loc), c.loc);
    EXPECT_EQ(env, std::string(c.env) == "-" ? nullptr : N(c.env));
    EXPECT_EQ(S(type), c.type);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    // A field's member place shares the field's offset leaf.
    if (std::string(c.loc).rfind("ki(", 0) == 0) {
      // The member place's of node holds the field's own offset leaf, so a later decoration of the
      // field is seen through every member place built from it.
      EXPECT_EQ(AsTree(AsTree(loc)->slot[1])->slot[0], AsTree(AsTree(member)->slot[4])->slot[0]);
    }
  }
}

TEST_F(Places, TraceLines) {
  Node* t = P("of{4}(of{2}(-))");
  // Rule 12 after eleven failed alternatives, its step on the empty x by rule 20; then
  // rule 3 reports no change and the repetition ends with an empty iteration.
  EXPECT_EQ(Traced(1, [&] { MultiOpt(t); }),
            "+MultiOpt <of <..>>%<int 4>\n"
            "(+VarOptimize <of <..>>%<int 4>\n"
            "|||||||||||+VarOptimize <>\n"
            "|||||||||||||||||||-VarOptimize false true\n"
            "*Build:  <of <>>%<int 6>\n"
            "-VarOptimize true true\n"
            ")*(+VarOptimize <of <>>%<int 6>\n"
            "||-VarOptimize false true\n"
            ")*()*-MultiOpt true\n");
}

}  // namespace
