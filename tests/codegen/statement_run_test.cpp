// Statement code run on the test machine: switches in loops keep the stack level, nested
// switches dispatch their own groups, continue in a do loop tests the condition, p = p keeps
// its object, and returns reach their function's exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/disassembler.h"
#include "tests/support/image_run.h"
#include "tests/support/machine.h"
#include "tests/support/tree_notation.h"

using testsupport::ImageRun;
using testsupport::Machine;
using testsupport::ParseTree;
using testsupport::RunEnd;
using testsupport::TreeNames;

namespace {

// Code of exactly n bytes (n >= 0): pushes of 0, joined in a balanced tree of lists.
Node* Filler(int32_t n) {
  if (n <= 9) {
    return Build(FunctorCode("zz"), MakeIntLeaf(n), nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, 1);
  }
  return Build(FunctorCode("no"), nullptr, Filler(n / 2), Filler(n - n / 2), nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, 2);
}

// The tree as the start-up code of a program: generated after the shell's 20 02, its jump
// holes filled, then run on the machine to its end. Locals live at offsets 6, 8, ...
Machine RunAsStartup(Node* code) {
  const int32_t at = testsupport::BeginShell();
  int32_t end = 0;
  Node* pending = nullptr;
  EXPECT_EQ(CodeGen(at, &end, &pending, code), 1);
  EXPECT_EQ(FwdJumps(pending), 1);
  testsupport::EndShell(end);
  Machine m(testsupport::ImageOfSize());
  m.Run();
  EXPECT_EQ(m.End(), RunEnd::Halt) << m.Report() << "\n"
                                   << testsupport::DisassembleImage(testsupport::ImageOfSize());
  return m;
}

int32_t Local(const Machine& m, int32_t offset) { return m.SignedWord(m.GlobalBase() + offset); }

// local += k
std::string Add(int32_t offset, int32_t k, const std::string& code = "-") {
  const std::string o = std::to_string(offset);
  return "as(" + code + ", of{" + o + "}(), ad(dr(of{" + o + "}()), cn{" + std::to_string(k) +
         "}()), -)";
}

TEST(StatementRun, SwitchInALoopKeepsTheStackLevel) {
  ImageRun run;
  // i at 6, defaults at 8, labelled groups at 10:
  //   while (i < 20000) { switch (i) { case 5: g += 1; break; case 7: g += 2; break;
  //                                    default: d += 1; break; } i += 1; }
  // Selectors below 5 and above 7 leave the dispatch out of range, 6 through a gap.
  const std::string groups = "cs(cs(cs(-, cn{5}(), ex{#2}(" + Add(10, 1) + ")), cn{7}(), ex{#2}(" +
                             Add(10, 2) + ")), -, ex{#2}(" + Add(8, 1) + "))";
  const std::string body = Add(6, 1, "#2=sw{ty()}(-, dr(of{6}()), " + groups + ")");
  Node* program =
      ParseTree("#1=wh(zz{3}(), if(-, ls(dr(of{6}()), cn{20000}()), " + body + ", ex{#1}()))");
  const Machine m = RunAsStartup(program);
  EXPECT_EQ(m.StackDepth(), 3);
  EXPECT_EQ(Local(m, 6), 20000);
  EXPECT_EQ(Local(m, 8), 19998);
  EXPECT_EQ(Local(m, 10), 3);
}

TEST(StatementRun, NestedSwitchesDispatchTheirOwnGroups) {
  // switch (x) { case 1: switch (y) { case 50: r = 1; break; case 60: r = 2; break;
  //                                   default: r = 3; break; }  break;
  //              case 2: r = 20; break; }
  // The outer switch has no default: its other selectors, 50 and 60 included, do nothing.
  struct Case {
    int32_t x, y, r;
  };
  const std::vector<Case> cases = {
      {1, 50, 1}, {1, 60, 2}, {1, 7, 3}, {1, 55, 3}, {2, 50, 20},
      {0, 50, 0}, {50, 50, 0}, {60, 60, 0}, {3, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    ImageRun run;
    const auto set = [](int32_t v) { return "as(-, of{6}(), cn{" + std::to_string(v) + "}(), -)"; };
    const std::string inner = "#2=sw{ty()}(-, cn{" + std::to_string(c.y) +
                              "}(), cs(cs(cs(-, cn{50}(), ex{#2}(" + set(1) + ")), cn{60}(), ex{#2}(" +
                              set(2) + ")), -, ex{#2}(" + set(3) + ")))";
    const std::string outer = "#1=sw{ty()}(zz{1}(), cn{" + std::to_string(c.x) +
                              "}(), cs(cs(-, cn{1}(), ex{#1}(" + inner + ")), cn{2}(), ex{#1}(" +
                              set(20) + ")))";
    const Machine m = RunAsStartup(ParseTree(outer));
    EXPECT_EQ(Local(m, 6), c.r);
    EXPECT_EQ(m.StackDepth(), 1);
  }
}

TEST(StatementRun, ContinueInADoLoopTestsTheCondition) {
  ImageRun run;
  // i at 6, s at 8:  do { i += 1; if (i != 100) continue; s = 1; } while (i < 5);
  const std::string body = "as(if(" + Add(6, 1) +
                           ", ne(dr(of{6}()), cn{100}()), nx{#1}(), -), of{8}(), cn{1}(), -)";
  Node* program = ParseTree("#1=lp(zz{2}(), if(" + body +
                            ", ls(dr(of{6}()), cn{5}()), nx{#1}(), ex{#1}()))");
  const Machine m = RunAsStartup(program);
  EXPECT_EQ(Local(m, 6), 5);
  EXPECT_EQ(Local(m, 8), 0);
  EXPECT_EQ(m.StackDepth(), 2);
}

TEST(StatementRun, CountedSelfAssignmentKeepsTheObject) {
  ImageRun run;
  // p at 6:  p = new C;  p = p;  q at 8 = p's header word (its count).
  Node* program = ParseTree(
      "as(as(as(zz{2}(), of{6}(), al{4}(ty()), pt()), of{6}(), dr(of{6}()), pt()), of{8}(), "
      "dr(su(dr(of{6}()), cn{4}())), -)");
  const Machine m = RunAsStartup(program);
  EXPECT_EQ(m.LiveBlocks(), 1);
  EXPECT_EQ(Local(m, 8), 1);
}

TEST(StatementRun, ReturnReachesTheExit) {
  // f: line 7, return, then n bytes of code up to the exit: the return jump spans n bytes.
  const auto function = [](int32_t n) {
    return ParseTree(
        "#1=fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), "
        "no(rt{#1}(nn{7}(), -, of{-2}(), -), $fill))",
        {{"fill", Filler(n)}});
  };
  {
    ImageRun run;
    // The farthest exit that a return reaches: the function runs and returns.
    const int32_t at = testsupport::BeginShell(2);
    int32_t end = 0, next = 0;
    Node* pending = nullptr;
    PutIntger(2, SizeWordAddr, &next);  // main's procedure number: f ends the start-up code
    ASSERT_EQ(CodeGen(at, &end, &pending, function(8191)), 1);
    testsupport::EndShell(end);
    Machine m(testsupport::ImageOfSize());
    m.Run();
    EXPECT_EQ(m.End(), RunEnd::Halt) << m.Report();
    EXPECT_EQ(m.StackDepth(), 0);
  }
  {
    ImageRun run;
    const int32_t at = testsupport::BeginShell(2);
    int32_t next = 0;
    PutIntger(2, SizeWordAddr, &next);
    EXPECT_EQ(run.Failure([&] {
      int32_t end = 0;
      Node* pending = nullptr;
      CodeGen(at, &end, &pending, function(8192));
    }),
              "\r\nCompile failed generating code for f near line #7\r\nNested error");
  }
}

TEST(StatementRun, PointerLocalsAreReleasedAtTheExit) {
  // f: words up to the pointer local p, p = new C; the exit releases p, which frees the
  // object. Beyond offset 4094 the release loads p through its address.
  for (int32_t offset : {6, 4094, 6000}) {
    SCOPED_TRACE(offset);
    ImageRun run;
    const std::string o = std::to_string(offset);
    Node* function = ParseTree(
        "fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no(vr(-, vr{\"p\"}(-, ty(), -, of{" + o +
        "}())))), -, fn{2}(), as(zz{" + std::to_string((offset - 4) / 2) + "}(), of{" + o +
        "}(), al{4}(ty()), pt()))");
    const int32_t at = testsupport::BeginShell(2);
    int32_t end = 0, next = 0;
    Node* pending = nullptr;
    PutIntger(2, SizeWordAddr, &next);
    ASSERT_EQ(CodeGen(at, &end, &pending, function), 1);
    testsupport::EndShell(end);
    Machine m(testsupport::ImageOfSize());
    m.Run();
    EXPECT_EQ(m.End(), RunEnd::Halt) << m.Report();
    EXPECT_EQ(m.LiveBlocks(), 0);
    EXPECT_EQ(m.StackDepth(), 0);
  }
}

}  // namespace
