// The start rule on whole compiles: the text disk image, the header and listings, the first
// line, the check for void main(), the trailing directives and the trace window.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser.h"
#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/trace.h"
#include "scanner/scanner.h"
#include "tests/support/code_image.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

namespace {

using testsupport::ScratchRun;

// LF line ends as CR LF.
std::string Crlf(const std::string& text) {
  // Puts a CR before every LF and copies every other character as it is, so "a\nb" becomes
  // "a\r\nb". Text that already has CR LF would come out as CR CR LF.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Holds the results of one compile: the exit status, the text disk image (p.ftx), the exit file
// KIVexit.txt and the trace file KIVdbg.txt. Each is read back after the compile ends.
struct Compiled {
  int status;
  std::string ftx;
  std::string exitFile;
  std::string trace;
};

// Each call uses a fresh ScratchRun, so no output file is left over from an earlier case. The
// source gets CR LF line ends before it is compiled.
Compiled Compile(const std::string& source) {
  ScratchRun run;
  run.Write("p.yrn", Crlf(source));
  const ScratchRun::Result result = run.Compile("p.yrn");
  return Compiled{result.status, run.Read("p.ftx"), run.Read("KIVexit.txt"),
                  run.Read("KIVdbg.txt")};
}

// Every image starts with this line. A compile that fails on the first line writes nothing after
// it.
const std::string kHeader = "Text Floppy Disk Image\r\n";

// The listing shows main's local x at offset 6 with type I, then an empty global section "@". The
// image bytes follow, 16 to a line. There are 16+16+16+16+6 = 70 bytes, and the first two bytes, 0
// and 70, hold that size (0*256+70 = 70).
TEST(TextDiskImage, TheSmallestProgram) {
  const Compiled c = Compile("// a comment line\nvoid main() {\nint x;\nx = 1;\n}\n");
  EXPECT_EQ(c.status, ExitSuccess);
  EXPECT_EQ(c.exitFile, "0\r\n");
  EXPECT_EQ(c.ftx, kHeader +
                       "\r\n! main\r\n!  6 I x\r\n"
                       "\r\n! @\r\n"
                       "\r\n 0 70 0 8 0 42 0 24 255 240 32 2 0 0 1 64"
                       "\r\n 0 96 2 32 3 109 97 105 110 4 32 2 32 0 0 4"
                       "\r\n 33 80 3 0 0 5 33 3 95 85 112 3 32 2 64 0"
                       "\r\n 192 18 64 0 36 29 4 12 48 16 25 17 192 6 4 12"
                       "\r\n 33 28 6 13 32 3"
                       "\r\n");
  testsupport::Machine machine = testsupport::Machine::FromFtx(c.ftx);
  EXPECT_EQ(machine.Run(), testsupport::RunEnd::Halt) << machine.Report();
}

// A declaration on the first line fails, even when it follows an import on that same line. The
// image stays just the header, the exit file does not read "0", and the trace records "Failed".
TEST(TextDiskImage, FirstDeclarationOnLineOneFailsQuietly) {
  for (const char* source : {"void main() { }\n", "int x; // comment\nvoid main() { }\n",
                             "import Hardware; void main() { }\n"}) {
    SCOPED_TRACE(source);
    const Compiled c = Compile(source);
    EXPECT_EQ(c.status, ExitFailed);
    EXPECT_EQ(c.ftx, kHeader);
    EXPECT_NE(c.exitFile, "0\r\n");
    EXPECT_NE(c.trace.find("Failed"), std::string::npos);
  }
}

TEST(TextDiskImage, ImportsMayStandOnLineOne) {
  const Compiled c = Compile("import Hardware;\nvoid main() { }\n");
  EXPECT_EQ(c.status, ExitSuccess) << c.ftx;
}

// None of these sources declares a parameterless void main: one has only comments, one a global,
// one a different function, one an int main, one a main with a parameter, and one a variable named
// main. Each compile ends its image with the message and "Nested error".
TEST(TextDiskImage, NoVoidMain) {
  const char* const sources[] = {
      "//\n//\n",
      "//\nint x;\n",
      "//\nvoid f() { }\n",
      "//\nint main() { return 1; }\n",
      "//\nvoid main(int a) { }\n",
      "//\nint main;\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const Compiled c = Compile(source);
    EXPECT_EQ(c.status, ExitFailed);
    const std::string ending = "\r\nThere is no 'void main()'\r\nNested error";
    // This guard keeps substr from being asked for a tail longer than the image.
    ASSERT_GE(c.ftx.size(), ending.size());
    EXPECT_EQ(c.ftx.substr(c.ftx.size() - ending.size()), ending);
  }
}

// Functions are listed in the order their bodies close, so f comes before main, and the globals
// "@" come last. The listing text is cut at the first "\r\n 0 ", which works only while the image
// size is below 256, so that its first byte is 0.
TEST(TextDiskImage, ListingsInTheOrderTheBodiesEnd) {
  const Compiled c = Compile("//\nint g;\nvoid f(int a) { }\nvoid main() { char c; }\n");
  ASSERT_EQ(c.status, ExitSuccess) << c.ftx;
  const std::string listings = c.ftx.substr(kHeader.size(), c.ftx.find("\r\n 0 ") - kHeader.size());
  EXPECT_EQ(listings, "\r\n! f\r\n!  -2 I a\r\n\r\n! main\r\n!  6 C c\r\n\r\n! @\r\n! +6 I g\r\n");
}

// The first two bytes give the image size, high byte first. Each image line is preceded by CR LF,
// and a final CR LF follows the last one. For a 70-byte image, (70+15)/16 = 5 lines plus 1 gives 6
// line ends.
TEST(TextDiskImage, ImageLinesOfSixteen) {
  const Compiled c = Compile("//\nvoid main() { }\n");
  ASSERT_EQ(c.status, ExitSuccess) << c.ftx;
  const testsupport::Bytes image = testsupport::ParseFtx(c.ftx);
  ASSERT_GE(image.size(), 2u);
  EXPECT_EQ(image[0] * 256 + image[1], static_cast<int>(image.size()));
  // 7 is the length of "\r\n! @\r\n". No globals are listed here, so the image lines start right
  // after it.
  const size_t start = c.ftx.find("\r\n! @\r\n") + 7;
  std::string lines = c.ftx.substr(start);
  size_t count = 0;
  for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2) ++count;
  EXPECT_EQ(count, (image.size() + 15) / 16 + 1) << "one line per 16 bytes, then the final line end";
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
}

// After the last declaration only "?", "!" and a hexadecimal number are read, in this order.
TEST(TextDiskImage, TrailingDirectivesAndTraceWindow) {
  // tail is the text after the last declaration, and window is the value expected in the two bytes
  // at 0x7FF6. Only the first number is read, so "0x10 0x20" gives 0x10. Unexpected text stops the
  // reading and leaves 0.
  struct Case {
    const char* tail;
    int32_t window;
  };
  const Case cases[] = {
      {"", 0},
      {"0x1234\n", 0x1234},
      {"! 0x20\n", 0x20},
      {"? ! 0x7F\n", 0x7F},
      {") the rest is never read ( { \"\n", 0},
      {"0x10 0x20\n", 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    ScratchRun run;
    // Start sets up the run without finishing it. The scanner and YRNang are called directly so
    // that ImageMemory and TraceLevel can be checked before Finish.
    ASSERT_TRUE(run.Start("p.yrn", Crlf(std::string("//\nvoid main() { }\n") + c.tail)));
    int result = -1;
    bool finished = false;
    {
      // The console is captured only while the compile runs. A second capture covers Finish.
      testsupport::ConsoleCapture console;
      finished = run.Run([&] {
        InitScanner();
        result = YRNang();
      });
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ImageMemory[0x7FF6] * 256 + ImageMemory[0x7FF7], c.window);
    // Neither "?" nor "!" in the tail leaves TraceLevel above 0 once the compile ends.
    EXPECT_EQ(TraceLevel, 0);
    testsupport::ConsoleCapture console;
    run.Finish();
  }
}

// With "?" after the declarations, the trace holds the program and contains "fn". It is longer
// than the trace of the same program without "?".
TEST(TextDiskImage, QuestionMarkAfterTheDeclarationsShowsTheProgram) {
  const Compiled c = Compile("//\nvoid main() { }\n?\n");
  EXPECT_EQ(c.status, ExitSuccess);
  EXPECT_NE(c.trace.find("fn"), std::string::npos);
  const Compiled quiet = Compile("//\nvoid main() { }\n");
  EXPECT_LT(quiet.trace.size(), c.trace.size());
}

TEST(TextDiskImage, TraceHoldsTheBuiltinEnvironmentAtLevelZero) {
  const Compiled c = Compile("//\nvoid main() { }\n");
  for (const char* name : {"Hardware", "Dangerous", "Semaphores", "Files", "ORD", "LENGTH"}) {
    EXPECT_NE(c.trace.find(name), std::string::npos) << name;
  }
}

// The prototype parses and the call to f type-checks. The compile still fails, and the image ends
// with the prototype message and "Nested error".
TEST(TextDiskImage, CodeGenerationMessageForAPrototypeWithoutBody) {
  const Compiled c = Compile("//\nvoid f();\nvoid main() { f(); }\n");
  EXPECT_EQ(c.status, ExitFailed);
  const std::string ending = "\r\nFunction f has a prototype but no body\r\nNested error";
  ASSERT_GE(c.ftx.size(), ending.size());
  EXPECT_EQ(c.ftx.substr(c.ftx.size() - ending.size()), ending);
}

}  // namespace
