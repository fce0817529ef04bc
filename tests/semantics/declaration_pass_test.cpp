// The declaration pass: the code chain of a scope, the offsets it gives, the zero-word block
// and the array headers, for the examples of each kind of declaration.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

class DeclarationPass : public testsupport::BuiltinRun {
 protected:
  void SetUp() override {
    BuiltinRun::SetUp();
    names_["owner"] = P("fn{\"m\"}()");
    names_["int2"] = Fixed(2);
    names_["int3"] = Fixed(3);
  }
  Node* Fixed(int n) {
    return P("#1=ty{\"int[" + std::to_string(n) + "]\"}(-, sz{" + std::to_string(2 * n) +
             "}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{" + std::to_string(n - 1) + "}(), $int)), $int, #1))");
  }
  // The scope: owner, a counter at start, the built-in list below.
  Node* Scope(int32_t start, bool withOwner = true) {
    counter_ = P("lc{" + std::to_string(start) + "}(dl{1}(), -)");
    Node* env = nullptr;
    EXPECT_EQ(open(env_, &env), 1);
    if (withOwner) {
      EXPECT_EQ(into(KeyOwner, env, N("owner"), &env), 1);
    }
    EXPECT_EQ(into(KeyLocationCounter, env, counter_, &env), 1);
    return env;
  }
  // A scope whose owner is bound to none, as the globals' is; a counter at start, the
  // built-in list below. Whether a variable is local is read from its place.
  Node* UnownedScope(int32_t start) {
    counter_ = P("lc{" + std::to_string(start) + "}(dl{1}(), -)");
    Node* env = nullptr;
    EXPECT_EQ(open(env_, &env), 1);
    EXPECT_EQ(into(KeyOwner, env, nullptr, &env), 1);
    EXPECT_EQ(into(KeyLocationCounter, env, counter_, &env), 1);
    return env;
  }
  int32_t Counter() { return LeftmostValue(counter_); }
  // Runs the pass in mode 9; checks that the line node is where the code says it is.
  std::string Pass(Node* env, const std::string& code, Node* decls) {
    Node* out = nullptr;
    Node* line = nullptr;
    EXPECT_EQ(CopyOver(env, 9, P(code), &out, &line, decls), 1);
    lineNode_ = line;
    return S(out);
  }
  Node* counter_ = nullptr;
  Node* lineNode_ = nullptr;
};

TEST_F(DeclarationPass, EmptyList) {
  EXPECT_EQ(Pass(Scope(6), "if()", nullptr), "nn(zz{0}(if()))");
  EXPECT_EQ(S(lineNode_), "nn(zz{0}(if()))");
  EXPECT_EQ(Counter(), 6);
}

TEST_F(DeclarationPass, OnePlainLocal) {
  Node* decls = P("vr{\"x\"}(-, $int, -, #1=of(-))");
  Node* place = AsTree(decls)->slot[4];
  EXPECT_EQ(Pass(Scope(6), "-", decls), "nn(vr{\"x\"}(zz{1}(-), $int, up{$owner}(), of{6}(-)))");
  EXPECT_EQ(AsTree(AsTree(lineNode_)->slot[1])->slot[4], place);  // the declaration's own of node
  EXPECT_EQ(Counter(), 8);
  EXPECT_EQ(S(decls), "vr{\"x\"}(-, $int, -, of{6}(-))");  // only its place changed
}

TEST_F(DeclarationPass, FixedArrayThenPlainLocal) {
  Node* decls = P("vr{\"b\"}(vr{\"a\"}(-, $int3, cn{6}(), of(-)), $int, -, of(-))");
  EXPECT_EQ(Pass(Scope(6), "-", decls),
            "nn(vr{\"b\"}(vr{\"a\"}(zz{5}(as{$int}(vr(as{$int}(vr(-, $int, up{$owner}(), of{6}(-)), -, "
            "cn{-16}(), -), $int, up{$owner}(), of{8}(-)), -, cn{6}(), -)), $int3, up{$owner}(), "
            "of{10}(-)), $int, up{$owner}(), of{16}(-)))");
  EXPECT_EQ(Counter(), 18);
}

TEST_F(DeclarationPass, TwoFixedArrays) {
  // Only the newer array's header words are pushed, below the zero block and its vr node;
  // the older one's lie in the zero block and are stored by two assignments above it.
  Node* decls = P("vr{\"n\"}(vr{\"o\"}(-, $int2, cn{4}(), of(-)), $int3, cn{6}(), of(-))");
  EXPECT_EQ(Pass(Scope(6), "-", decls),
            "nn(vr{\"o\"}(as{$int}(as{$int}(vr(vr(vr{\"n\"}(zz{8}(as{$int}(vr(as{$int}(vr(-, $int, "
            "up{$owner}(), of{6}(-)), -, cn{-16}(), -), $int, up{$owner}(), of{8}(-)), -, cn{6}(), -)), "
            "$int3, up{$owner}(), of{10}(-)), $int, up{$owner}(), of{16}(-)), $int, up{$owner}(), "
            "of{18}(-)), of{16}(-), cn{-16}(), -), of{18}(-), cn{4}(), -), $int2, up{$owner}(), "
            "of{20}(-)))");
  EXPECT_EQ(Counter(), 24);
}

TEST_F(DeclarationPass, EveryKindInItsPlace) {
  // Oldest first: class, constant, initialised local, plain local, method, initialised
  // local with a line record, global-style plain variable.
  Node* decls = P(
      "vr{\"y\"}("
      "as{$int}(nn{9}(vr{\"j\"}("
      "fn{\"f\"}("
      "vr{\"x\"}("
      "as{$int}(vr{\"i\"}("
      "no("
      "cl{\"C\"}(-, ty{\"C\"}(), -, if(), -, sz{2}()),"
      " -, df{\"K\"}(-, $int, cn{3}())),"
      " $int, up{$owner}(), of{6}(-)), -, cn{5}(), -),"
      " $byte, -, of(-)),"
      " xf(), up(), fn{2}(), if()),"
      " $int, up{$owner}(), of{8}(-))), -, dr(of{6}(-)), -),"
      " $int, -, of(-))");
  EXPECT_EQ(Pass(Scope(10), "co()", decls),
            "fn{\"f\"}(nn(vr{\"y\"}(vr{\"x\"}(zz{2}(as{$int}(nn{9}(vr{\"j\"}(as{$int}(vr{\"i\"}(no(cl{\"C\"}(co(), "
            "ty{\"C\"}(), -, if(), -, sz{2}()), -), $int, up{$owner}(), of{6}(-)), -, cn{5}(), -), $int, "
            "up{$owner}(), of{8}(-))), -, dr(of{6}(-)), -)), $byte, up{$owner}(), of{10}(-)), $int, "
            "up{$owner}(), of{12}(-))), xf(), up(), fn{2}(), if())");
  EXPECT_EQ(S(lineNode_).substr(0, 3), "nn(");
  EXPECT_EQ(Counter(), 14);
}

TEST_F(DeclarationPass, EachModeOnItsOwn) {
  // Oldest first: class C, constant K, initialised local i at 6, plain x, array a, plain y,
  // method f; the counter stands at 8.
  const char* list =
      "fn{\"f\"}(vr{\"y\"}(vr{\"a\"}(vr{\"x\"}(as{$int}(vr{\"i\"}(no(cl{\"C\"}(-, ty(), -, -, -, sz()), -, "
      "df{\"K\"}()), $int, up{$owner}(), of{6}(-)), -, cn{5}(), -), $int, -, of(-)), $int2, cn{4}(), "
      "of(-)), $byte, -, of(-)), xf(), up(), fn{2}(), if())";
  struct Case {
    int32_t mode;
    const char* out;
    const char* line;
    int32_t counter;
  };
  const Case cases[] = {
      {0, "as{$int}(vr{\"i\"}(no(cl{\"C\"}(co(), ty(), -, -, -, sz()), -), $int, up{$owner}(), of{6}(-)), -, cn{5}(), -)",
       "-", 8},
      {-1,
       "vr{\"a\"}(zz(as{$int}(vr(as{$int}(vr(co(), $int, up{$owner}(), of{8}(-)), -, cn{-16}(), -), $int, "
       "up{$owner}(), of{10}(-)), -, cn{4}(), -)), $int2, up{$owner}(), of{12}(-))",
       "zz(as{$int}(vr(as{$int}(vr(co(), $int, up{$owner}(), of{8}(-)), -, cn{-16}(), -), $int, up{$owner}(), "
       "of{10}(-)), -, cn{4}(), -))",
       16},
      {2, "vr{\"y\"}(vr{\"x\"}(co(), $int, up{$owner}(), of{8}(-)), $byte, up{$owner}(), of{10}(-))", "-", 12},
      {1,
       "vr{\"y\"}(vr{\"a\"}(as{$int}(as{$int}(vr(vr(vr{\"x\"}(co(), $int, up{$owner}(), of{8}(-)), $int, "
       "up{$owner}(), of{10}(-)), $int, up{$owner}(), of{12}(-)), of{10}(-), cn{-16}(), -), of{12}(-), cn{4}(), "
       "-), $int2, up{$owner}(), of{14}(-)), $byte, up{$owner}(), of{18}(-))",
       "-", 20},
      {-2, "fn{\"f\"}(co(), xf(), up(), fn{2}(), if())", "-", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Node* env = Scope(8);
    Node* out = nullptr;
    Node* line = P("if()");
    ASSERT_EQ(CopyOver(env, c.mode, P("co()"), &out, &line, P(list)), 1);
    EXPECT_EQ(S(out), c.out);
    EXPECT_EQ(S(line), c.line);
    // The header pass hands its zero-word block out as the line node.
    if (c.mode == -1) {
      EXPECT_EQ(line, AsTree(out)->slot[1]);
    }
    EXPECT_EQ(Counter(), c.counter);
  }
}

TEST_F(DeclarationPass, ObjectStoredInPlaceGetsItsArrayHeaders) {
  // class C { int n; int[3] a; int[2] b; }: laid out as the pass lays out a class, each
  // array after its two header words: a at 4, b at 14, n at 10.
  Node* members = nullptr;
  ASSERT_EQ(open(nullptr, &members), 1);
  const std::pair<const char*, const char*> fields[] = {
      {"n", "vr{\"n\"}(-, $int, -, of{10}(-))"},
      {"a", "vr{\"a\"}(-, $int3, -, of{4}(-))"},
      {"b", "vr{\"b\"}(-, $int2, -, of{14}(-))"},
  };
  for (const auto& [name, field] : fields) {
    ASSERT_EQ(into(InternText(name, WordKind), members, P(field), &members), 1);
  }
  names_["members"] = members;
  names_["C"] = P("cl{\"C\"}(-, ty(), -, -, $members, sz{18}())");
  names_["Plain"] = P("cl{\"P\"}(-, ty(), -, -, -, sz{4}())");
  // A final object in a frame (in()) or at top level (bg()), at 6: the words before each
  // array, at 6 + 14 - 4 and 6 + 4 - 4, are stored after the zero block; a class without
  // arrays stores nothing.
  struct Case {
    const char* decls;
    const char* out;
  };
  const Case cases[] = {
      {"vr{\"c\"}(-, $C, -, of(in()))",
       "nn(vr{\"c\"}(as{$int}(as{$int}(as{$int}(as{$int}(zz{9}(-), of{16}(-), cn{-16}(), -), "
       "of{18}(-), cn{4}(), -), of{6}(-), cn{-16}(), -), of{8}(-), cn{6}(), -), $C, up{$owner}(), "
       "of{6}(in())))"},
      {"vr{\"c\"}(-, $C, -, of(bg()))",
       "nn(vr{\"c\"}(as{$int}(as{$int}(as{$int}(as{$int}(zz{9}(-), of{16}(-), cn{-16}(), -), "
       "of{18}(-), cn{4}(), -), of{6}(-), cn{-16}(), -), of{8}(-), cn{6}(), -), $C, up{$owner}(), "
       "of{6}(bg())))"},
      {"vr{\"p\"}(-, $Plain, -, of(in()))",
       "nn(vr{\"p\"}(zz{2}(-), $Plain, up{$owner}(), of{6}(in())))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decls);
    EXPECT_EQ(Pass(Scope(6), "-", P(c.decls)), c.out);
  }
}

TEST_F(DeclarationPass, GlobalVariable) {
  Node* env = nullptr;
  counter_ = P("lc{6}(dl{1}(), -)");
  ASSERT_EQ(open(env_, &env), 1);
  ASSERT_EQ(into(KeyOwner, env, nullptr, &env), 1);
  ASSERT_EQ(into(KeyLocationCounter, env, counter_, &env), 1);
  EXPECT_EQ(Pass(env, "-", P("vr{\"g\"}(-, $byte, -, of(gl()))")),
            "nn(vr{\"g\"}(zz{1}(-), $byte, up(), of{6}(gl())))");
}

TEST_F(DeclarationPass, GlobalValueThatCallsIsStoredAfterTheArea) {
  // Oldest first: g = the first value, a reference r counted by its push (pt), a null
  // reference n, a byte b, a plain z. When the first value calls, every initialised global
  // reserves a zero word where its push stood, and its value is stored after the zero
  // block as an assignment stores it; without a call, or in a frame, the values are pushed.
  names_["Ref"] = P("ty{\"C\"}(-, sz{2}(), pt())");
  auto list = [](const std::string& value, const std::string& base) {
    return "vr{\"z\"}(as{$byte}(nn{7}(vr{\"b\"}(as{$Ref}(vr{\"n\"}(as{$Ref}(nn{5}(vr{\"r\"}("
           "as{$int}(nn{4}(vr{\"g\"}(-, $int, up(), of{6}(" + base + "))), -, " + value +
           ", -), $Ref, up(), of{8}(" + base + "))), -, dr(of{6}(" + base + ")), pt()), $Ref, up(), of{10}(" +
           base + ")), -, cn{0}(), -), $byte, up(), of{12}(" + base + "))), -, cn{1}(), -), $int, -, of(" +
           base + "))";
  };
  struct Case {
    std::string decls;
    const char* out;
  };
  const Case cases[] = {
      {list("fc{2}(-, -, nt(), nn{2}())", "gl()"),
       "nn(as{$byte}(nn{7}(vr{\"b\"}(as{$Ref}(vr{\"n\"}(as{$Ref}(nn{5}(vr{\"r\"}(as{$int}(nn{4}(vr{\"g\"}("
       "vr{\"z\"}(zz{1}(zz{1}(zz{1}(zz{1}(zz{1}(-))))), $int, up(), of{14}(gl())), $int, up(), "
       "#1=of{6}(gl()))), #1, fc{2}(-, -, nt(), nn{2}()), -), $Ref, up(), #2=of{8}(gl()))), #2, "
       "dr(of{6}(gl())), pt()), $Ref, up(), #3=of{10}(gl())), #3, cn{0}(), pm()), $byte, up(), "
       "#4=of{12}(gl()))), bt(of{1}(#4)), cn{1}(), -))"},
      {list("cn{7}()", "gl()"),
       "nn(vr{\"z\"}(zz{1}(as{$byte}(nn{7}(vr{\"b\"}(as{$Ref}(vr{\"n\"}(as{$Ref}(nn{5}(vr{\"r\"}(as{$int}("
       "nn{4}(vr{\"g\"}(-, $int, up(), of{6}(gl()))), -, cn{7}(), -), $Ref, up(), of{8}(gl()))), -, "
       "dr(of{6}(gl())), pt()), $Ref, up(), of{10}(gl())), -, cn{0}(), -), $byte, up(), of{12}(gl()))), "
       "-, cn{1}(), -)), $int, up(), of{14}(gl())))"},
      {list("fc{2}(-, -, nt(), nn{2}())", "-"),
       "nn(vr{\"z\"}(zz{1}(as{$byte}(nn{7}(vr{\"b\"}(as{$Ref}(vr{\"n\"}(as{$Ref}(nn{5}(vr{\"r\"}(as{$int}("
       "nn{4}(vr{\"g\"}(-, $int, up(), of{6}(-))), -, fc{2}(-, -, nt(), nn{2}()), -), $Ref, up(), "
       "of{8}(-))), -, dr(of{6}(-)), pt()), $Ref, up(), of{10}(-)), -, cn{0}(), -), $byte, up(), "
       "of{12}(-))), -, cn{1}(), -)), $int, up(), of{14}(-)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decls);
    Node* env = nullptr;
    counter_ = P("lc{14}(dl{1}(), -)");
    ASSERT_EQ(open(env_, &env), 1);
    ASSERT_EQ(into(KeyOwner, env, nullptr, &env), 1);
    ASSERT_EQ(into(KeyLocationCounter, env, counter_, &env), 1);
    EXPECT_EQ(Pass(env, "-", P(c.decls)), c.out);
    EXPECT_EQ(Counter(), 16);
  }
}

TEST_F(DeclarationPass, ValueThatReadsAnUnsetVariableIsStoredAfterTheScope) {
  // Oldest first: a fixed array a, a plain x, then y, given offset 6 while parsed. When its
  // value reads a or x (a use shares the declaration's place), y reserves a zero word where
  // its push stood and its value is stored once a and x are in place, in a frame and in the
  // global area alike; any other value is pushed first.
  auto list = [](const std::string& value, const std::string& base) {
    return "as{$int}(nn{4}(vr{\"y\"}(vr{\"x\"}(vr{\"a\"}(-, $int2, cn{4}(), #1=of(" + base +
           ")), $int, -, #2=of(" + base + ")), $int, up(), of{6}(" + base + "))), -, " + value + ", -)";
  };
  auto pushed = [](const std::string& value) {
    return "nn(vr{\"x\"}(vr{\"a\"}(zz{4}(as{$int}(vr(as{$int}(vr(as{$int}(nn{4}(vr{\"y\"}(-, $int, up(), "
           "of{6}(-))), -, " + value + ", -), $int, up(), of{8}(-)), -, cn{-16}(), -), $int, up(), of{10}(-)), -, "
           "cn{4}(), -)), $int2, up(), of{12}(-)), $int, up(), of{16}(-)))";
  };
  struct Case {
    std::string decls;
    std::string out;
  };
  const Case cases[] = {
      {list("ad(dr(#2), cn{65}())", "-"),
       "nn(as{$int}(nn{4}(vr{\"y\"}(vr{\"x\"}(vr{\"a\"}(zz{4}(as{$int}(vr(as{$int}(vr(zz{1}(-), $int, up(), "
       "of{8}(-)), -, cn{-16}(), -), $int, up(), of{10}(-)), -, cn{4}(), -)), $int2, up(), of{12}(-)), "
       "$int, up(), #1=of{16}(-)), $int, up(), #2=of{6}(-))), #2, ad(dr(#1), cn{65}()), -))"},
      {list("fc{2}(-, -, nt(), of{2}(#1))", "-"),
       "nn(as{$int}(nn{4}(vr{\"y\"}(vr{\"x\"}(vr{\"a\"}(zz{4}(as{$int}(vr(as{$int}(vr(zz{1}(-), $int, up(), "
       "of{8}(-)), -, cn{-16}(), -), $int, up(), of{10}(-)), -, cn{4}(), -)), $int2, up(), #1=of{12}(-)), "
       "$int, up(), of{16}(-)), $int, up(), #2=of{6}(-))), #2, fc{2}(-, -, nt(), of{2}(#1)), -))"},
      {list("fc{2}(-, -, nt(), dr(of{-2}(-)))", "-"), pushed("fc{2}(-, -, nt(), dr(of{-2}(-)))")},
      {list("ad(dr(#2), cn{65}())", "gl()"),
       "nn(as{$int}(nn{4}(vr{\"y\"}(vr{\"x\"}(vr{\"a\"}(zz{4}(as{$int}(vr(as{$int}(vr(zz{1}(-), $int, up(), "
       "of{8}(#1=gl())), -, cn{-16}(), -), $int, up(), of{10}(#1)), -, cn{4}(), -)), $int2, up(), "
       "of{12}(#1)), $int, up(), #2=of{16}(gl())), $int, up(), #3=of{6}(gl()))), #3, ad(dr(#2), cn{65}()), "
       "-))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decls);
    EXPECT_EQ(Pass(UnownedScope(8), "-", P(c.decls)), c.out);
    EXPECT_EQ(Counter(), 18);
  }
}

TEST_F(DeclarationPass, ByteLocalUsedBeforeThePass) {
  // A use parsed before the pass shares the declaration's place; once laid out and folded,
  // it addresses the low byte of the slot.
  Node* decls = P("vr{\"c\"}(vr{\"b\"}(-, $byte, -, of(-)), $int, -, of(-))");
  Node* use = nullptr;
  ASSERT_EQ(VarAccess(0, 1, 0, &use, AsTree(decls)->slot[1]), 1);
  Node* read = testsupport::ParseTree("dr{1}($use)", {{"use", use}});
  Pass(Scope(6), "-", decls);
  ASSERT_EQ(MultiOpt(use), 1);
  EXPECT_EQ(S(read), "dr{1}(of{7}(-))");
  EXPECT_EQ(S(AsTree(decls)->slot[1]), "vr{\"b\"}(-, $byte, -, of{6}(-))");
}

TEST_F(DeclarationPass, UnknownItemFailsQuietly) {
  Node* out = nullptr;
  Node* line = nullptr;
  EXPECT_EQ(CopyOver(Scope(6), 9, nullptr, &out, &line, P("vr{\"x\"}(if(), $int, -, of(-))")), 0);
  EXPECT_EQ(CopyOver(Scope(6), 9, nullptr, &out, &line, P("as{$int}(vr{\"x\"}(), dr(), cn{1}(), -)")), 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(DeclarationPass, VariableWithoutStorageEndsTheCompile) {
  struct Case {
    const char* decls;
    bool withOwner;
  };
  const Case cases[] = {
      {"vr{\"x\"}(-, $int, -, of(-))", false},
      {"vr{\"x\"}(-, ty{\"T\"}(-, -), -, of(-))", true},
      {"vr{\"x\"}(-, ty{\"T\"}(-, -, ar()), cn{4}(), of(-))", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decls);
    testsupport::ScratchRun fresh;  // a run of its own for each fatal end
    ASSERT_TRUE(fresh.Start("t.yrn", "\r"));
    Node* out = nullptr;
    Node* line = nullptr;
    Node* env = Scope(6, c.withOwner);
    Node* decls = P(c.decls);
    {
      testsupport::ConsoleCapture console;
      EXPECT_FALSE(fresh.Run([&] { CopyOver(env, 9, nullptr, &out, &line, decls); }));
      fresh.Finish();
    }
    EXPECT_EQ(fresh.Read("t.ftx"), "\r\nNo storage could be given to variable x\r\nNested error");
  }
}

}  // namespace
