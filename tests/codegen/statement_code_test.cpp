// Statement code: the bytes of each statement form, its pending list and marks, the size
// limits and the switch tests with their messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/disassembler.h"
#include "tests/support/image_run.h"
#include "tests/support/scratch_run.h"
#include "tests/support/tree_notation.h"

using testsupport::DisassembleCells;
using testsupport::ImageHex;
using testsupport::ImageRun;
using testsupport::ParseTree;
using testsupport::ShowTree;

namespace {

std::string Nested(const std::string& message) { return "\r\n" + message + "\r\nNested error"; }

int32_t Word(int32_t at) {
  int32_t v = -1;
  GetMemInt(at, &v);
  return v;
}

int32_t Mark(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

// Code of exactly n bytes (n >= 0): pushes of 0, joined in a balanced tree of lists.
Node* Filler(int32_t n) {
  if (n <= 9) {
    return Build(FunctorCode("zz"), MakeIntLeaf(n), nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, 1);
  }
  return Build(FunctorCode("no"), nullptr, Filler(n / 2), Filler(n - n / 2), nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, 2);
}

struct Generated {
  int result = -1;
  int32_t next = -1;
  Node* pending = nullptr;
};

Generated Gen(Node* stmt, int32_t at) {
  Generated g;
  g.result = CoStmGen(at, &g.next, &g.pending, stmt);
  return g;
}

struct BytesCase {
  const char* name;
  const char* tree;
  int32_t at;
  const char* bytes;
  const char* pending;  // ShowTree of the pending list, the statement named $s
};

void CheckBytes(const std::vector<BytesCase>& cases) {
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRun run;
    Node* stmt = ParseTree(c.tree);
    Generated g;
    ASSERT_TRUE(run.Runs([&] { g = Gen(stmt, c.at); }));
    ASSERT_EQ(g.result, 1);
    const std::string bytes = c.bytes;
    EXPECT_EQ(g.next, c.at + static_cast<int32_t>((bytes.size() + 1) / 3));
    EXPECT_EQ(ImageHex(c.at, g.next), bytes) << DisassembleCells(c.at, g.next);
    EXPECT_EQ(ShowTree(g.pending, {{"s", stmt}}), c.pending);
  }
}

TEST(CoStmGen, StatementBytes) {
  CheckBytes({
      {"if without else", "if(-, cn{1}(), -, -)", 100, "21 C0 00", "-"},
      {"if with else", "if(-, cn{1}(), zz{1}(), zz{2}())", 100, "21 C0 03 20 80 02 20 20", "-"},
      {"while", "#1=wh(-, if(-, cn{1}(), -, ex{#1}()))", 100, "21 C0 02 80 02 00 00 BF F7",
       "ex{$s}(-, cn{105}())"},
      {"do", "#1=lp(-, if(zz{1}(), cn{1}(), nx{#1}(), ex{#1}()))", 100,
       "20 21 C0 04 00 00 80 02 00 00", "no(nx{$s}(-, cn{104}()), ex{$s}(-, cn{108}()))"},
      {"call with a 2-byte result", "fc{fn{300}()}(-, -, nt{\"f\"}(), nn{2}())", 100,
       "20 40 00 61 2C", "-"},
      {"call with a 1-byte result", "fc{fn{300}()}(-, -, nt{\"f\"}(), nn{1}())", 100,
       "20 40 00 61 2C", "-"},
      {"call with a 3-byte result", "fc{fn{2}()}(-, -, nt{\"f\"}(), nn{3}())", 100,
       "20 20 40 00 60 02", "-"},
      {"void call with arguments",
       "fc{fn{2}()}(-, at(at(-, cn{1}(), -), cn{2}(), -), nt{\"f\"}(), nn{}())", 100,
       "21 22 40 00 60 02", "-"},
      {"nine zero words", "zz{9}()", 100, "20 20 20 20 20 20 20 20 20", "-"},
      {"ten zero words", "zz{10}()", 100, "29 20 06 21 1D 04 11 FF F8", "-"},
      {"forty zero words", "zz{40}()", 100, "01 00 27 20 06 21 1D 04 11 FF F8", "-"},
      {"no zero word", "zz{0}()", 100, "", "-"},
      {"FORK", "ac(-, cn{1}(), no())", 299,
       "21 04 04 22 1C 60 00 01 01 30 1D 06 0D 04 26 1C 24 60 00 1C 06 0D 08", "-"},
      {"COCALL", "ac(-, cn{1}(), -)", 100, "21 08", "-"},
      {"return without value", "rt{fn()}(-, -, of{-2}(), -)", 50, "00 00",
       "rt{fn()}(-, cn{50}())"},
      {"return of a counted reference", "rt{fn()}(-, dr(of{6}()), of{-4}(), pt())", 50,
       "40 03 60 01 5F FE 00 00", "rt{fn()}(-, cn{56}())"},
      {"break after code", "ex{sw{7}()}(zz{2}())", 10, "20 20 00 00", "ex{sw{7}()}(-, cn{12}())"},
      {"continue", "nx{wh{7}()}(-)", 10, "00 00", "nx{wh{7}()}(-, cn{10}())"},
      {"push of a value", "as{ty()}(-, -, cn{5}(), -)", 100, "25", "-"},
      {"counted push", "as{ty()}(-, -, dr(of{6}()), pt())", 100, "40 03 60 01", "-"},
      {"store", "as{ty()}(-, of{6}(), cn{1}(), -)", 100, "21 50 03", "-"},
      {"memory-mapped store", "as(-, cn{100}(), cn{5}(), mt())", 100, "25 01 00 64 0E 0D", "-"},
      {"store of a counted reference: counted, then the old one released",
       "as{ty()}(-, of{6}(), dr(of{8}()), pt())", 100, "40 04 60 01 40 03 23 09 05 05 50 03",
       "-"},
      {"store releasing the old reference", "as{ty()}(-, of{6}(), cn{0}(), pm())", 100,
       "20 40 03 23 09 05 05 50 03", "-"},
      {"x != 0", "if(-, ne(dr(of{6}()), cn{0}()), -, -)", 100, "40 03 C0 00", "-"},
      {"0 != x", "if(-, ne(cn{0}(), dr(of{6}())), -, -)", 100, "40 03 C0 00", "-"},
      {"p != null", "if(-, ne(dr(of{6}()), df{\"null\"}(-, ty(), cn())), -, -)", 100,
       "40 03 C0 00", "-"},
      {"x != 1", "if(-, ne(dr(of{6}()), cn{1}()), -, -)", 100, "40 03 21 13 C0 00", "-"},
  });
}

// Calls whose arguments pass addresses into counted blocks, generated in a frame whose two
// slots lie at offsets 6 and 8. Each such argument counts its block's reference where it
// reads it and keeps it in the next free slot (60 01 04 50 03); once the call has returned,
// the slots are released, the last first (40 03 23 09 05 05), under an int result or with
// none. A call in an argument takes the slots after those of its call. An object in a local
// or a parameter keeps its own count: nothing is held.
TEST(CoStmGen, HeldArgumentBytes) {
  // o.v and q.v of objects in globals, a call g(), a call g(o.v)
  const std::string ov = "ki(of{4}(un(dr(gl{6}()))))";
  const std::string qv = "ki(of{4}(un(dr(gl{8}()))))";
  const std::string g = "fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}())";
  const std::string gov = "fc{fn{3}()}(-, at(-, " + ov + ", pt()), nt{\"g\"}(), nn{2}())";
  auto call = [](const std::string& arguments, const char* result) {
    return "fc{fn{2}()}(-, " + arguments + ", nt{\"f\"}(), nn{" + result + "}())";
  };
  struct Case {
    const char* name;
    std::string tree;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"int call, a later argument calls", call("at(at(-, " + ov + ", pt()), " + g + ", -)", "2"),
       "20 40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 03 24 1C 60 01 20 40 00 60 03 "
       "40 00 60 02 40 03 23 09 05 05"},
      {"void call, no other call", call("at(-, " + ov + ", pt())", ""),
       "40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 03 24 1C 60 01 40 00 60 02 "
       "40 03 23 09 05 05"},
      {"two held arguments", call("at(at(-, " + ov + ", pt()), " + qv + ", pt())", ""),
       "40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 03 24 1C 60 01 "
       "40 00 28 1C 0C 04 FF ED 60 01 04 50 04 24 1C 60 01 40 00 60 02 "
       "40 04 23 09 05 05 40 03 23 09 05 05"},
      {"a held argument of a call in a held argument's call",
       call("at(at(-, " + ov + ", pt()), " + gov + ", -)", ""),
       "40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 03 24 1C 60 01 "
       "20 40 00 26 1C 0C 04 FF EC 60 01 04 50 04 24 1C 60 01 40 00 60 03 40 04 23 09 05 05 "
       "40 00 60 02 40 03 23 09 05 05"},
      {"an object in a local",
       call("at(at(-, ki(of{4}(un(dr(of{6}())))), pt()), " + g + ", -)", "2"),
       "20 40 03 04 11 C0 02 21 09 24 1C 60 01 20 40 00 60 03 40 00 60 02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRun run;
    codegen::SlotScope slots({6, 2, 0, false});
    const Generated gen = Gen(ParseTree(c.tree), 100);
    ASSERT_EQ(gen.result, 1);
    EXPECT_EQ(ImageHex(100, gen.next), c.bytes) << DisassembleCells(100, gen.next);
    EXPECT_EQ(codegen::Slots().used, 0);
  }
  // With its slots taken, a call that holds an argument is not generated, and the slots in
  // use stay as they were.
  ImageRun run;
  codegen::SlotScope slots({6, 2, 2, false});
  EXPECT_EQ(Gen(ParseTree(call("at(-, " + ov + ", pt())", "")), 100).result, 0);
  EXPECT_EQ(codegen::Slots().used, 2);
}

// Values whose calls hold arguments where the frame's own slots are not pushed: a local's
// initial value, made while the locals are pushed, takes slots from its own word (offset 8)
// up and stores its value there; a global's initial value in the start-up code takes them
// from the end of the global area (offset 20) and drops them after its store.
TEST(CoStmGen, SlotsPushedAroundAValue) {
  const std::string ov = "at(-, ki(of{4}(un(dr(gl{6}())))), pt())";
  const std::string held = "fc{fn{2}()}(-, " + ov + ", nt{\"f\"}(), nn{2}())";
  const std::string nested = "fc{fn{3}()}(-, at(" + ov + ", " + held + ", -), nt{\"g\"}(), nn{2}())";
  const char* const callCode =  // f(o.v) with its slot at offset 8 (50 04, 40 04)
      "20 40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 04 24 1C 60 01 40 00 60 02 "
      "40 04 23 09 05 05";
  struct Case {
    const char* name;
    std::string tree;
    codegen::SlotFrame frame;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a local's initial value", "as{ty()}(nn{3}(vr(-, ty(), -, of{8}())), -, " + held + ", -)",
       {}, std::string("00 00 03 20 ") + callCode + " 50 04"},
      {"a local's initial value with nested calls",
       "as{ty()}(vr(-, ty(), -, of{8}()), -, " + nested + ", -)", {},
       "20 20 20 40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 04 24 1C 60 01 "
       "20 40 00 26 1C 0C 04 FF EC 60 01 04 50 05 24 1C 60 01 40 00 60 02 40 05 23 09 05 05 "
       "40 00 60 03 40 04 23 09 05 05 50 04 05"},
      {"a global's initial value", "as{ty()}(-, of{10}(gl()), " + held + ", -)", {20, 0, 0, true},
       "20 20 40 00 26 1C 0C 04 11 C0 02 21 09 60 01 04 50 0A 24 1C 60 01 40 00 60 02 "
       "40 0A 23 09 05 05 40 00 2A 1C 0D 05"},
      {"a store in a function uses the function's slots",
       "as{ty()}(-, of{10}(gl()), " + held + ", -)", {8, 1, 0, false},
       std::string(callCode) + " 40 00 2A 1C 0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRun run;
    codegen::SlotScope slots(c.frame);
    const Generated gen = Gen(ParseTree(c.tree), 100);
    ASSERT_EQ(gen.result, 1);
    EXPECT_EQ(ImageHex(100, gen.next), c.bytes) << DisassembleCells(100, gen.next);
    EXPECT_EQ(codegen::Slots().base, c.frame.base);
    EXPECT_EQ(codegen::Slots().count, c.frame.count);
  }
}

TEST(CoStmGen, LineRecords) {
  struct Case {
    const char* tree;
    const char* bytes;
    int32_t lastLine;
  };
  // Records with no code between them merge, except where a jump lands between them: the
  // end of an if (with or without else), a do loop's start, a case group's entry.
  for (const Case& c : std::vector<Case>{
           {"nn{5}(nn{4}(-))", "00 00 05", 5},
           {"nn{3}(nn{4}(-))", "00 00 04", 4},
           {"nn{5}(zz{1}(nn{4}(-)))", "00 00 04 20 00 00 05", 5},
           {"nn{5}(if(nn{2}(-), cn{1}(), nn{4}(nn{3}(-)), -))",
            "00 00 02 21 C0 03 00 00 04 00 00 05", 5},
           {"nn{6}(if(nn{2}(-), cn{1}(), nn{3}(-), nn{4}(-)))",
            "00 00 02 21 C0 05 00 00 03 80 03 00 00 04 00 00 06", 6},
           {"nn{9}(#1=lp(nn{2}(-), if(nn{3}(-), cn{1}(), nx{#1}(), ex{#1}())))",
            "00 00 02 00 00 03 21 C0 04 00 00 80 02 00 00 00 00 09", 9},
           {"nn{5}(cs(cs(-, cn{1}(), nn{3}(-)), cn{2}(), nn{4}(-)))", "00 00 03 00 00 05", 5}}) {
    SCOPED_TRACE(c.tree);
    ImageRun run;
    const Generated g = Gen(ParseTree(c.tree), 100);
    ASSERT_EQ(g.result, 1);
    const std::string bytes = c.bytes;
    EXPECT_EQ(g.next, 100 + static_cast<int32_t>((bytes.size() + 1) / 3));
    EXPECT_EQ(ImageHex(100, g.next), bytes);
    EXPECT_EQ(Word(LastLineAddr), c.lastLine);
    EXPECT_EQ(Word(LastLineEndAddr), g.next);
  }
}

TEST(CoStmGen, LoopAndGroupMarks) {
  ImageRun run;
  Node* loop = ParseTree("#1=wh(zz{2}(), if(-, cn{1}(), -, ex{#1}()))");
  ASSERT_EQ(Gen(loop, 100).next, 111);
  EXPECT_EQ(Mark(loop), 102 * 65536 + 111);

  Node* doLoop = ParseTree("#1=lp(-, if(zz{1}(), cn{1}(), nx{#1}(), ex{#1}()))");
  const Generated g = Gen(doLoop, 200);
  EXPECT_EQ(Mark(doLoop), 200 * 65536 + 210);
  // The repeat goes to the body's start, the exit to the loop's end.
  ASSERT_EQ(FwdJumps(g.pending), 1);
  EXPECT_EQ(ImageHex(204, 210), "BF FA 80 02 80 00");

  // A case group's mark is its entry address; its entry names the group itself.
  Node* group = ParseTree("cs(zz{3}(), cn{4}(), zz{1}())");
  const Generated c = Gen(group, 10);
  EXPECT_EQ(c.next, 14);
  EXPECT_EQ(Mark(group), 13);
  EXPECT_EQ(ShowTree(c.pending, {{"g", group}, {"label", AsTree(group)->slot[2]}}),
            "cs{$g}(-, $label)");
}

TEST(CoStmGen, ContinueInADoLoopTestsTheCondition) {
  ImageRun run;
  // do { zz; if (1) continue; zz } while (1): the continue goes to the condition at 109,
  // the loop's repeat to its start at 100.
  Node* loop = ParseTree(
      "#1=lp(-, if(zz{1}(if(zz{1}(), cn{1}(), nx{#1}(zz{2}()), -)), cn{1}(), nx{#1}(), "
      "ex{#1}()))");
  const Generated g = Gen(loop, 100);
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(ImageHex(100, g.next), "20 21 C0 04 20 20 80 01 20 21 C0 04 00 00 80 02 00 00")
      << DisassembleCells(100, g.next);
  EXPECT_EQ(ShowTree(g.pending, {{"s", loop}}), "no(nx{$s}(-, cn{112}()), ex{$s}(-, cn{116}()))");
  ASSERT_EQ(FwdJumps(g.pending), 1);
  EXPECT_EQ(ImageHex(112, 118), "BF F2 80 02 80 00");
  EXPECT_EQ(ImageHex(106, 108), "80 01");

  // A continue of an enclosing while loop stays for the jump resolution.
  Node* outer = ParseTree("#2=wh(-, #1=lp(-, if(nx{#2}(), cn{1}(), nx{#1}(), ex{#1}())))");
  Node* inner = AsTree(outer)->slot[2];
  const Generated w = Gen(outer, 0);
  ASSERT_EQ(w.result, 1);
  EXPECT_EQ(ShowTree(w.pending, {{"w", outer}, {"l", inner}}),
            "no(nx{$w}(-, cn{0}()), no(nx{$l}(-, cn{5}()), ex{$l}(-, cn{9}())))");
}

TEST(CoStmGen, Switch) {
  ImageRun run;
  // Selector 2, groups labelled 1 and 3 without default, at 100. Out of range, the selector
  // leaves through 05 05 at 124 (two words) or 05 at 125 (one word).
  Node* sw = ParseTree("sw{ty()}(-, cn{2}(), cs(cs(-, cn{1}(), -), cn{3}(), -))");
  const Generated g = Gen(sw, 100);
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(g.next, 126);
  EXPECT_EQ(ImageHex(100, 126),
            "80 00 22 21 1D 04 04 20 17 C0 0D 22 16 C0 0A 04 1C 0F BF EE 80 04 BF EA 05 05")
      << DisassembleCells(100, 126);
  EXPECT_EQ(Mark(sw), 126);
  EXPECT_EQ(g.pending, nullptr);
}

TEST(CoStmGen, SwitchWithDefault) {
  ImageRun run;
  // Groups: default (20 at 102), label 7 (21 at 103); selector 22. The gaps of a single label
  // do not exist; out of range the drops end with a jump to the default group.
  Node* sw = ParseTree("sw{ty()}(-, cn{2}(), cs(cs(-, -, zz{1}()), cn{7}(), as(-, -, cn{1}(), -)))");
  const Generated g = Gen(sw, 100);
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(ImageHex(100, g.next),
            "80 02 20 21 22 27 1D 04 04 20 17 C0 09 20 16 C0 06 04 1C 0F BF ED 05 05 BF E8")
      << DisassembleCells(100, g.next);
  EXPECT_EQ(Mark(sw), g.next);
}

TEST(CoStmGen, SwitchLimits) {
  // Labels 0 and 255 in two groups: 256 table entries; 0 and 300: too sparse. With a span of
  // 256, 128 labelled groups are too sparse and 129 are not.
  const auto groups = [](std::vector<int32_t> labels) {
    std::string text = "-";
    for (int32_t v : labels) text = "cs(" + text + ", cn{" + std::to_string(v) + "}(), -)";
    return "sw{ty()}(-, cn{0}(), " + text + ")";
  };
  const auto spread = [](int32_t count) {
    std::vector<int32_t> labels;
    for (int32_t i = 0; i < count - 1; ++i) labels.push_back(i);
    labels.push_back(256);
    return labels;
  };
  {
    ImageRun run;
    const Generated g = Gen(ParseTree(groups({0, 255})), 100);
    ASSERT_EQ(g.result, 1);
    EXPECT_EQ(g.next, 100 + 2 + 1 + 1 + 5 + 2 + 3 + 1 + 2 + 3 + 512 + 2);
  }
  {
    ImageRun run;
    ASSERT_EQ(Gen(ParseTree(groups(spread(129))), 100).result, 1);
  }
  {
    ImageRun run;
    ASSERT_EQ(Gen(ParseTree(groups({5})), 100).result, 1);
    EXPECT_EQ(ImageHex(100, 122), "80 00 20 25 1D 04 04 20 17 C0 09 20 16 C0 06 04 1C 0F BF EE 05 05")
        << DisassembleCells(100, 122);
  }
  struct Case {
    const char* name;
    std::string tree;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"labels 0 and 300", groups({0, 300}), "Switch cases too sparse"},
      {"a span of 256 with 128 groups", groups(spread(128)), "Switch cases too sparse"},
      {"the widest labels", groups({INT32_MIN, INT32_MAX}), "Switch cases too sparse"},
      {"only a default group", "sw{ty()}(-, cn{0}(), cs(-, -, zz{1}()))", "Switch has no cases"},
      {"no group", "sw{ty()}(-, cn{0}(), -)", "Switch has no cases"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRun run;
    EXPECT_EQ(run.Failure([&] { Gen(ParseTree(c.tree), 100); }), Nested(c.message));
  }
}

TEST(CoStmGen, NestedSwitchesDispatchTheirOwnGroups) {
  ImageRun run;
  // The inner switch, the statements of the outer's group 1, has the label 50 and a default
  // group that breaks: neither reaches the outer switch, whose labels are 1 and 2 and which
  // has no default.
  Node* inner = ParseTree("#1=sw{ty()}(-, cn{5}(), cs(cs(-, cn{50}(), -), -, ex{#1}()))");
  Node* outer = ParseTree("sw{ty()}(-, cn{1}(), cs(cs(-, cn{1}(), $in), cn{2}(), -))",
                          {{"in", inner}});
  const Generated g = Gen(outer, 0);
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(ImageHex(0, g.next),
            // outer JMP, inner: JMP, the break's hole, selector, dispatch, table, drops, JMP
            // to its default
            "80 1C 80 02 00 00 25 01 00 32 1D 04 04 20 17 C0 09 20 16 C0 06 04 1C 0F BF EA "
            "05 05 BF E6 "
            // outer: selector, dispatch, table (1 to 2, 2 to 30), drops
            "21 21 1D 04 04 20 17 C0 0B 21 16 C0 08 04 1C 0F BF D2 BF EC 05 05")
      << DisassembleCells(0, g.next);
  EXPECT_EQ(Mark(inner), 30);
  EXPECT_EQ(Mark(outer), 52);
  EXPECT_EQ(ShowTree(g.pending, {{"in", inner}}), "ex{$in}(-, cn{4}())");
}

TEST(CoStmGen, SizeLimits) {
  struct Case {
    const char* name;
    std::string tree;
    int32_t filler;
    const char* message;  // nullptr: accepted
  };
  const auto wrap = [](const char* pattern) { return std::string(pattern); };
  const std::vector<Case> cases = {
      // if: C - B is 2 + the then part; *newLoc - C is 2 + the else part.
      {"if, C - B = 0x1FFF", wrap("if(-, cn{1}(), $f, -)"), 0x1FFD, nullptr},
      {"if, C - B = 0x2000", wrap("if(-, cn{1}(), $f, -)"), 0x1FFE, "Too much code in body of 'if'"},
      {"if, else of 0x1FFD", wrap("if(-, cn{1}(), -, $f)"), 0x1FFD, nullptr},
      {"if, else of 0x1FFE", wrap("if(-, cn{1}(), -, $f)"), 0x1FFE, "Too much code in body of 'if'"},
      // while: E - S is the test, 7 bytes beside its body.
      {"while of 0x1FFE", wrap("#1=wh(-, if(-, cn{1}(), $f, ex{#1}()))"), 0x1FFE - 7, nullptr},
      {"while of 0x1FFF", wrap("#1=wh(-, if(-, cn{1}(), $f, ex{#1}()))"), 0x1FFF - 7,
       "Too much code in body of 'while'"},
      // do: E - S is the test, 9 bytes beside its body.
      {"do of 0x1FFF", wrap("#1=lp(-, if($f, cn{1}(), nx{#1}(), ex{#1}()))"), 0x1FFF - 9, nullptr},
      {"do of 0x2000", wrap("#1=lp(-, if($f, cn{1}(), nx{#1}(), ex{#1}()))"), 0x2000 - 9,
       "Too much code in body of 'do'"},
      // switch: from the hole at A to the end, 2 + group + selector (1) + dispatch (15) +
      // table (2) + drops (2).
      {"switch of 0x1FFF", wrap("sw{ty()}(-, cn{1}(), cs(-, cn{1}(), $f))"), 0x1FFF - 22, nullptr},
      {"switch of 0x2000", wrap("sw{ty()}(-, cn{1}(), cs(-, cn{1}(), $f))"), 0x2000 - 22,
       "Too much code in body of 'switch'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRun run;
    Node* stmt = ParseTree(c.tree, {{"f", Filler(c.filler)}});
    if (c.message == nullptr) {
      Generated g;
      ASSERT_TRUE(run.Runs([&] { g = Gen(stmt, 100); }));
      EXPECT_EQ(g.result, 1);
    } else {
      EXPECT_EQ(run.Failure([&] { Gen(stmt, 100); }), Nested(c.message));
    }
  }
}

TEST(CoStmGen, UndefinedCallee) {
  ImageRun run;
  EXPECT_EQ(run.Failure([] { Gen(ParseTree("fc{fn{0}()}(-, -, nt{\"f\"}(), nn{0}())"), 100); }),
            Nested("Undefined function or method f"));
}

TEST(CoStmGen, OtherTreesFailQuietly) {
  ImageRun run;
  for (const char* tree : {"-", "cn{1}()", "vr()", "no(-, -)"}) {
    SCOPED_TRACE(tree);
    const Generated g = Gen(ParseTree(tree), 100);
    EXPECT_EQ(g.result, 0);
  }
}

TEST(CoStmGen, Trace) {
  ImageRun run;
  testsupport::ConsoleCapture console;  // the trace's progress echo
  Node* sw = ParseTree("#1=sw{ty()}(-, cn{2}(), cs(cs(-, cn{1}(), ex{#1}()), cn{3}(), -))");
  TraceLevel = 1;
  Gen(ParseTree("zz{1}()"), 10);
  Gen(sw, 100);
  TraceLevel = 0;
  std::string trace;
  for (char ch : run.Trace()) {
    if (ch != '\r') trace += ch;
  }
  // Entry: the tree, then the address; exit: the new address, then the pending list. The
  // statement is shown once its operands are generated. The first entry line is the trace
  // file's first line.
  EXPECT_EQ(trace.rfind("+CoStmGen <zz >%<int 1> 10\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("'+TreeSee <zz >%<int 1>\n-TreeSee true\n+PutBy 32 10\n-PutBy 11 true\n"
                       "-CoStmGen 11 <> true\n"),
            std::string::npos)
      << trace;
  // The switch's label set, after the byte A5, at a raised trace level.
  EXPECT_NE(trace.find("\xA5\n<2{ 3 1}>"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-CoStmGen 128 <ex <> <..>>%<sw <> <..> <..>>%<int 128> true\n"),
            std::string::npos)
      << trace;
}

TEST(ZerOptimiz, Rewrites) {
  ImageRun run;
  struct Case {
    const char* tree;
    int result;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"if(-, ne(dr(), cn{0}()), -, -)", 1, "if(-, dr(), -, -)"},
      {"if(-, ne(cn{}(), dr()), -, -)", 1, "if(-, dr(), -, -)"},
      {"if(-, ne(cn{0}(), cn{0}()), -, -)", 1, "if(-, cn{0}(), -, -)"},
      {"if(-, ne(dr(), cn{2}()), -, -)", 1, "if(-, ne(dr(), cn{2}()), -, -)"},
      {"if(-, eq(dr(), cn{0}()), -, -)", 1, "if(-, eq(dr(), cn{0}()), -, -)"},
      {"wh(-, ne(dr(), cn{0}()))", 0, "wh(-, ne(dr(), cn{0}()))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    Node* t = ParseTree(c.tree);
    EXPECT_EQ(ZerOptimiz(t), c.result);
    EXPECT_EQ(ShowTree(t), c.after);
  }
}

}  // namespace
