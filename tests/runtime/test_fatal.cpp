// The run log, checkpoints, exit file and the fatal stop.
#include <gtest/gtest.h>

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
// The statistics lines are kept without line ends, since the console ends them with LF and the
// files with CR LF.
const std::string StatsLine1 = "0 trees, Strs==0/12K, Chrs==0/31K";
const std::string StatsLine2 = "  Sets==0/80K, Stk==0/16K, Trn==0";
}  // namespace

// Each logged character doubles the 16-bit hash, carries the bit shifted out of bit 15 back into
// bit 0, and adds three times the character as a signed value. From 0, "abc" gives 3*97 = 291,
// then 582 + 294 = 876. From 32768, 'a' gives 0 + 1 + 291 = 292. 0xFF counts as -1, so 0 - 3 wraps
// to 65533.
TEST(RunLog, HashFigures) {
  struct Case {
    int32_t start;
    std::string chars;
    std::vector<int32_t> hashes;
  };
  const std::vector<Case> cases = {
      {0, "abc", {291, 876, 2049}},
      {0, "\xFF", {65533}},
      {32768, "a", {292}},
      {65535, "\x80", {65151}},  // 1 + 131070 - 384, kept to 16 bits
      {0, "\r", {39}},
  };
  for (const Case& c : cases) {
    RunHash = c.start;
    for (size_t i = 0; i < c.chars.size(); i++) {
      LogChar(c.chars[i]);
      EXPECT_EQ(RunHash, c.hashes[i]) << c.start << " char " << i;
    }
  }
}

// The ring has 1024 slots indexed by the count masked with 1023. After 1030 characters, slots 0 to
// 5 hold characters 1024 to 1029 and slot 6 still holds character 6.
TEST(RunLog, RingKeepsTheLastCharacters) {
  LogCount = 0;
  for (int i = 0; i < 1030; i++) LogChar('a' + i % 26);
  EXPECT_EQ(LogCount, 1030);
  EXPECT_EQ(LogRing[1029 & 1023], 'a' + 1029 % 26);
  EXPECT_EQ(LogRing[0], 'a' + 1024 % 26);
  EXPECT_EQ(LogRing[6], 'a' + 6 % 26);
}

// The signature is the count shifted left 16 plus the hash, in 32 bits: 70000 << 16 wraps to
// 292552704, and adding 2049 gives 292554753. It goes to ring slot count & 63, here 48, and the
// count then steps on, wrapping from INT32_MAX to INT32_MIN.
TEST(RunLog, CheckpointFigures) {
  struct Case {
    int32_t count;
    int32_t hash;
    int32_t signature;
  };
  const std::vector<Case> cases = {
      {70000, 2049, 292554753},
      {40000, 2049, -1673525247},
      {0, 291, 291},
      {65535, 65535, -1},
      {INT32_MAX, 7, static_cast<int32_t>(0xFFFF0007u)},
  };
  for (const Case& c : cases) {
    CheckpointCount = c.count;
    RunHash = c.hash;
    Checkpoint();
    EXPECT_EQ(CheckpointRing[static_cast<uint32_t>(c.count) & 63], c.signature) << c.count;
    EXPECT_EQ(CheckpointCount, static_cast<int32_t>(static_cast<uint32_t>(c.count) + 1u)) << c.count;
  }
}

// On failure the exit value is the signature in the slot the next checkpoint would overwrite, the
// oldest one kept, or -1 before 64 checkpoints exist. Success writes 0. At 100 checkpoints that
// slot is 100 & 63 = 36, which holds (36 << 16) + 291 + 36.
TEST(ExitFile, ValueOfTheRun) {
  struct Case {
    const char* what;
    int checkpoints;       // checkpoints taken from count 0, hash 291 + i each
    bool failed;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"success", 100, false, "0\r\n"},
      {"success before any checkpoint", 0, false, "0\r\n"},
      {"failure before the 64th checkpoint", 63, true, "-1\r\n"},
      {"failure at exactly 64: the first signature", 64, true, "291\r\n"},
      {"failure at 100: the signature of checkpoint 36", 100, true,
       std::to_string((36 << 16) + 291 + 36) + "\r\n"},
  };
  for (const Case& c : cases) {
    ScratchRun run;
    CheckpointCount = 0;
    for (int i = 0; i < c.checkpoints; i++) {
      RunHash = 291 + i;
      Checkpoint();
    }
    WriteExitFile(c.failed);
    EXPECT_EQ(run.Read("KIVexit.txt"), c.expected) << c.what;
  }
}

// A zero signature is written as -1, so a failed run cannot leave the value that marks success.
TEST(ExitFile, ZeroSignatureIsNotWrittenAsSuccess) {
  ScratchRun run;
  CheckpointCount = 0;
  RunHash = 0;
  for (int i = 0; i < 64; i++) Checkpoint();  // the first signature is 0
  WriteExitFile(true);
  EXPECT_EQ(run.Read("KIVexit.txt"), "-1\r\n");
}

// A longer old file is replaced whole, not overwritten at its start. When the exit file cannot be
// created, here because a directory holds its name, the call returns normally and prints nothing.
TEST(ExitFile, ReplacesAnOldFileAndSkipsWhenItCannot) {
  ScratchRun run;
  run.Write("KIVexit.txt", "12345678\r\n");
  WriteExitFile(false);
  EXPECT_EQ(run.Read("KIVexit.txt"), "0\r\n");
  std::filesystem::remove(run.Dir() / "KIVexit.txt");
  std::filesystem::create_directory(run.Dir() / "KIVexit.txt");
  ConsoleCapture capture;
  EXPECT_TRUE(run.Run([] { WriteExitFile(true); }));
  EXPECT_EQ(capture.Take(), "");
}

// Fatal ends the run through the abort path with value -1 and ExitFailed. Before that it replays
// the log, finishes the run and prints the error last. It also leaves the run marked finished, so
// the later Finish prints nothing.
TEST(Fatal, OrderOfEffects) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("f.yrn", "class X {}\r\n"));
  SetFixedTick(1600);
  OutStr("Text Floppy Disk Image");
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { Fatal("Nested error"); }));
  std::string console = capture.Take();
  EXPECT_EQ(run.LastAbort().value, -1);
  EXPECT_EQ(run.LastAbort().status, ExitFailed);
  // Replay (CR as a line break), the progress echo of the message, the finish, the error.
  EXPECT_EQ(console, "Text Floppy Disk Image\nNested errorNested error\nFailed\n" + StatsLine1 +
                         "\n" + StatsLine2 + "\nError: Nested error");
  // The CR that Fatal logs before the message reaches the output file as CR LF.
  EXPECT_EQ(run.Read("f.ftx"), "Text Floppy Disk Image\r\nNested error");
  EXPECT_EQ(run.Read("KIVdbg.txt"),
            "\r\n\r\nNested error\r\n\r\n" + StatsLine1 + "\r\n" + StatsLine2 + "\r\n");
  EXPECT_EQ(run.Read("KIVexit.txt"), "-1\r\n");
  EXPECT_EQ(RunFinished, -1);
  EXPECT_EQ(ConsoleFoldOff, 1);
  EXPECT_EQ(TraceStream, 0);
  // main's own finish call does nothing more.
  ConsoleCapture again;
  run.Finish();
  EXPECT_EQ(again.Take(), "");
}

// With tracing on, the trace file also gets the message in backquotes after the last traced line.
// Both outputs end the statistics with the pre-mortem line.
TEST(Fatal, WhileTracing) {
  ScratchRun run;
  ASSERT_TRUE(run.Start("f.yrn", ""));
  SetFixedTick(0);
  TraceLevel = 2;
  TracePrint("+Rule");
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { Fatal(" syntax error"); }));
  std::string console = capture.Take();
  EXPECT_EQ(run.Read("KIVdbg.txt"), "+Rule\r\n` syntax error`\r\n\r\n syntax error\r\n\r\n" +
                                        StatsLine1 + "\r\n" + StatsLine2 +
                                        "\r\n  Pre-mortem logged\r\n");
  EXPECT_EQ(console, "\n syntax error\nFailed\n" + StatsLine1 + "\n" + StatsLine2 +
                         "\n  Pre-mortem logged\nError:  syntax error");
}

// The replay shows at most the last 1023 logged characters, one fewer than the ring holds,
// counting the CR and message that Fatal adds. NULs are left out and CR shows as a line break. The
// 10 and 1010 cases fit whole with the two added characters, and 5000 wraps the ring several
// times.
TEST(Fatal, ReplayShowsTheLast1023Characters) {
  struct Case {
    int logged;  // characters logged before the fatal error
  };
  for (Case c : {Case{10}, Case{5000}, Case{1010}}) {
    ScratchRun run;
    ASSERT_TRUE(run.Start("f.yrn", ""));
    SetFixedTick(0);
    std::string all;
    for (int i = 0; i < c.logged; i++) {
      // Every seventh character is a NUL, so NULs take ring space within the 1023 but are not
      // printed.
      char ch = i % 7 == 0 ? '\0' : static_cast<char>('a' + i % 26);
      LogChar(ch);
      all += ch;
    }
    all += "\rX";  // what Fatal itself logs
    ConsoleCapture capture;
    run.Run([] { Fatal("X"); });
    std::string console = capture.Take();
    std::string shown = all.size() > 1023 ? all.substr(all.size() - 1023) : all;
    std::string expected;
    for (char ch : shown) {
      if (ch == '\r') expected += '\n';
      else if (ch != '\0') expected += ch;
    }
    EXPECT_EQ(console.substr(0, expected.size() + 1), expected + "\n") << c.logged;
  }
}

// MemErr takes the same fatal path. 19 is the length of its error text at the end of the console
// output.
TEST(Fatal, MemErrMessage) {
  ScratchRun run;
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { MemErr(); }));
  std::string console = capture.Take();
  EXPECT_EQ(console.substr(console.size() - 19), "Error: ***MEMERR***");
}

// LogCount steps from INT32_MAX to INT32_MIN without overflow. INT32_MAX & 1023 is 1023 and
// INT32_MIN & 1023 is 0, so the two characters land in the last and first slots and the replay
// still reads them in order.
TEST(RunLog, CountersWrapWithoutOverflow) {
  ScratchRun run;
  LogCount = INT32_MAX;
  LogChar('q');
  EXPECT_EQ(LogCount, INT32_MIN);
  EXPECT_EQ(LogRing[1023], 'q');
  LogChar('r');
  EXPECT_EQ(LogRing[0], 'r');
  // The replay still shows the last 1023 characters around the wrap.
  ConsoleCapture capture;
  SetFixedTick(0);
  run.Run([] { Fatal("M"); });
  std::string console = capture.Take();
  EXPECT_NE(console.find("qr\nM"), std::string::npos);
}
