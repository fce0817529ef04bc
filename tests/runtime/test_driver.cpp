// The run lifecycle: whole runs with the start rule, the finish, statistics, image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/start_rule.h"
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
const std::string Stats = "0 trees, Strs==0/12K, Chrs==0/31K\n  Sets==0/80K, Stk==0/16K, Trn==0\n";
const std::string FileStats =
    "0 trees, Strs==0/12K, Chrs==0/31K\r\n  Sets==0/80K, Stk==0/16K, Trn==0\r\n";
}  // namespace

TEST(CompileRun, SuccessfulRun) {
  ScratchRun run;
  run.Write("p.yrn", "void main() {}\r\n");
  SetFixedTick(1600);
  auto result = run.Compile("p.yrn");
  EXPECT_EQ(result.status, ExitSuccess);
  EXPECT_EQ(result.console, "Success\nSuccess\n" + Stats);
  EXPECT_EQ(run.Read("KIVexit.txt"), "0\r\n");
  EXPECT_EQ(run.Read("KIVdbg.txt"), "Success\r\n\r\n" + FileStats);
  EXPECT_TRUE(run.Exists("p.ftx"));
  EXPECT_EQ(run.Read("p.yrn"), "void main() {}\r\n");
  EXPECT_LT(StreamCounter[StreamInput], 0);
  EXPECT_LT(StreamCounter[StreamOutput], 0);
  EXPECT_LT(StreamCounter[StreamDebug], 0);
}

TEST(CompileRun, FilesThatCannotBeOpened) {
  struct Case {
    const char* what;
    const char* source;
    const char* dir;        // a directory made before the run, or null
    const char* reported;   // the name in the message
    bool outputCreated;
  };
  const std::vector<Case> cases = {
      {"missing source", "missing.yrn", nullptr, "missing.yrn", false},
      {"source is a directory", "d.yrn", "d.yrn", "d.yrn", false},
      {"output is a directory", "p.yrn", "p.ftx", "p.ftx", false},
      {"trace file is a directory", "p.yrn", "KIVdbg.txt", "KIVdbg.txt", true},
      {"source named like the output", "KIVout.txt", nullptr, "KIVout.txt", false},
      {"source named like the trace", "KIVdbg.txt", nullptr, "KIVdbg.txt", false},
      {"source named like the exit file", "KIVexit.txt", nullptr, "KIVexit.txt", false},
  };
  for (const Case& c : cases) {
    ScratchRun run;
    const std::string source = "void main() {}\r\n";
    if (c.dir != nullptr) std::filesystem::create_directory(run.Dir() / c.dir);
    if (std::string(c.source) != "missing.yrn" && (c.dir == nullptr || std::string(c.dir) != c.source)) {
      run.Write(c.source, source);
    }
    auto result = run.Compile(c.source);
    EXPECT_EQ(result.status, ExitCantOpen) << c.what;
    EXPECT_EQ(result.console, std::string("Error: Can't open ") + c.reported + "\n\n" + Stats) << c.what;
    EXPECT_EQ(run.Exists("p.ftx") && !std::filesystem::is_directory(run.Dir() / "p.ftx"),
              c.outputCreated) << c.what;
    if (c.outputCreated) {
      EXPECT_EQ(run.Read("p.ftx"), "") << c.what;
    }
    EXPECT_FALSE(run.Exists("KIVexit.txt") && std::string(c.source) != "KIVexit.txt") << c.what;
    if (c.dir == nullptr && std::string(c.source) != "missing.yrn") {
      EXPECT_EQ(run.Read(c.source), source) << c.what;
    }
    if (std::string(c.source) != "KIVdbg.txt" && (c.dir == nullptr || std::string(c.dir) != "KIVdbg.txt")) {
      EXPECT_FALSE(run.Exists("KIVdbg.txt")) << c.what;
    }
  }
}

TEST(CompileRun, OverlongSourceName) {
  ScratchRun run;
  const std::string name = std::string(FileNameCapacity, 'a') + ".yrn";
  ConsoleCapture capture;
  EXPECT_EQ(CompileRun(name.c_str()), ExitCantOpen);
  EXPECT_EQ(capture.Take(), "Error: Can't open " + name + "\n\n" + Stats);
}

TEST(CompileRun, NameWithoutExtensionIsTheSource) {
  ScratchRun run;
  run.Write("prog", "x");
  run.Write("KIVin.txt", "y");
  SetFixedTick(0);
  ConsoleCapture capture;
  EXPECT_EQ(CompileRun("prog"), ExitSuccess);
  capture.Take();
  EXPECT_TRUE(run.Exists("KIVout.txt"));
  EXPECT_EQ(run.Read("prog"), "x");
}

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
  TraceCharCount = TraceCharLimit - 3;
  ConsoleCapture capture;
  run.Finish();
  std::string console = capture.Take();
  EXPECT_TRUE(run.Aborted());
  EXPECT_EQ(console.substr(console.size() - 19), "Error: RunawayTrace");
  EXPECT_EQ(console.find("Success"), std::string::npos);
  EXPECT_EQ(run.Read("KIVexit.txt"), "-1\r\n");
}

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
  EXPECT_EQ(AllocImage(32768), 1);
  ASSERT_NE(ImageMemory, nullptr);
  EXPECT_EQ(ImageSize, 32768);
  ImageMemory[5] = 9;
  EXPECT_EQ(AllocImage(16), 1);
  EXPECT_EQ(ImageSize, 16);
  for (int i = 0; i < 16; i++) EXPECT_EQ(ImageMemory[i], 0) << i;
  for (int32_t n : {0, -5}) {
    AllocImage(8);
    EXPECT_EQ(AllocImage(n), 1) << n;
    EXPECT_EQ(ImageMemory, nullptr) << n;
    EXPECT_EQ(ImageSize, 0) << n;
  }
}

TEST(CompileRun, SecondReadingOfAVanishedSource) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("p.yrn", "x"));
  SetFixedTick(0);
  std::filesystem::remove(run.Dir() / "p.yrn");
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { YRNang(); }));
  EXPECT_EQ(run.LastAbort().status, ExitCantOpen);
  run.Finish();
  EXPECT_EQ(capture.Take(), "Error: Can't open p.yrn\nFailed\n" + Stats);
  EXPECT_EQ(run.Read("KIVdbg.txt"), "\r\n\r\n" + FileStats);
  EXPECT_FALSE(run.Exists("KIVexit.txt"));
}

TEST(StartRule, RereadsTheSourceFromItsStart) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("p.yrn", "ab cd"));
  EXPECT_EQ(StreamPeek(StreamInput), 'a');
  PendingByte[StreamInput] = 0;
  EXPECT_EQ(StreamPeek(StreamInput), 'b');
  InitScanner();  // reads on from "b"
  LineNo = 7;
  EXPECT_EQ(YRNang(), 1);
  // The scanner restarted on the reopened source: the first word again, on line 1,
  // with "a", "b" and the blank after them taken from a fresh read budget.
  EXPECT_EQ(CurTok, TokWord);
  EXPECT_STREQ(StringText(IdStr), "ab");
  EXPECT_EQ(LineNo, 1);
  EXPECT_EQ(StreamCounter[StreamInput], ReadBudget - 3);
}
