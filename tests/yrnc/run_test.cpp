// Whole runs as the program makes them: files, names, the start rule and its second reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/parser.h"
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
#include "yrnc/run.h"

using testsupport::ConsoleCapture;
using testsupport::ScratchRun;

namespace {
const std::string Stats = "0 trees, Strs==0/12K, Chrs==0/31K\n  Sets==0/80K, Stk==0/16K, Trn==0\n";
const std::string FileStats =
    "0 trees, Strs==0/12K, Chrs==0/31K\r\n  Sets==0/80K, Stk==0/16K, Trn==0\r\n";
}  // namespace

// The statistics lines as the console shows them, whatever the counts.
bool IsStats(const std::string& text, const std::string& lineEnd) {
  const size_t trees = text.find(" trees, Strs==");
  const size_t sets = text.find(lineEnd + "  Sets==");
  return trees != std::string::npos && sets != std::string::npos && trees < sets &&
         text.compare(text.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0;
}

TEST(CompileRun, SuccessfulRun) {
  ScratchRun run;
  const std::string source = "// a program\r\nvoid main() {}\r\n";
  run.Write("p.yrn", source);
  SetFixedTick(1600);
  auto result = run.Compile("p.yrn");
  EXPECT_EQ(result.status, ExitSuccess);
  const size_t verdict = result.console.rfind("Success\n");
  ASSERT_NE(verdict, std::string::npos) << result.console;
  EXPECT_TRUE(IsStats(result.console.substr(verdict + 8), "\n")) << result.console;
  EXPECT_EQ(run.Read("KIVexit.txt"), "0\r\n");
  const std::string trace = run.Read("KIVdbg.txt");
  const size_t traced = trace.rfind("Success\r\n\r\n");
  ASSERT_NE(traced, std::string::npos);
  EXPECT_TRUE(IsStats(trace.substr(traced + 11), "\r\n")) << trace.substr(traced);
  EXPECT_EQ(run.Read("p.ftx").substr(0, 24), "Text Floppy Disk Image\r\n");
  EXPECT_EQ(run.Read("p.yrn"), source);
  EXPECT_LT(StreamCounter[StreamInput], 0);
  EXPECT_LT(StreamCounter[StreamOutput], 0);
  EXPECT_LT(StreamCounter[StreamDebug], 0);
}

// A compile that fails without a message (here: its first declaration on line 1) must not
// leave the "0" of an earlier successful run in the exit file.
TEST(CompileRun, QuietFailureLeavesNoOldSuccess) {
  ScratchRun run;
  run.Write("KIVexit.txt", "0\r\n");
  run.Write("p.yrn", "void main() {}\r\n");
  auto result = run.Compile("p.yrn");
  EXPECT_EQ(result.status, ExitFailed);
  EXPECT_EQ(run.Read("p.ftx"), "Text Floppy Disk Image\r\n");
  const std::string exitFile = run.Read("KIVexit.txt");
  EXPECT_NE(exitFile, "0\r\n");
  EXPECT_EQ(exitFile.substr(exitFile.size() - 2), "\r\n");
}

// The start rule reads the first token before it writes the header line. A compile that the
// first token ends (a refused byte, a source beyond the read budget, a name too long for the
// string pool) gives an output file that starts with that line all the same, then the message.
TEST(CompileRun, OutputStartsWithItsHeaderWhateverEndsTheFirstToken) {
  const std::string nested = "\r\nNested error";
  const struct {
    const char* what;
    std::string source;
    std::string ending;
  } kCases[] = {
      {"a byte order mark", "\xEF\xBB\xBF// p\r\nvoid main() {}\r\n", "Invalid character 239 near line #1" + nested},
      {"a stray character", "_x\r\n", "Invalid character '_' near line #1" + nested},
      {"a NUL byte", std::string(1, '\0') + "void main() {}\r\n", "Invalid character 0 near line #1" + nested},
      {"a stray character after ?", "? _x\r\n", "Invalid character '_' near line #1" + nested},
      {"a stray character while tracing", "\x04_x\r\n", "Invalid character '_' near line #1" + nested},
      {"a comment beyond the read budget", "/*" + std::string(ReadBudget, ' '),
       "Source longer than 999999 bytes near line #1" + nested},
      {"a name longer than the string pool", std::string(33000, 'a') + "\r\n", "***String Oflo***"},
  };
  for (const auto& c : kCases) {
    ScratchRun run;
    run.Write("p.yrn", c.source);
    EXPECT_EQ(run.Compile("p.yrn").status, ExitFailed) << c.what;
    EXPECT_EQ(run.Read("p.ftx"), "Text Floppy Disk Image\r\n\r\n" + c.ending) << c.what;
    EXPECT_NE(run.Read("KIVexit.txt"), "0\r\n") << c.what;
  }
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
  run.Write("prog", "//\r\nvoid main() {}\r\n");
  run.Write("KIVin.txt", "y");
  SetFixedTick(0);
  ConsoleCapture capture;
  EXPECT_EQ(CompileRun("prog"), ExitSuccess);
  capture.Take();
  EXPECT_TRUE(run.Exists("KIVout.txt"));
  EXPECT_EQ(run.Read("prog"), "//\r\nvoid main() {}\r\n");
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
  // The built-in environment is made and dumped into the trace before the source is
  // opened again; then the open fails and the run ends without a verdict in the trace.
  const std::string console = capture.Take();
  const std::string failed = "Error: Can't open p.yrn\nFailed\n";
  EXPECT_EQ(console.substr(0, failed.size()), failed);
  EXPECT_TRUE(IsStats(console.substr(failed.size()), "\n")) << console;
  const std::string trace = run.Read("KIVdbg.txt");
  const size_t dumpEnd = trace.rfind("<>\r\n\r\n");
  ASSERT_NE(dumpEnd, std::string::npos) << trace;
  EXPECT_TRUE(IsStats(trace.substr(dumpEnd + 6), "\r\n")) << trace.substr(dumpEnd);
  EXPECT_EQ(trace.find("Failed"), std::string::npos);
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
  // The first token lies on line 1, so the compile fails quietly once it has read it.
  EXPECT_EQ(YRNang(), 0);
  // The scanner restarted on the reopened source: the first word again, on line 1,
  // with "a", "b" and the blank after them taken from a fresh read budget.
  EXPECT_EQ(CurTok, TokWord);
  EXPECT_STREQ(StringText(IdStr), "ab");
  EXPECT_EQ(LineNo, 1);
  EXPECT_EQ(StreamCounter[StreamInput], ReadBudget - 3);
}
