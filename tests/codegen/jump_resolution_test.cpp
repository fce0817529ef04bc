// Jump resolution and the function exit: holes filled from the marks of their targets, the
// messages of unmarked targets, jumps beyond reach, and the release code of pointer locals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/image_run.h"
#include "tests/support/tree_notation.h"

using testsupport::ImageHex;
using testsupport::ImageRun;
using testsupport::ParseTree;
using testsupport::ShowTree;

namespace {

// The text a failure is expected to produce when the compile ends: the message between two CR LF
// pairs, followed by the "Nested error" line.
std::string Nested(const std::string& message) { return "\r\n" + message + "\r\nNested error"; }

// Marks: a loop from 50 to 120, a loop from 150 to 260, a switch ending at 90, an exit at 310.
constexpr const char* Loop = "wh{3276920}()";
constexpr const char* DoLoop = "lp{9830660}()";
constexpr const char* SwitchEnd = "sw{90}()";
constexpr const char* Function = "fn{\"f\"}(-, xf(-, -, -, no{310}()))";

// Puts the target tree's text in place of the first "$" in the pattern. A pattern without "$"
// makes replace throw std::out_of_range.
std::string With(const char* pattern, const char* target) {
  std::string text = pattern;
  const size_t at = text.find("$");
  return text.replace(at, 1, target);
}

TEST(FwdJumps, FillsHolesFromMarks) {
  ImageRun run;
  struct Case {
    const char* name;
    std::string list;
    int32_t slot;
    const char* bytes;
  };
  // Each hole is two bytes at its slot, and the jump distance counts from the hole's end. A break
  // at 100 to the loop end 120 gives 120 - 102 = 18, so "80 12". A continue at 200 to the loop
  // start 150 gives 150 - 202 = -52, held in 14 bits under the top bit, so "BF CC". The farthest
  // return reaches 8193 - 2 = 8191, so "9F FF".
  const std::vector<Case> cases = {
      {"break to a loop's end", With("ex{$}(-, cn{100}())", Loop), 100, "80 12"},
      {"continue to a loop's start", With("nx{$}(-, cn{200}())", DoLoop), 200, "BF CC"},
      {"return to the exit", With("rt{$}(-, cn{300}())", Function), 300, "80 08"},
      {"break out of a switch", With("ex{$}(-, cn{60}())", SwitchEnd), 60, "80 1C"},
      {"farthest return", "rt{fn(-, xf(-, -, -, no{8193}()))}(-, cn{0}())", 0, "9F FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FwdJumps(ParseTree(c.list)), 1);
    EXPECT_EQ(ImageHex(c.slot, c.slot + 2), c.bytes);
  }
}

TEST(FwdJumps, RestFirstAndJoins) {
  ImageRun run;
  const std::string list = "no(" + With("ex{$}(", Loop) + With("rt{$}(-, cn{20}()), cn{22}()), ", Function) +
                           "cs{cs{1}(-, -, -)}(" + With("nx{$}(-, cn{24}()), -))", DoLoop);
  // The entries chain through their first slot and through cs nodes, and every hole is filled. The
  // return at 20 to 310 gives 288, "81 20". The break at 22 to 120 gives 96, "80 60". The continue
  // at 24 to 150 gives 124, "80 7C".
  ASSERT_EQ(FwdJumps(ParseTree(list)), 1);
  EXPECT_EQ(ImageHex(20, 26), "81 20 80 60 80 7C");
}

TEST(FwdJumps, NothingToFill) {
  ImageRun run;
  EXPECT_EQ(FwdJumps(nullptr), 1);
  // A null list and cs chains that hold no jump entry both succeed, and neither writes a byte.
  EXPECT_EQ(FwdJumps(ParseTree("cs{cs{5}(-, cn{1}(), -)}(cs{cs{5}(-, -, -)}(-, -), cn{1}())")), 1);
  EXPECT_EQ(ImageHex(0, 16), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(FwdJumps, OtherShapesFailQuietly) {
  ImageRun run;
  // A hole that is not a cn leaf, a missing hole, or a foreign node in the list makes FwdJumps
  // return 0 without ending the compile.
  for (const char* list : {"ex{wh{3276920}()}(-, gl{4}())", "ex{wh{3276920}()}(-, -)", "vr()",
                           "no(ex{wh{3276920}()}(-, cn{4}()), as())"}) {
    SCOPED_TRACE(list);
    int result = -1;
    EXPECT_TRUE(run.Runs([&] { result = FwdJumps(ParseTree(list)); }));
    EXPECT_EQ(result, 0);
  }
}

TEST(FwdJumps, UnmarkedTargets) {
  struct Case {
    const char* name;
    const char* list;
    const char* message;
  };
  // In "the older of two" the nx entry sits in the head's rest slot, and its message is the one
  // reported. So the rest of the list is resolved before the head.
  const std::vector<Case> cases = {
      {"break, no mark", "ex{wh()}(-, cn{4}())", "Oops, unmarked or undefined exit tree"},
      {"break, no known target", "ex{as()}(-, cn{4}())", "Oops, unmarked or undefined exit tree"},
      {"break to a switch without end", "ex{sw{0}()}(-, cn{4}())",
       "Oops, unmarked or undefined exit tree"},
      {"continue, no mark", "nx{lp()}(-, cn{4}())", "Oops, unmarked or undefined repeat tree"},
      {"continue to a switch", "nx{sw{90}()}(-, cn{4}())", "Oops, unmarked or undefined repeat tree"},
      {"continue, no end", "nx{wh{3276800}()}(-, cn{4}())",
       "Oops, unmarked or undefined repeat tree"},
      {"return, no exit", "rt{fn(-, xf(-, -, -, no()))}(-, cn{4}())", "Oops, unmarked function exit"},
      {"return from no function", "rt{as()}(-, cn{4}())", "Oops, unmarked function exit"},
      {"the older of two", "ex{wh()}(nx{wh()}(-, cn{2}()), cn{4}())",
       "Oops, unmarked or undefined repeat tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh run, because each failure ends the compile.
    ImageRun run;
    EXPECT_EQ(run.Failure([&] { FwdJumps(ParseTree(c.list)); }), Nested(c.message));
  }
}

TEST(FwdJumps, ReturnBeyondReachFails) {
  ImageRun run;
  // The exit lies 8192 bytes past the hole's end: no 14-bit displacement reaches it. The list
  // fails without a message of its own, and the hole stays as it was.
  int result = -1;
  ASSERT_TRUE(run.Runs([&] {
    result = FwdJumps(ParseTree("no(rt{fn(-, xf(-, -, -, no{8196}()))}(-, cn{2}()), -)"));
  }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ImageHex(2, 4), "00 00");
}

TEST(FwdExit, Marks) {
  ImageRun run;
  struct Case {
    const char* target;
    int result;
    int32_t mark;
  };
  // An unmarked function exit or loop still succeeds and yields mark 0. A wrong shape returns 0
  // and leaves the mark at -1.
  const std::vector<Case> cases = {
      {Function, 1, 310},        {"fn(-, xf(-, -, -, no()))", 1, 0},
      {Loop, 1, 3276920},        {DoLoop, 1, 9830660},
      {SwitchEnd, 1, 90},        {"wh()", 1, 0},
      {"fn(-, xf(-, -, -, vr()))", 0, -1}, {"fn(-, nn(-, -, -, no{3}()))", 0, -1},
      {"if()", 0, -1},           {"-", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    int32_t mark = -1;
    EXPECT_EQ(FwdExit(&mark, ParseTree(c.target)), c.result);
    EXPECT_EQ(mark, c.mark);
  }
}

TEST(PointerKill, ReleasesAndMarksTheExit) {
  ImageRun run;
  struct Case {
    const char* name;
    const char* list;
    const char* bytes;
  };
  // Each released local costs six bytes: a load of the local, then 23 09 05 05, the same tail that
  // releases a block in the machine tests. The one-instruction load covers offsets from -4096 to
  // 4094, so 520 becomes "41 04" (0x104 words). Farther offsets are pushed whole (17 70 is 6000),
  // added and fetched. The innermost entry of the chain is released first.
  const std::vector<Case> cases = {
      {"no pointer locals", "no()", ""},
      {"locals at 6 and 8, in the order entered",
       "no(vr(vr(-, vr{\"a\"}(-, -, -, of{6}())), vr{\"b\"}(-, -, -, of{8}())))",
       "40 03 23 09 05 05 40 04 23 09 05 05"},
      {"a parameter", "no(vr(-, vr(-, -, -, of{-2}())))", "4F FF 23 09 05 05"},
      {"a local at 520", "no(vr(-, vr(-, -, -, of{520}())))", "41 04 23 09 05 05"},
      {"the farthest one-instruction loads",
       "no(vr(vr(-, vr(-, -, -, of{4094}())), vr(-, -, -, of{-4096}())))",
       "47 FF 23 09 05 05 48 00 23 09 05 05"},
      {"a local beyond them, through its address", "no(vr(-, vr(-, -, -, of{6000}())))",
       "3F 02 01 17 70 1C 0C 23 09 05 05"},
      {"a parameter beyond them", "no(vr(-, vr(-, -, -, of{-4098}())))",
       "3F 02 01 EF FE 1C 0C 23 09 05 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* list = ParseTree(c.list);
    // The chain is kept so the test can check that marking the exit leaves it in slot 1.
    Node* chain = AsTree(list)->slot[1];
    int32_t next = -1;
    ASSERT_EQ(PointerKill(1000, &next, list), 1);
    const std::string bytes = c.bytes;
    // The hex text of n bytes has 3n - 1 characters, so (size + 1) / 3 gives back n. For example,
    // 35 characters give 12 bytes and next 1012.
    EXPECT_EQ(next, 1000 + static_cast<int32_t>((bytes.size() + 1) / 3));
    EXPECT_EQ(ImageHex(1000, next), bytes);
    // The exit mark: the list node itself, now no{1000}(chain) of arity 1.
    EXPECT_EQ(AsTree(list)->arity, 1);
    EXPECT_EQ(AsTree(list)->slot[1], chain);
    int32_t exit = -1;
    LeafVal(list, &exit);
    EXPECT_EQ(exit, 1000);
  }
}

TEST(PointerKill, ExitMarkReachesReturns) {
  ImageRun run;
  Node* function = ParseTree("fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), -)");
  // This is the no() in the last slot of the xf node, which is the function's second slot.
  Node* exitList = AsTree(AsTree(function)->slot[2])->slot[4];
  int32_t next = -1;
  ASSERT_EQ(PointerKill(240, &next, exitList), 1);
  // With no pointer locals nothing is written, but the exit is still marked at 240. So the return
  // at 200 jumps 240 - 202 = 38, giving "80 26".
  EXPECT_EQ(next, 240);
  ASSERT_EQ(FwdJumps(testsupport::ParseTree("rt{$f}(-, cn{200}())", {{"f", function}})), 1);
  EXPECT_EQ(ImageHex(200, 202), "80 26");
}

TEST(PointerKill, OtherShapesFail) {
  ImageRun run;
  // Four shapes make PointerKill return 0: an offset held by a gl leaf, an entry that is not vr, a
  // list that is not no, and an entry without an offset.
  for (const char* list : {"vr(-, vr(-, -, -, gl{6}()))", "vr(-, as(-, -, -, of{6}()))", "as()",
                           "no(vr(-, vr(-, -, -, -)))"}) {
    SCOPED_TRACE(list);
    int32_t next = -1;
    EXPECT_EQ(PointerKill(10, &next, ParseTree(list)), 0);
  }
}

}  // namespace
