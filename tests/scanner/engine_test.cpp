// The scanning engine: reading one character ahead, the run log, the token
// texts in the trace and the restart of a reading.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "tests/scanner/scan_run.h"

namespace {

// At level 2 each call writes the text that the call before it gathered: the
// blanks and comment characters before a token included, line ends never.
TEST(Engine, TokenTextsInTheTrace) {
  scantest::ScannerRun run("int x = 1; /* c */ y\r");
  ASSERT_TRUE(run.Started());
  TraceLevel = 2;
  for (int i = 0; i < 7; ++i) NextTok();
  ASSERT_EQ(CurTok, TokEnd);
  const std::string trace = run.Trace();
  // "x" and "y" are new words (93, 96); the string pool traces their numbers
  EXPECT_NE(trace.find("\"int\"`93\" x\"\" =\"\" 1\"\";\"`96\" /* c */ y\""), std::string::npos) << trace;
}

TEST(Engine, LongTokenTextIsCutInTheTraceOnly) {
  const std::string word(200, 'w');
  scantest::ScannerRun run("   " + word + " z");
  ASSERT_TRUE(run.Started());
  int32_t n = 0;
  length(IdStr, &n);
  EXPECT_EQ(n, 200);
  TraceLevel = 2;
  NextTok();
  TraceLevel = 0;
  const std::string trace = run.Trace();
  const std::string shown = "\"   " + std::string(124, 'w') + "\"";
  std::string unfolded;  // the trace folds its lines after a blank beyond column 64
  for (char c : trace) {
    if (c != '\r' && c != '\n') unfolded += c;
  }
  EXPECT_NE(unfolded.find(shown), std::string::npos) << trace;
}

// Every call records one checkpoint; every character taken is logged, so the
// characters of the first token are logged once more by the restart.
TEST(Engine, CheckpointsAndLoggedCharacters) {
  scantest::ScannerRun run("ab cd", false);
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(LogCount, 3);  // "a", "b" and the blank after them
  const int32_t checkpoints = CheckpointCount;
  ASSERT_TRUE(run.Run([] { RestartScanner(); }));
  EXPECT_EQ(CheckpointCount, checkpoints + 1);
  EXPECT_EQ(LogCount, 6);
  NextTok();
  NextTok();
  EXPECT_EQ(CurTok, TokEnd);
  EXPECT_EQ(CheckpointCount, checkpoints + 3);
  EXPECT_EQ(LogCount, 8);  // the end of input is not logged
  NextTok();
  EXPECT_EQ(CheckpointCount, checkpoints + 4);
  EXPECT_EQ(LogCount, 8);
}

// The first reading (start-up) starts from line 0; the restart reads the
// source again from its first byte on line 1, also after the first reading
// met the end of input.
TEST(Engine, RestartReadsAgainFromLineOne) {
  struct Case {
    const char* source;
    const char* firstReading;
    const char* secondReading;
  };
  const Case kCases[] = {
      {"\ra b", "2:a@1", "2:a@2 2:b@2 -1@2"},
      {"x", "2:x@0", "2:x@1 -1@1"},
      {"", "-1@0", "-1@1"},
  };
  for (const Case& c : kCases) {
    LineNo = 0;
    scantest::ScannerRun run(c.source, false);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(scantest::CurrentToken(), c.firstReading) << scantest::Shown(c.source);
    if (CurTok != TokEnd) NextTok();  // run the first reading to its end where it can
    ASSERT_TRUE(run.Run([] { RestartScanner(); }));
    EXPECT_EQ(run.Tokens(), c.secondReading) << scantest::Shown(c.source);
  }
}

// A Ctrl-D first in the source switches the trace to level 2 during start-up;
// the restart reads it again and switches back to 0.
TEST(Engine, CtrlDBeforeTheFirstToken) {
  scantest::ScannerRun run("\x04" "int x;", false);
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(TraceLevel, 2);
  ASSERT_TRUE(run.Run([] { RestartScanner(); }));
  EXPECT_EQ(TraceLevel, 0);
  EXPECT_EQ(scantest::CurrentToken(), "2:int@1");
  const std::string trace = run.Trace();
  EXPECT_NE(trace.find("`90\"int\""), std::string::npos) << trace;
  EXPECT_EQ(trace.find(" x"), std::string::npos) << trace;
}

}  // namespace

namespace {

// Words and strings beyond the string pool's room end the compile cleanly.
TEST(Engine, TextsBeyondTheStringPoolEndTheCompile) {
  std::string manyWords, longString = "x \"" + std::string(40000, 's') + "\"";
  for (int i = 0; i < 4200; ++i) manyWords += "w" + std::to_string(i) + " ";
  for (const std::string& source : {manyWords, longString}) {
    scantest::ScannerRun run(source);
    ASSERT_TRUE(run.Started());
    EXPECT_FALSE(run.Run([] {
      for (int i = 0; i < 5000 && CurTok != TokEnd; ++i) NextTok();
    }));
    EXPECT_NE(run.Trace().find("***String Oflo***"), std::string::npos);
  }
}

}  // namespace
