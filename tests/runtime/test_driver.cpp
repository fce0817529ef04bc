// The run lifecycle: the finish, statistics and the code image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/rulestack.h"
#include "runtime/sets.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/writers.h"
#include "scanner/scanner.h"
#include "tests/support/scratch_run.h"

using testsupport::ConsoleCapture;
using testsupport::ScratchRun;

namespace {
// Statistics expected after a run that built nothing, with the tick fixed at 0. FileStats is the
// same text as the trace file holds it, with each line end written as CR LF.
const std::string Stats = "0 trees, Strs==0/12K, Chrs==0/31K\n  Sets==0/80K, Stk==0/16K, Trn==0\n";
const std::string FileStats =
    "0 trees, Strs==0/12K, Chrs==0/31K\r\n  Sets==0/80K, Stk==0/16K, Trn==0\r\n";
}  // namespace

// The verdict follows CompileSucceeded alone. The third case traces "Stray", which begins with S,
// and still gets Failed. KIVexit.txt is rewritten to 0 only on success; a failed finish here
// leaves the old contents.
TEST(FinishRuntime, VerdictComesFromTheStartRule) {
  struct Case {
    const char* what;
    int succeeded;
    const char* lastText;  // the last text written before the finish
    const char* verdict;
    bool exitFile;
  };
  const std::vector<Case> cases = {
      {"success", 1, "Success", "Success", true},
      {"failure", 0, "Failed", "Failed", false},
      {"failure whose last text begins with S", 0, "Stray", "Failed", false},
      {"success whose last text is something else", 1, "done", "Success", true},
  };
  for (const Case& c : cases) {
    ScratchRun run;
    run.Write("p.yrn", "");
    run.Write("KIVexit.txt", "old\r\n");
    run.UseSource("p.yrn");
    ASSERT_TRUE(run.Init());
    SetFixedTick(0);
    CompileSucceeded = c.succeeded;
    TracePrint(c.lastText);
    ConsoleCapture capture;
    run.Finish();
    EXPECT_EQ(capture.Take(), std::string("\n") + c.verdict + "\n" + Stats) << c.what;
    EXPECT_EQ(run.Read("KIVexit.txt"), c.exitFile ? "0\r\n" : "old\r\n") << c.what;
    // The trace file keeps the last traced text, then a blank line, then the statistics.
    EXPECT_EQ(run.Read("KIVdbg.txt"), std::string(c.lastText) + "\r\n\r\n" + FileStats) << c.what;
  }
}

TEST(FinishRuntime, PreMortemWhileTracing) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("p.yrn", ""));
  SetFixedTick(0);
  TraceLevel = 1;
  CompileSucceeded = 1;
  TracePrint("Success");
  ConsoleCapture capture;
  run.Finish();
  // The final newline of Stats is cut off because the pre-mortem line follows with its own leading
  // break.
  EXPECT_EQ(capture.Take(), "\nSuccess\n" + Stats.substr(0, Stats.size() - 1) +
                                "\n  Pre-mortem logged\n");
  EXPECT_EQ(run.Read("KIVdbg.txt"), "Success\r\n\r\n" + FileStats + "  Pre-mortem logged\r\n");
}

TEST(FinishRuntime, RunawayTraceInsideTheFinish) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("p.yrn", ""));
  SetFixedTick(0);
  CompileSucceeded = 1;
  TracePrint("Success");
  // Three characters short of the limit, so the verdict and statistics written by the finish push
  // the trace past it. The run aborts with RunawayTrace before Success reaches the console, and
  // the exit file gets -1.
  TraceCharCount = TraceCharLimit - 3;
  ConsoleCapture capture;
  run.Finish();
  std::string console = capture.Take();
  EXPECT_TRUE(run.Aborted());
  // 19 is the length of the error text, which ends the console output with no line break.
  EXPECT_EQ(console.substr(console.size() - 19), "Error: RunawayTrace");
  EXPECT_EQ(console.find("Success"), std::string::npos);
  EXPECT_EQ(run.Read("KIVexit.txt"), "-1\r\n");
}

// All counters but trees are shown truncated to whole units: 2100 strings give 2, 4000 characters
// give 3 and 300 stack entries give 0, so the divisor is above 1000. Printing the statistics also
// switches console folding off.
TEST(PrintStats, DividedCounters) {
  ScratchRun run;
  SetFixedTick(0);
  NodeCount = 5000;
  EndStrs = 2100;
  EndChars = 4000;
  SetCount = 1500;
  KivHighWater = 300;
  ConsoleCapture capture;
  PrintStats();
  EXPECT_EQ(capture.Take(),
            "\n5000 trees, Strs==2/12K, Chrs==3/31K\n  Sets==1/80K, Stk==0/16K, Trn==0\n");
  EXPECT_EQ(ConsoleFoldOff, 1);
}

TEST(AllocImage, CreatesReplacesAndFrees) {
  // AllocImage reports 1 in every case shown here, frees included.
  EXPECT_EQ(AllocImage(32768), 1);
  ASSERT_NE(ImageMemory, nullptr);
  EXPECT_EQ(ImageSize, 32768);
  ImageMemory[5] = 9;
  // A second call replaces the image rather than growing it, and the new block is zeroed, so the 9
  // stored at index 5 is gone.
  EXPECT_EQ(AllocImage(16), 1);
  EXPECT_EQ(ImageSize, 16);
  for (int i = 0; i < 16; i++) EXPECT_EQ(ImageMemory[i], 0) << i;
  for (int32_t n : {0, -5}) {
    // Allocating first gives the zero or negative size a block to free. That call leaves the
    // pointer null and the size 0.
    AllocImage(8);
    EXPECT_EQ(AllocImage(n), 1) << n;
    EXPECT_EQ(ImageMemory, nullptr) << n;
    EXPECT_EQ(ImageSize, 0) << n;
  }
}
