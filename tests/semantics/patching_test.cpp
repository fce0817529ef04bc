// In-place patches: Decorate, InsertStuff and ClassParts change the very node that their
// holders share, and a refused patch changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ParseTree;
using testsupport::ShowTree;

// Held parses co(#9=text, #9), so both slots of the holder are one node, and a patch that rebuilt
// the node instead of changing it in place would show up as two different slots.
class Patching : public testsupport::FreshRun {
 protected:
  // A holder co(node, node) of the parsed node: both places see every patch.
  Node* Held(const std::string& text) {
    holder_ = ParseTree("co(#9=" + text + ", #9)");
    return AsTree(holder_)->slot[1];
  }
  // What the holder shows at its first place; its second place must be the same node.
  std::string Shown() {
    EXPECT_EQ(AsTree(holder_)->slot[1], AsTree(holder_)->slot[2]);
    std::string all = ShowTree(holder_);
    // "co(#1=<node>, #1)" or, for a node that holds itself, "co(#1=..., #1)" as well.
    return all.substr(6, all.size() - 6 - 5);
  }
  Node* holder_ = nullptr;
};

// Decorate puts the value in braces and replaces any earlier one; it also pads a short xf to four
// slots and drops the trailing empty slot of sw.
TEST_F(Patching, DecorateEachFunctor) {
  struct Case {
    const char* before;
    int32_t value;
    const char* after;
  };
  const Case cases[] = {
      {"xf(ty(), pl(), nn(), no(-))", 3, "xf{3}(ty(), pl(), nn(), no(-))"},
      {"xf{9}(ty())", 1, "xf{1}(ty(), -, -, -)"},
      {"wh(-, if())", 300 * 65536 + 342, "wh{19661142}(-, if())"},
      {"lp{5}(-, if())", 7, "lp{7}(-, if())"},
      {"sw{ty()}(-, cn{1}(), cs(), -)", 99, "sw{99}(-, cn{1}(), cs())"},
      {"cs(-, cn{1}(), if())", 12, "cs{12}(-, cn{1}(), if())"},
      {"of(gl())", -4, "of{-4}(gl())"},
      {"of{6}(-)", 8, "of{8}(-)"},
      {"sz()", 12, "sz{12}()"},
      {"nn(if())", 7, "nn{7}(if())"},
      {"nn()", 4, "nn{4}()"},
      {"zz(-)", 3, "zz{3}(-)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Node* node = Held(c.before);
    EXPECT_EQ(Decorate(c.value, node), 1);
    EXPECT_EQ(Shown(), c.after);
  }
}

TEST_F(Patching, DecorateTwiceKeepsTheSecondMark) {
  Node* loop = Held("wh(-, if())");
  ASSERT_EQ(Decorate(1, loop), 1);
  // 2 * 65536 + 9 = 131081 replaces the earlier mark 1 instead of being added to it.
  ASSERT_EQ(Decorate(2 * 65536 + 9, loop), 1);
  EXPECT_EQ(Shown(), "wh{131081}(-, if())");
}

// Each parameter names a node that Decorate refuses: a class, a type, an if, no node at all
// ("none") or an int leaf ("leaf").
class DecorateRefused : public testsupport::FreshRun,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(DecorateRefused, EndsTheCompileAndLeavesTheNode) {
  const std::string text = GetParam();
  Node* node = text == "none" ? nullptr : text == "leaf" ? MakeIntLeaf(5) : ParseTree(text);
  EXPECT_FALSE(Runs([&] { Decorate(3, node); }));
  EXPECT_EQ(Output(), "\r\nOops (Decorate)\r\nNested error");
  // Only a tree node can be printed back to compare with its text; for "none" and "leaf" only the
  // message is checked.
  if (AsTree(node) != nullptr) {
    EXPECT_EQ(ShowTree(node), text);
  }
}

INSTANTIATE_TEST_SUITE_P(Patching, DecorateRefused,
                         ::testing::Values("cl{\"C\"}(-, -, -)", "ty(-, sz{2}())", "if(-)", "none",
                                           "leaf"));

// InsertStuff fills one slot that depends on the functor and returns 0, leaving the node as it
// was, when that slot is already full. For tk, ar and ty it replaces what is there, for cl it
// clears the later parts and resets the size, and for no it wraps the item in a vr cell.
TEST_F(Patching, InsertStuffEachRow) {
  struct Case {
    const char* before;
    const char* item;
    int result;
    const char* after;
  };
  const Case cases[] = {
      {"fn{\"m\"}(-, xf(), up(), fn{2}())", "if()", 1, "fn{\"m\"}(-, xf(), up(), fn{2}(), if())"},
      {"fn{\"m\"}(-, xf(), up(), fn{2}(), if())", "co()", 0, "fn{\"m\"}(-, xf(), up(), fn{2}(), if())"},
      {"xf{3}(ty(), -, nn(), no(-))", "pl()", 1, "xf{3}(ty(), pl(), nn(), no(-))"},
      {"xf{3}(ty(), pl(), nn(), no(-))", "co()", 0, "xf{3}(ty(), pl(), nn(), no(-))"},
      {"sw{ty()}(-, cn{1}(), -, -)", "cs()", 1, "sw{ty()}(-, cn{1}(), cs())"},
      {"sw{ty()}(-, cn{1}(), cs())", "co()", 0, "sw{ty()}(-, cn{1}(), cs())"},
      {"wh{5}(-, -)", "if()", 1, "wh(-, if())"},
      {"wh(-, if())", "co()", 0, "wh(-, if())"},
      {"lp(if(), -)", "co()", 1, "lp(if(), co())"},
      {"lp(if(), co())", "if()", 0, "lp(if(), co())"},
      {"tk(-, -)", "tk(-, cn{1}())", 1, "tk(tk(-, cn{1}()))"},
      {"tk(tk(-, cn{1}()))", "tk(-, cn{2}())", 1, "tk(tk(-, cn{2}()))"},
      {"ar(ty(), ch(), -)", "ty{\"T\"}()", 1, "ar(ty(), ch(), ty{\"T\"}())"},
      {"ar(ty(), ch(), ty{\"T\"}())", "ty{\"U\"}()", 1, "ar(ty(), ch(), ty{\"U\"}())"},
      {"cl{\"C\"}(-, -, -)", "ty{\"C\"}()", 1, "cl{\"C\"}(-, ty{\"C\"}(), -, -, -, sz())"},
      {"cl{\"C\"}(-, -, -, if(), co(), sz{4}())", "ty()", 1, "cl{\"C\"}(-, ty(), -, -, -, sz())"},
      {"cl{\"C\"}(-, ty(), -, -, -, sz())", "ty()", 0, "cl{\"C\"}(-, ty(), -, -, -, sz())"},
      {"vr{\"x\"}(-, ty(), -, of(-))", "up()", 1, "vr{\"x\"}(-, ty(), up(), of(-))"},
      {"vr{\"x\"}(-, ty())", "up()", 1, "vr{\"x\"}(-, ty(), up(), -)"},
      {"vr{\"x\"}(-, ty(), up(), of(-))", "up()", 0, "vr{\"x\"}(-, ty(), up(), of(-))"},
      {"no{4}(-)", "vr{\"a\"}()", 1, "no(vr(-, vr{\"a\"}()))"},
      {"ty{\"T\"}(-, sz{2}())", "rn()", 1, "ty{\"T\"}(-, sz{2}(), rn())"},
      {"ty{\"T\"}(-, sz{2}(), rn())", "ch()", 1, "ty{\"T\"}(-, sz{2}(), ch())"},
      {"ty{\"S\"}(-, sz{2}(), ar(), st())", "ch()", 1, "ty{\"S\"}(-, sz{2}(), ch())"},
      {"if(-, -)", "co()", 0, "if(-, -)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " <- " + c.item);
    Node* node = Held(c.before);
    EXPECT_EQ(InsertStuff(ParseTree(c.item), node), c.result);
    EXPECT_EQ(Shown(), c.after);
  }
  // No node and an int leaf are both refused with 0.
  EXPECT_EQ(InsertStuff(ParseTree("co()"), nullptr), 0);
  EXPECT_EQ(InsertStuff(ParseTree("co()"), MakeIntLeaf(3)), 0);
}

// ReplaceTree lowers the arity but leaves slot 3 in memory; InsertStuff still treats it as empty
// because it lies above the arity.
TEST_F(Patching, InsertStuffCountsASlotAboveTheArityAsEmpty) {
  // A patch to a lower arity leaves the higher slots as they were; they are no children.
  Node* v = ParseTree("vr{\"x\"}(-, ty(), up(), of(-))");
  ReplaceTree(v, ParseTree("vr{\"x\"}(-, ty())"));
  ASSERT_NE(AsTree(v)->slot[3], nullptr);
  EXPECT_EQ(InsertStuff(ParseTree("up{5}()"), v), 1);
  EXPECT_EQ(ShowTree(v), "vr{\"x\"}(-, ty(), up{5}(), -)");
}

// Each insert wraps the whole list so far in a new vr(previous, item) cell, so the newest item is
// outermost.
TEST_F(Patching, PointerListGrowsOutwards) {
  Node* list = Held("no(-)");
  for (const char* v : {"vr{\"A\"}()", "vr{\"B\"}()", "vr{\"C\"}()"}) {
    ASSERT_EQ(InsertStuff(ParseTree(v), list), 1);
  }
  EXPECT_EQ(Shown(), "no(vr(vr(vr(-, vr{\"A\"}()), vr{\"B\"}()), vr{\"C\"}()))");
}

// The inserted range names root itself, and because InsertStuff patches root in place the type
// ends up holding itself, which prints as #1.
TEST_F(Patching, ShapeThatNamesItsOwnType) {
  Node* root = ParseTree("ty(-, sz{2}())");
  ASSERT_EQ(InsertStuff(testsupport::ParseTree("rn(cn{0}(), cn{-1}(), $R)", {{"R", root}}), root), 1);
  EXPECT_EQ(ShowTree(root), "#1=ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), #1))");
}

// into binds "m" to the method node itself, so the body inserted afterwards is seen through the
// environment without binding again.
TEST_F(Patching, MethodBoundBeforeItsBodySeesTheBody) {
  Node* method = ParseTree("fn{\"m\"}(-, xf(ty(), -, nn(), no(-)), up(), fn{2}())");
  Node* env = nullptr;
  ASSERT_EQ(into(InternText("m", WordKind), nullptr, method, &env), 1);
  ASSERT_EQ(InsertStuff(ParseTree("if()"), method), 1);
  Node* found = nullptr;
  int32_t level = 0;
  ASSERT_EQ(From(InternText("m", WordKind), env, &found, &level), 1);
  EXPECT_EQ(found, method);
  EXPECT_EQ(ShowTree(found), "fn{\"m\"}(-, xf(ty(), -, nn(), no(-)), up(), fn{2}(), if())");
}

// ClassParts puts the first member in child 3 and the member list in child 5 and writes the size
// into the existing sz node; it refuses a ty node with 0 and leaves it unchanged.
TEST_F(Patching, ClassParts) {
  Node* cls = Held("cl{\"C\"}(-, ty{\"C\"}(), -, -, -, sz())");
  Node* size = AsTree(cls)->slot[6];
  Node* env = nullptr;
  ASSERT_EQ(into(InternText("f", WordKind), nullptr, ParseTree("vr{\"f\"}()"), &env), 1);
  EXPECT_EQ(ClassParts(ParseTree("vr{\"f\"}()"), env, 12, cls), 1);
  EXPECT_EQ(Shown(), "cl{\"C\"}(-, ty{\"C\"}(), -, vr{\"f\"}(), [\"f\"=vr{\"f\"}()], sz{12}())");
  EXPECT_EQ(AsTree(cls)->slot[6], size);  // the size holder is decorated in place
  EXPECT_EQ(AsTree(cls)->slot[5], env);

  // In this class, slots 3 and 4 already hold something; with no first member, slot 3 is cleared
  // and slot 4 is filled with the list.
  Node* object = Held("cl{\"O\"}(-, ty(), -, if(), co(), sz())");
  EXPECT_EQ(ClassParts(nullptr, env, 0, object), 1);
  EXPECT_EQ(Shown(), "cl{\"O\"}(-, ty(), -, -, [\"f\"=vr{\"f\"}()], sz())");

  Node* type = Held("ty(-, sz{2}())");
  EXPECT_EQ(ClassParts(nullptr, env, 4, type), 0);
  EXPECT_EQ(Shown(), "ty(-, sz{2}())");
}

// Traced(1, ...) returns the trace lines written while the call runs; the refused insert into an
// if node ends with a false line.
TEST_F(Patching, TraceLines) {
  Node* loop = ParseTree("wh(-, if())");
  Node* item = ParseTree("co()");
  const std::string trace = Traced(1, [&] {
    Decorate(5, loop);
    InsertStuff(item, ParseTree("if()"));
  });
  EXPECT_EQ(trace,
            "+Decorate <wh <> <..>> 5\n"
            "|*Build:  <wh <> <if >>%<int 5>\n"
            "-Decorate true\n"
            "+InsertStuff <if > <co >\n"
            "||||||||||-InsertStuff  ---- false\n");
}

}  // namespace
