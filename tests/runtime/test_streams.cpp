// Streams: console folding, file line ends, input bytes, read budget, file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "tests/support/scratch_run.h"

using testsupport::ConsoleCapture;
using testsupport::ScratchRun;

namespace {

// Everything the reader receives from a source holding bytes, up to the end mark.
std::string Deliver(ScratchRun& run, const std::string& bytes) {
  run.Write("src.yrn", bytes);
  run.UseSource("src.yrn");
  OpenStream(StreamInput, "");
  std::string got;
  // A peek returns the pending byte again until PendingByte is cleared, so clearing it consumes
  // the byte. The loop stops at the end mark, which is never added to the result.
  for (;;) {
    uint8_t b = StreamPeek(StreamInput);
    if (b == EndOfInput) break;
    got.push_back(static_cast<char>(b));
    PendingByte[StreamInput] = 0;
  }
  CloseStream(StreamInput);
  return got;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

// Past column 64 the console turns the next blank, control character or high byte into a line
// break, so a word is never split. A blank after 64 letters is the 65th character and breaks the
// line; after 63 letters it is the 64th and stays. TAB, CR, LF and high bytes break the line at
// any column, and each break restarts the count.
TEST(ConsoleStream, FoldsAndBreaksLines) {
  struct Case {
    const char* what;
    std::string text;
    int foldOff;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"blank as 65th character breaks", Repeat('a', 64) + " b", 0, Repeat('a', 64) + "\nb"},
      {"blank as 64th character stays", Repeat('a', 63) + " b", 0, Repeat('a', 63) + " b"},
      {"long word is not split", Repeat('w', 70) + " x", 0, Repeat('w', 70) + "\nx"},
      {"control character past 64 breaks", Repeat('a', 66) + "\tz", 0, Repeat('a', 66) + "\nz"},
      {"high byte past 64 breaks", Repeat('a', 65) + "\x80z", 0, Repeat('a', 65) + "\nz"},
      {"no fold once switched off", Repeat('a', 64) + " b", 1, Repeat('a', 64) + " b"},
      {"TAB is a line break", "a\tb", 0, "a\nb"},
      {"CR is one line break", "a\rb", 0, "a\nb"},
      {"LF is a line break", "a\nb", 0, "a\nb"},
      {"high byte is a line break", "a\xC3" "b", 0, "a\nb"},
      {"the break restarts the column", Repeat('a', 64) + "\r" + Repeat('b', 64) + " c", 0,
       Repeat('a', 64) + "\n" + Repeat('b', 64) + "\nc"},
  };
  for (const Case& c : cases) {
    // The column lives in the screen stream's counter, so each case resets it to 0.
    StreamCounter[StreamScreen] = 0;
    ConsoleFoldOff = c.foldOff;
    ConsoleCapture capture;
    for (char ch : c.text) StreamPut(StreamScreen, ch);
    EXPECT_EQ(capture.Take(), c.expected) << c.what;
  }
}

// File streams write CR as CR LF and drop LF; NUL, control and high bytes go out unchanged. The
// counter counts every byte put, dropped LFs included. Closing turns it into -1 minus that count,
// a negative value marking the stream closed, so the later put is ignored.
TEST(FileStreams, CrBecomesCrLfAndLfIsDropped) {
  ScratchRun run;
  run.UseSource("x.yrn");
  // The explicit length keeps the NUL inside the literal from ending the string.
  const std::string text = std::string("a\rb\nc\r\n\x01\xFF", 10) + "d";
  const std::string expected = std::string("a\r\nbc\r\n\x01\xFF", 10) + "d";  // NUL is kept
  for (int n : {StreamOutput, StreamDebug, StreamExitOut}) {
    OpenStream(n, "");
    for (char ch : text) StreamPut(n, ch);
    EXPECT_EQ(StreamCounter[n], static_cast<int32_t>(text.size())) << n;
    CloseStream(n);
    EXPECT_EQ(StreamCounter[n], -1 - static_cast<int32_t>(text.size())) << n;
    StreamPut(n, 'z');  // dropped: the stream is closed
  }
  EXPECT_EQ(run.Read("x.ftx"), expected);
  EXPECT_EQ(run.Read("KIVdbg.txt"), expected);
  EXPECT_EQ(run.Read("KIVexit.txt"), expected);
}

// Every line end reaches the reader as a single CR, whether it is CR LF, CR or a lone LF, and CR
// followed by CR LF is two ends. NUL, 0xFF and Ctrl-D bytes are dropped, while other high bytes
// pass.
TEST(SourceStream, DeliversLinesAndSkipsDroppedBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string delivered;
  };
  const std::vector<Case> cases = {
      {"CR LF line ends read as CR", "ab\r\ncd\r\n", "ab\rcd\r"},
      {"CR line ends", "ab\rcd\r", "ab\rcd\r"},
      {"lone LF ends a line as CR does", "ab\ncd\n", "ab\rcd\r"},
      {"LF LF is two line ends", "a\n\nb", "a\r\rb"},
      {"CR CR LF is two line ends", "a\r\r\nb", "a\r\rb"},
      {"mixed line ends", "a\r\nb\nc\rd", "a\rb\rc\rd"},
      {"LF at the very start", "\nx", "\rx"},
      {"NUL, 0xFF and Ctrl-D are skipped", std::string("a\0b\xFF" "c\x04\x04" "d", 8), "abcd"},
      {"empty file", "", ""},
      {"high bytes pass", "\x80\xFE", "\x80\xFE"},
  };
  ScratchRun run;
  for (const Case& c : cases) {
    TraceLevel = 0;
    EXPECT_EQ(Deliver(run, c.bytes), c.delivered) << c.what;
  }
}

// The reader hands on no NUL or 0xFF byte, but notes the first one it passed over before
// each byte it hands on (and before the end mark), so that the scanner can refuse it.
TEST(SourceStream, NotesTheNulOr0xFFByteSkippedBeforeEachByte) {
  ScratchRun run;
  // Before b the reader skips a NUL and then 0xFF, and reports the first, 0. The Ctrl-D before c
  // is not noted, so c reports -1, which means nothing was skipped. At the end it reports 255, the
  // 0xFF that came before the final NUL.
  run.Write("src.yrn", std::string("a\0\xFF" "b\x04" "c\xFF\0", 8));
  run.UseSource("src.yrn");
  OpenStream(StreamInput, "");
  std::string seen;
  for (;;) {
    const uint8_t b = StreamPeek(StreamInput);
    seen += (b == EndOfInput ? std::string("end") : std::string(1, static_cast<char>(b))) + ":" +
            std::to_string(SkippedByte[StreamInput]) + " ";
    if (b == EndOfInput) break;
    PendingByte[StreamInput] = 0;
  }
  CloseStream(StreamInput);
  EXPECT_EQ(seen, "a:-1 b:0 c:-1 end:255 ");
}

// A file with LF line ends reaches the reader byte for byte like its CR LF form.
TEST(SourceStream, LfFileReadsAsItsCrLfTwin) {
  ScratchRun run;
  const std::string lf = "class A {\n  // a comment\n  int x;\n}\nvoid main() {}\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(Deliver(run, lf), Deliver(run, crlf));
}

// Ctrl-D switches TraceLevel between 0 and 2 only, and levels 1 and 3 stay. An even number of
// Ctrl-D bytes restores the level, and three from 0 leave 2.
TEST(SourceStream, CtrlDTogglesTraceLevelWhenRead) {
  struct Case {
    int32_t before;
    std::string bytes;
    int32_t after;
  };
  const std::vector<Case> cases = {
      {0, "\x04", 2}, {2, "\x04", 0}, {1, "\x04", 1}, {3, "\x04", 3},
      {0, "\x04\x04", 0}, {0, "a\x04" "b\x04" "c\x04", 2},
  };
  ScratchRun run;
  for (const Case& c : cases) {
    TraceLevel = c.before;
    Deliver(run, c.bytes);
    EXPECT_EQ(TraceLevel, c.after) << c.before << " " << c.bytes.size();
  }
  // The level changes at the moment the byte is read, not earlier.
  TraceLevel = 0;
  run.Write("src.yrn", "a\x04" "b");
  run.UseSource("src.yrn");
  OpenStream(StreamInput, "");
  EXPECT_EQ(StreamPeek(StreamInput), 'a');
  EXPECT_EQ(TraceLevel, 0);
  // Peeking again returns the pending byte without reading on, so the Ctrl-D after a has not been
  // read yet.
  EXPECT_EQ(StreamPeek(StreamInput), 'a');  // still pending
  PendingByte[StreamInput] = 0;
  // Consuming a lets the next peek read the Ctrl-D, change the level, skip the byte and return b.
  EXPECT_EQ(StreamPeek(StreamInput), 'b');
  EXPECT_EQ(TraceLevel, 2);
  CloseStream(StreamInput);
}

// The budget counts raw bytes read, skipped ones included, so ten leading NULs leave ten fewer
// bytes to deliver. A file of exactly the budget is read whole and not marked cut. One extra LF is
// never read, and it marks the cut.
TEST(SourceStream, ReadsAtMostTheBudget) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t delivered;
  };
  const std::vector<Case> cases = {
      {"longer file stops at the budget", Repeat('a', ReadBudget + 10), ReadBudget},
      {"skipped bytes use the budget", Repeat('\0', 10) + Repeat('a', ReadBudget), ReadBudget - 10},
      {"file of exactly the budget", Repeat('a', ReadBudget), ReadBudget},
      {"one byte beyond the budget", Repeat('a', ReadBudget) + "\n", ReadBudget},
  };
  ScratchRun run;
  for (const Case& c : cases) {
    std::string got = Deliver(run, c.bytes);
    EXPECT_EQ(got.size(), c.delivered) << c.what;
    // The end mark tells whether the file held more than the reader read.
    EXPECT_EQ(BudgetCut[StreamInput], c.bytes.size() > static_cast<size_t>(ReadBudget)) << c.what;
  }
}

// The end mark stays when peeked again and after close. Stream numbers that are not open or are
// out of range, negative or StreamCount itself, also read as at their end.
TEST(SourceStream, EndOfInputStaysPending) {
  ScratchRun run;
  run.Write("src.yrn", "a");
  run.UseSource("src.yrn");
  OpenStream(StreamInput, "");
  EXPECT_EQ(StreamPeek(StreamInput), 'a');
  PendingByte[StreamInput] = 0;
  EXPECT_EQ(StreamPeek(StreamInput), EndOfInput);
  EXPECT_EQ(StreamCounter[StreamInput], 0);
  EXPECT_EQ(StreamPeek(StreamInput), EndOfInput);
  CloseStream(StreamInput);
  EXPECT_EQ(StreamPeek(StreamInput), EndOfInput);
  // A stream that was never opened reads as at its end.
  EXPECT_EQ(StreamPeek(4), EndOfInput);
  EXPECT_EQ(StreamPeek(-1), EndOfInput);
  EXPECT_EQ(StreamPeek(StreamCount), EndOfInput);
}

// Only a source name ending in lowercase .yrn with something before the dot gives an output name,
// the stem plus .ftx. Any other name gives KIVout.txt, whether its extension differs in case, has
// extra letters or is a bare .yrn. Asking for the output name leaves the source name unchanged.
TEST(FileNames, SourceAndOutputNames) {
  struct Case {
    const char* chosen;
    const char* source;
    const char* output;
    const char* sourceAgain;
  };
  const std::vector<Case> cases = {
      {"p.yrn", "p.yrn", "p.ftx", "p.yrn"},
      {"dir/p.ftx", "dir/p.ftx", "KIVout.txt", "dir/p.ftx"},
      {"p.txt", "p.txt", "KIVout.txt", "p.txt"},
      {"p.YRN", "p.YRN", "KIVout.txt", "p.YRN"},
      {"program", "program", "KIVout.txt", "program"},
      {"ab.c", "ab.c", "KIVout.txt", "ab.c"},
      {"p.yrnx", "p.yrnx", "KIVout.txt", "p.yrnx"},
      {"a.yrn", "a.yrn", "a.ftx", "a.yrn"},
      {".yrn", ".yrn", "KIVout.txt", ".yrn"},
  };
  for (const Case& c : cases) {
    // StreamFileName takes the name from FileNameBuffer when it is not empty.
    std::strcpy(FileNameBuffer, c.chosen);
    EXPECT_STREQ(StreamFileName(StreamInput), c.source) << c.chosen;
    EXPECT_STREQ(StreamFileName(StreamOutput), c.output) << c.chosen;
    EXPECT_STREQ(StreamFileName(StreamInput), c.sourceAgain) << c.chosen;
  }
}

// With FileNameBuffer empty, the names come from lines read on standard input, with an LF or CR LF
// line end stripped. An empty line or the end of input cancels the prompt, giving KIVin.txt for
// the source and KIVout.txt for the output. After a cancelled source prompt, the output prompt
// still reads a source name and derives r.ftx from r.yrn.
TEST(FileNames, PromptStandsInForTheDialog) {
  struct Case {
    const char* what;
    std::string input;
    const char* source;
    const char* output;
  };
  const std::vector<Case> cases = {
      {"a typed name", "q.yrn\n", "q.yrn", "q.ftx"},
      {"CR LF after the name", "q.yrn\r\n", "q.yrn", "q.ftx"},
      {"cancel, then a name at the next prompt", "\nr.yrn\n", "KIVin.txt", "r.ftx"},
      {"end of input cancels every prompt", "", "KIVin.txt", "KIVout.txt"},
      {"name without extension", "prog\n", "prog", "KIVout.txt"},
  };
  ScratchRun run;
  for (const Case& c : cases) {
    run.Write("stdin.txt", c.input);
    // Redirecting stdin to the written file supplies the prompt lines.
    ASSERT_NE(std::freopen("stdin.txt", "r", stdin), nullptr);
    FileNameBuffer[0] = '\0';
    EXPECT_STREQ(StreamFileName(StreamInput), c.source) << c.what;
    EXPECT_STREQ(StreamFileName(StreamOutput), c.output) << c.what;
  }
}

// A source, output or trace file that cannot be opened aborts with -1 and ExitCantOpen, whether it
// is missing, a directory or a device. The console shows only the error with the name and no line
// break, and the stream counter stays negative.
TEST(OpenStream, RefusesWhatCannotBeOpened) {
  struct Case {
    const char* what;
    const char* source;
    const char* makeDir;  // a directory made first, or null
    int stream;
    const char* console;
  };
  const std::vector<Case> cases = {
      {"missing source", "missing.yrn", nullptr, StreamInput, "Error: Can't open missing.yrn"},
      {"directory as source", "d.yrn", "d.yrn", StreamInput, "Error: Can't open d.yrn"},
      {"device as source", "/dev/null", nullptr, StreamInput, "Error: Can't open /dev/null"},
      {"directory as output", "e.yrn", "e.ftx", StreamOutput, "Error: Can't open e.ftx"},
      {"directory as trace file", "e.yrn", "KIVdbg.txt", StreamDebug, "Error: Can't open KIVdbg.txt"},
  };
  for (const Case& c : cases) {
    ScratchRun run;
    run.Write("e.yrn", "x");
    // The directory takes the very name the stream would open, so the open fails although a path
    // of that name exists.
    if (c.makeDir != nullptr) std::filesystem::create_directory(run.Dir() / c.makeDir);
    run.UseSource(c.source);
    ConsoleCapture capture;
    bool done = run.Run([&] { OpenStream(c.stream, ""); });
    EXPECT_FALSE(done) << c.what;
    EXPECT_EQ(run.LastAbort().value, -1) << c.what;
    EXPECT_EQ(run.LastAbort().status, ExitCantOpen) << c.what;
    EXPECT_EQ(capture.Take(), c.console) << c.what;
    EXPECT_LT(StreamCounter[c.stream], 0) << c.what;
  }
}

// The exit file fails silently: a directory in its place neither aborts the run nor prints
// anything. Puts to the unopened stream are dropped.
TEST(OpenStream, ExitFileFailsSilently) {
  ScratchRun run;
  std::filesystem::create_directory(run.Dir() / "KIVexit.txt");
  ConsoleCapture capture;
  EXPECT_TRUE(run.Run([] { OpenStream(StreamExitOut, ""); }));
  EXPECT_EQ(capture.Take(), "");
  EXPECT_LT(StreamCounter[StreamExitOut], 0);
  StreamPut(StreamExitOut, 'x');  // dropped
}

// Stream numbers other than the known ones neither abort nor open anything, and no KIVin.txt file
// is created.
TEST(OpenStream, OtherNumbersDoNothing) {
  ScratchRun run;
  for (int n : {0, 4, 5, 7, -1}) {
    EXPECT_TRUE(run.Run([n] { OpenStream(n, ""); })) << n;
  }
  EXPECT_LT(StreamCounter[4], 0);
  EXPECT_LT(StreamCounter[5], 0);
  EXPECT_FALSE(run.Exists("KIVin.txt"));
}

// A source named like one of the run files is refused at open, and its contents stay as they were.
TEST(OpenStream, RunFilesNeverReplaceTheSource) {
  for (const char* name : {"KIVout.txt", "KIVdbg.txt", "KIVexit.txt"}) {
    ScratchRun run;
    const std::string source = "void main() {}\r\n";
    run.Write(name, source);
    run.UseSource(name);
    ConsoleCapture capture;
    EXPECT_FALSE(run.Run([] { OpenStream(StreamInput, ""); })) << name;
    EXPECT_EQ(capture.Take(), std::string("Error: Can't open ") + name);
    EXPECT_EQ(run.LastAbort().status, ExitCantOpen);
    EXPECT_LT(StreamCounter[StreamInput], 0) << name;
    EXPECT_EQ(run.Read(name), source) << name;
  }
}

// Opening the source also checks the output name. p.ftx links to the same file as p.yrn, so the
// open is refused with the output name and real.yrn is left unchanged.
TEST(OpenStream, OutputThroughALinkToTheSourceIsRefused) {
  ScratchRun run;
  run.Write("real.yrn", "x");
  std::filesystem::create_symlink("real.yrn", run.Dir() / "p.yrn");
  std::filesystem::create_symlink("real.yrn", run.Dir() / "p.ftx");
  run.UseSource("p.yrn");
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { OpenStream(StreamInput, ""); }));
  EXPECT_EQ(capture.Take(), "Error: Can't open p.ftx");
  EXPECT_EQ(run.Read("real.yrn"), "x");
}

// A name longer than FileNameCapacity is refused when set, and the error shows all of it, not a
// shortened copy.
TEST(OpenStream, OverlongNamesAreReportedWhole) {
  ScratchRun run;
  const std::string name = Repeat('n', FileNameCapacity + 100) + ".yrn";
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([&] { SetSourceName(name.c_str()); }));
  EXPECT_EQ(capture.Take(), "Error: Can't open " + name);
  EXPECT_EQ(run.LastAbort().status, ExitCantOpen);
}

// Percent signs reach the console as written and are not read as format directives.
TEST(OpenStream, PercentSignsInNamesArePrintedAsIs) {
  ScratchRun run;
  run.UseSource("%s%n%d.yrn");
  ConsoleCapture capture;
  EXPECT_FALSE(run.Run([] { OpenStream(StreamInput, ""); }));
  EXPECT_EQ(capture.Take(), "Error: Can't open %s%n%d.yrn");
}
