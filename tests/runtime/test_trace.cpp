// Trace writers: texts, numbers and booleans, the line folding, the runaway
// limit and the progress echo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "runtime/writers.h"
#include "tests/support/scratch_run.h"

using testsupport::ConsoleCapture;
using testsupport::ScratchRun;

namespace {

// Runs the writes against a fresh trace file and returns what the file received.
std::string TraceOf(const std::function<void()>& writes) {
  // A fresh run with an empty source opens its own trace file. The debug stream is closed before
  // KIVdbg.txt is read back.
  ScratchRun run;
  run.Write("t.yrn", "");
  run.UseSource("t.yrn");
  EXPECT_TRUE(run.Init());
  writes();
  CloseStream(StreamDebug);
  return run.Read("KIVdbg.txt");
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

TEST(TraceWriters, WriteTheirTexts) {
  struct Case {
    const char* what;
    std::function<void()> writes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"TraceBool false", [] { TraceBool(0); }, " false"},
      {"TraceBool true for any non-zero", [] { TraceBool(5); }, " true"},
      {"PutBool", [] { PutBool(-1); PutBool(0); }, "truefalse"},
      {"TraceIntSp", [] { TraceIntSp(-7); }, " -7"},
      {"TraceInt extremes", [] { TraceInt(INT32_MIN); TraceCh(' '); TraceInt(INT32_MAX); },
       "-2147483648 2147483647"},
      {"TraceCh", [] { TraceCh('x'); }, "x"},
      {"TraceNewline", [] { TracePrint("a"); TraceNewline(); TracePrint("b"); }, "a\r\nb"},
      {"TracePrint", [] { TracePrint("+Rule"); }, "+Rule"},
  };
  for (const Case& c : cases) {
    // Pinning the tick at 0 keeps the progress echo from writing to the console.
    SetFixedTick(0);
    EXPECT_EQ(TraceOf(c.writes), c.expected) << c.what;
  }
}

TEST(TraceWriters, LineCountAndColumn) {
  TraceOf([] {
    int32_t lines = TraceLineCount;
    TraceNewline();
    // A line end sets the column to 1, and each character then moves it by one, so "abc" leaves it
    // at 4.
    EXPECT_EQ(TraceColumn, 1);
    EXPECT_EQ(TraceLineCount, lines + 1);
    TracePrint("abc");
    EXPECT_EQ(TraceColumn, 4);
  });
}

TEST(PutStr, SetsLastFirstChar) {
  ScratchRun run;
  LastFirstChar = 'q';
  ConsoleCapture capture;
  PutStr(StreamScreen, "");
  // PutStr records the first character of its text, or '\0' for an empty text. PutCh and the trace
  // writers leave LastFirstChar alone.
  EXPECT_EQ(LastFirstChar, '\0');
  PutStr(StreamScreen, "Zed");
  EXPECT_EQ(LastFirstChar, 'Z');
  PutCh(StreamScreen, 'y');
  TraceCh('w');
  TraceNewline();
  EXPECT_EQ(LastFirstChar, 'Z');
  EXPECT_EQ(capture.Take(), "Zedyw\n");
}

TEST(TraceFolding, BlankOrControlPastColumn64EndsTheLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // Right after a line end the column is 1, so the n-th character brings it to n + 1.
  const std::vector<Case> cases = {
      {"blank as 64th character folds", Repeat('x', 63) + " y", Repeat('x', 63) + " \r\ny"},
      {"blank as 63rd character does not", Repeat('x', 62) + " y", Repeat('x', 62) + " y"},
      {"long word runs on", Repeat('x', 100), Repeat('x', 100)},
      {"TAB folds", Repeat('x', 70) + "\ty", Repeat('x', 70) + "\t\r\ny"},
      {"high byte folds", Repeat('x', 70) + "\xE9y", Repeat('x', 70) + "\xE9\r\ny"},
      {"CR does not fold twice", Repeat('x', 70) + "\ry", Repeat('x', 70) + "\r\ny"},
      {"two folds", Repeat('x', 63) + " " + Repeat('y', 63) + " z",
       Repeat('x', 63) + " \r\n" + Repeat('y', 63) + " \r\nz"},
  };
  for (const Case& c : cases) {
    std::string got = TraceOf([&] {
      TraceNewline();
      for (char ch : c.text) TraceCh(ch);
    });
    EXPECT_EQ(got, "\r\n" + c.expected) << c.what;
  }
}

TEST(TraceFolding, CloseMarkPastColumn80EndsTheLine) {
  struct Case {
    int before;  // characters on the line before the mark
    const char* mark;
    bool folds;
  };
  const std::vector<Case> cases = {
      {78, ")*", true},   // column 81 after the mark
      {77, ")*", false},  // column 80
      {78, "*)", false},  // does not begin with ")"
      {90, ")", true},
  };
  for (const Case& c : cases) {
    SetFixedTick(0);
    std::string got = TraceOf([&] {
      TraceNewline();
      TracePrint(Repeat('x', c.before).c_str());
      TracePrint(c.mark);
    });
    std::string expected = "\r\n" + Repeat('x', c.before) + c.mark + (c.folds ? "\r\n" : "");
    EXPECT_EQ(got, expected) << c.before << c.mark;
  }
}

TEST(TraceFolding, RunawayLimit) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("t.yrn", ""));
  // With the count one below the limit, 'a' reaches the limit and passes, while 'b' goes past it
  // and is fatal.
  TraceCharCount = TraceCharLimit - 1;
  CheckpointCount = 500;
  ConsoleCapture capture;
  EXPECT_TRUE(run.Run([] { TraceCh('a'); }));  // the 4000000th character passes
  EXPECT_FALSE(run.Run([] { TraceCh('b'); }));  // the next one is fatal
  std::string console = capture.Take();
  EXPECT_EQ(console.substr(console.size() - 19), "Error: RunawayTrace");
  EXPECT_EQ(run.LastAbort().status, ExitFailed);
  EXPECT_EQ(run.Read("KIVexit.txt"), "-1\r\n");  // no signature: the count was reset
  std::string trace = run.Read("KIVdbg.txt");
  // 'b' is still written before the abort, and the abort adds two line ends.
  EXPECT_EQ(trace.substr(0, 6), "ab\r\n\r\n");
  EXPECT_EQ(run.Read("t.ftx"), "\r\nRunawayTrace");
}

TEST(ProgressEcho, PacedByTheTick) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("t.yrn", ""));
  ConsoleCapture capture;
  // The tick is the fixed value divided by 16, and an echo needs more than 120 ticks since the
  // last one: 16 * 1121 + 15 is 121 ticks after 1000. The echo puts a newline before "fourth",
  // while the trace file gets all four texts.
  SetFixedTick(16 * 1000);
  TracePrint("first");
  SetFixedTick(16 * 1100);  // 100 ticks later: too soon
  TracePrint("second");
  SetFixedTick(16 * 1120);  // exactly 120 ticks: still too soon
  TracePrint("third");
  SetFixedTick(16 * 1121 + 15);  // 121 ticks later
  TracePrint("fourth");
  EXPECT_EQ(capture.Take(), "first\nfourth");
  CloseStream(StreamDebug);
  EXPECT_EQ(run.Read("KIVdbg.txt"), "firstsecondthirdfourth");
}

TEST(ProgressEcho, NotWhileTheTraceGoesToTheConsole) {
  ScratchRun run;
  // This run is not started, so the trace already goes to the console. The text must appear once
  // even though NextEcho is 0.
  SetFixedTick(16 * 1000);
  NextEcho = 0;
  ConsoleCapture capture;
  TracePrint("shown once");
  EXPECT_EQ(capture.Take(), "shown once");
}

TEST(ProgressEcho, ZeroTickNeverEchoes) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("t.yrn", ""));
  // 15 divided by 16 is tick 0, at which no echo is ever written.
  SetFixedTick(15);
  ConsoleCapture capture;
  TracePrint("quiet");
  EXPECT_EQ(capture.Take(), "");
}

TEST(TraceWriters, CountersWrapWithoutOverflow) {
  TraceOf([] {
    // Each counter wraps to INT32_MIN. The stream count is put back to 0 so the stream is not read
    // as closed when TraceOf closes it.
    TraceLineCount = INT32_MAX;
    TraceNewline();
    EXPECT_EQ(TraceLineCount, INT32_MIN);
    TraceColumn = INT32_MAX;
    TraceCh('x');  // no fold: not a blank
    EXPECT_EQ(TraceColumn, INT32_MIN);
    StreamCounter[StreamDebug] = INT32_MAX;
    TraceCh('y');  // the stream's own count wraps and so reads as closed afterwards
    EXPECT_EQ(StreamCounter[StreamDebug], INT32_MIN);
    StreamCounter[StreamDebug] = 0;
  });
}
