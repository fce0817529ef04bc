// Output writers: decimal text and the output file with its trace echo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "runtime/writers.h"
#include "tests/support/scratch_run.h"

using testsupport::ScratchRun;

// The cases cover zero, both signs, powers of ten and both ends of int32, including INT32_MIN,
// whose magnitude has no positive int32.
TEST(IntToText, DecimalTextOfTheWholeRange) {
  struct Case {
    int32_t n;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, "0"},           {-7, "-7"},         {7, "7"},
      {10, "10"},         {-10, "-10"},       {2147483647, "2147483647"},
      {INT32_MIN, "-2147483648"},             {-2147483647, "-2147483647"},
      {1000000, "1000000"},
  };
  for (const Case& c : cases) EXPECT_STREQ(IntToText(c.n), c.text) << c.n;
}

// IntToText writes into one buffer and right-aligns the digits at its end: "123" fills the last
// three places and "-4" then overwrites the last two, so the first pointer now reads "1-4";
// INT32_MIN, the longest text, takes 11 characters.
TEST(IntToText, OneBufferForAllCalls) {
  const char* first = IntToText(123);
  EXPECT_STREQ(first, "123");
  const char* second = IntToText(-4);
  EXPECT_STREQ(second, "-4");
  // The texts share the buffer's end: the first now reads its old leading digit, then "-4".
  EXPECT_STREQ(first, "1-4");
  EXPECT_EQ(std::strlen(IntToText(INT32_MIN)), 11u);
}

namespace {

// What one run of writes left behind: the output and trace file texts, the checkpoints the writes
// added, and LastFirstChar after them.
struct Written {
  std::string output;
  std::string trace;
  int32_t checkpoints;
  char lastFirst;
};

// Each call starts a fresh run on an empty source so the counters and files hold only what writes
// did; both streams are closed before the files are read back.
template <class F>
Written WriteWith(int32_t level, F&& writes) {
  ScratchRun run;
  run.Write("w.yrn", "");
  run.UseSource("w.yrn");
  EXPECT_TRUE(run.Init());
  TraceLevel = level;
  int32_t before = CheckpointCount;
  writes();
  Written w{"", "", CheckpointCount - before, LastFirstChar};
  CloseStream(StreamOutput);
  CloseStream(StreamDebug);
  w.output = run.Read("w.ftx");
  w.trace = run.Read("KIVdbg.txt");
  return w;
}

}  // namespace

// Above level 0 each write is echoed to the trace between backquotes; a CR becomes CR LF in the
// output file; each write adds one checkpoint; lastFirst is the first character of the last text
// put out, the echo's backquote when tracing and '\0' for empty output at level 0.
TEST(OutputWriters, WriteOutputAndEchoWhileTracing) {
  struct Case {
    const char* what;
    int32_t level;
    void (*writes)();
    std::string output;
    std::string trace;
    int32_t checkpoints;
    char lastFirst;
  };
  const std::vector<Case> cases = {
      {"OutStr at level 0", 0, [] { OutStr("Text"); }, "Text", "", 1, 'T'},
      {"OutStr at level 2", 2, [] { OutStr("Text"); }, "Text", "`Text`", 1, '`'},
      {"empty OutStr at level 0", 0, [] { OutStr(""); }, "", "", 1, '\0'},
      {"empty OutStr at level 1", 1, [] { OutStr(""); }, "", "``", 1, '`'},
      {"OutInt at level 0", 0, [] { OutInt(-12); }, "-12", "", 1, '-'},
      {"OutInt at level 2", 2, [] { OutInt(-12); }, "-12", "`-12`", 1, '`'},
      {"CR in OutStr", 0, [] { OutStr("a\rb"); }, "a\r\nb", "", 1, 'a'},
      {"two writes, two checkpoints", 0, [] { OutInt(1); OutStr(" "); }, "1 ", "", 2, ' '},
  };
  for (const Case& c : cases) {
    Written w = WriteWith(c.level, c.writes);
    EXPECT_EQ(w.output, c.output) << c.what;
    EXPECT_EQ(w.trace, c.trace) << c.what;
    EXPECT_EQ(w.checkpoints, c.checkpoints) << c.what;
    EXPECT_EQ(w.lastFirst, c.lastFirst) << c.what;
  }
}

TEST(OutputWriters, OutIntReturnsOne) {
  WriteWith(0, [] { EXPECT_EQ(OutInt(5), 1); });
}

// LogRing keeps the last 1024 logged characters, indexed modulo 1024; output characters are
// logged, trace text is not.
TEST(OutputWriters, OutputCharactersEnterTheLog) {
  WriteWith(2, [] {
    int32_t before = LogCount;
    OutStr("a\rb");
    ASSERT_EQ(LogCount - before, 3);  // the CR is logged once, the file's LF is not
    EXPECT_EQ(LogRing[(before + 0) & 1023], 'a');
    EXPECT_EQ(LogRing[(before + 1) & 1023], '\r');
    EXPECT_EQ(LogRing[(before + 2) & 1023], 'b');
    int32_t afterOutput = LogCount;
    TracePrint("not logged");
    EXPECT_EQ(LogCount, afterOutput);
  });
}

// Logging of output characters goes on after the output stream is closed.
TEST(OutputWriters, ClosedOutputStillLogs) {
  WriteWith(0, [] {
    CloseStream(StreamOutput);
    int32_t before = LogCount;
    OutStr("xy");
    EXPECT_EQ(LogCount - before, 2);
  });
}
