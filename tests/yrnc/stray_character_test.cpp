// Characters that only comments and literals may hold: anywhere else the compile ends with a
// message that names the character and its line; inside a comment, a string or a character
// literal they are kept.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "tests/support/scratch_run.h"

namespace {

using testsupport::ScratchRun;

// A global, a main that uses it, and `line` on line 4.
std::string Program(const std::string& line) {
  return "// stray characters\r\nint total = 1;\r\nvoid main() {\r\n" + line + "\r\n}\r\n";
}

// The compile ends through the fatal path with the scanner's message: the message in the
// output after its header line and on the console before "Error: Nested error", exit status 1
// and the run signature in the exit file.
void ExpectRefused(ScratchRun& run, const std::string& message, const std::string& what) {
  const auto result = run.Compile("p.yrn");
  EXPECT_EQ(result.status, ExitFailed) << what;
  const std::string ftx = run.Read("p.ftx");
  EXPECT_EQ(ftx.substr(0, 24), "Text Floppy Disk Image\r\n") << what;
  EXPECT_TRUE(testsupport::EndsWithMessage(ftx, message)) << what << "\n" << ftx;
  EXPECT_NE(result.console.find("\n" + message + "\nNested error\nFailed\n"), std::string::npos)
      << what << "\n" << result.console;
  EXPECT_EQ(result.console.substr(result.console.size() - 19), "Error: Nested error") << what;
  EXPECT_NE(run.Read("KIVexit.txt"), "0\r\n") << what;
}

TEST(StrayCharacters, AreRefusedWithTheirLine) {
  struct Case {
    const char* line;
    char named;
  };
  const Case kCases[] = {
      {"  int sub_total = total * 2;", '_'},
      {"  int limit = 1_000;", '_'},
      {"  int $x = 1;", '$'},
      {"  int x = @total;", '@'},
      {"  #define x 1", '#'},
      {"  int x = total \\ 2;", '\\'},
      {"  int x = `total`;", '`'},
      {"  int x = 0xg;", 'g'},
  };
  for (const Case& c : kCases) {
    ScratchRun run;
    run.Write("p.yrn", Program(c.line));
    ExpectRefused(run, std::string("Invalid character '") + c.named + "' near line #4", c.line);
  }
}

const char* const kLineEnds[] = {"\r\n", "\n", "\r"};

// A token cut short on line 4 ends the compile on that line, whatever the line ends of the
// file and whether the file ends there; the stray "@" on line 5 is never reached.
TEST(UnfinishedTokens, AreRefusedOnTheirLine) {
  const struct {
    const char* line;
    const char* message;
  } kCases[] = {
      {"  int x = 10 - 'a-2;", "Invalid character '-' near line #4"},
      {"  int y = 65 '';", "Invalid character ''' near line #4"},
      {"  'ab x = total + 1;", "Invalid character 'b' near line #4"},
      {"  char c = '\\0';", "Invalid character '0' near line #4"},
      {"  String s = \"\\q\";", "Invalid character 'q' near line #4"},
      {"  int a = 10 - 0x-2;", "Invalid character '-' near line #4"},
      {"  int a = 0x\"41;", "Invalid character '\"' near line #4"},
      {"  int a = 0x 1;", "Invalid character ' ' near line #4"},
      {"  char c = 'a", "Unfinished character literal near line #4"},
      {"  char c = '\\", "Unfinished character literal near line #4"},
      {"  int n = 3; \"abc", "Unfinished string literal near line #4"},
      {"  String s = \"a\\", "Unfinished string literal near line #4"},
      {"  int a = 0x", "Unfinished hexadecimal number near line #4"},
      {"  /* total = 2;", "Unfinished comment near line #4"},
  };
  for (const auto& c : kCases) {
    for (const std::string end : kLineEnds) {
      for (bool last : {false, true}) {
        std::string source = "// cut short" + end + "int total = 1;" + end + "void main() {" + end + c.line;
        if (!last) source += end + "  @" + end + "}" + end;
        ScratchRun run;
        run.Write("p.yrn", source);
        ExpectRefused(run, c.message, c.line + (" line end " + std::to_string(end.size())) +
                                          (last ? ", last in the file" : ""));
      }
    }
  }
}

// A token that ends at a line end, of each kind, leaves the line count as it was: the stray
// "@" on the next line is refused with its own line.
TEST(UnfinishedTokens, LaterLinesKeepTheirNumbers) {
  const struct {
    const char* line;  // line 4
    const char* next;  // line 5
  } kCases[] = {
      {"  int a = 0x1F", "@"},          {"  int a = 007", "@"},
      {"  char c = '\\n'", "@"},        {"  char c = '\\''", "@"},
      {"  String s = \"a\\t\"", "@"},   {"  String s = \"\"", "@"},
      {"  int a = total >>>", "@"},     {"  int a = total /", "@"},
      {"  int a = total", "@"},         {"  // a line comment", "@"},
      {"  /* a comment */", "@"},       {"  /* a comment", "*/ @"},
  };
  for (const auto& c : kCases) {
    for (const std::string end : kLineEnds) {
      const std::string source = "// lines" + end + "int total = 1;" + end + "void main() {" + end +
                                 c.line + end + c.next + end + "}" + end;
      ScratchRun run;
      run.Write("p.yrn", source);
      ExpectRefused(run, "Invalid character '@' near line #5",
                    c.line + (" line end " + std::to_string(end.size())));
    }
  }
}

TEST(StrayCharacters, AreKeptInCommentsAndLiterals) {
  const char* kLines[] = {
      "  int x = total; // sub_total 1_000 $ @ # \\ ` 0xg",
      "  int x = total; /* sub_total 1_000 $ @ # \\ ` 0xg */",
      "  String s = \"sub_total 1_000 $ @ # \\\\ ` 0xg\";",
      "  char a = '_', b = '$', c = '@', d = '#', e = '\\\\', f = '`';",
  };
  for (const char* line : kLines) {
    ScratchRun run;
    run.Write("p.yrn", Program(line));
    const auto result = run.Compile("p.yrn");
    EXPECT_EQ(result.status, ExitSuccess) << line << "\n" << run.Read("p.ftx");
    EXPECT_EQ(run.Read("KIVexit.txt"), "0\r\n") << line;
  }
}

// With the trace on (by a Ctrl-D), the message is echoed into the trace as one text and
// the line number after it, as a rule's message is.
TEST(StrayCharacters, EchoedIntoTheTrace) {
  const struct {
    const char* line;
    const char* echo;
  } kCases[] = {
      {"\x04\x01 }", "`Invalid character 1 near line #``3`"},
      {"\x04_ }", "`Invalid character '_' near line #``3`"},
  };
  for (const auto& c : kCases) {
    ScratchRun run;
    run.Write("p.yrn", std::string("// traced\r\nvoid main() {\r\n") + c.line + "\r\n");
    EXPECT_EQ(run.Compile("p.yrn").status, ExitFailed) << c.echo;
    EXPECT_NE(run.Read("KIVdbg.txt").find(c.echo), std::string::npos) << c.echo;
  }
}

// Places in a program that ends in a hexadecimal trace window, where a byte is put in.
struct ProgramPlace {
  const char* what;
  size_t at;      // offset of the byte in kWindowProgram
  int32_t line;   // the byte's line
  bool comment;   // inside a comment
};
constexpr char kWindowProgram[] =
    "import Hardware;\r\n"                                      // 0, line 1
    "void main() { Print.datum = 65; /* c */ }\r\n"             // 18, line 2
    "// the window\r\n"                                         // 61, line 3
    "0x10\r\n";                                                 // 76, line 4; the end at 82
const ProgramPlace kProgramPlaces[] = {
    {"first in the file", 0, 1, false},
    {"in the imports", 6, 1, false},
    {"in a body", 32, 2, false},
    {"in a block comment in a body", 54, 2, true},
    {"right after the last declaration", 59, 2, false},
    {"in a line comment", 72, 3, true},
    {"in the trace window", 79, 4, false},
    {"last in the file", 82, 5, false},
};

// Bytes that only comments hold: refused anywhere else in a program with their code and
// line, the whole compile failing; in a comment, and Ctrl-D anywhere, the image is the same
// as without them.
TEST(StrayCharacters, BytesThatOnlyCommentsHoldInEveryPlaceOfAProgram) {
  const std::string program = kWindowProgram;
  ASSERT_EQ(program.size(), 82u);
  std::string image;
  {
    ScratchRun run;
    run.Write("p.yrn", program);
    ASSERT_EQ(run.Compile("p.yrn").status, ExitSuccess);
    image = run.Read("p.ftx");
  }
  for (const ProgramPlace& p : kProgramPlaces) {
    for (int b = 0; b < 256; ++b) {
      if (b != 4 && ((b >= 8 && b <= 13) || (b >= 32 && b < 127))) continue;
      std::string source = program;
      source.insert(p.at, 1, static_cast<char>(b));
      ScratchRun run;
      run.Write("p.yrn", source);
      const auto result = run.Compile("p.yrn");
      const std::string ftx = run.Read("p.ftx");
      if (b == 4 || p.comment) {
        EXPECT_EQ(result.status, ExitSuccess) << p.what << " " << b;
        EXPECT_EQ(ftx, image) << p.what << " " << b;
        continue;
      }
      const std::string message =
          "Invalid character " + std::to_string(b) + " near line #" + std::to_string(p.line);
      EXPECT_EQ(result.status, ExitFailed) << p.what << " " << b;
      EXPECT_TRUE(testsupport::EndsWithMessage(ftx, message)) << p.what << " " << b << "\n" << ftx;
      EXPECT_NE(result.console.find("\n" + message + "\nNested error\nFailed\n"), std::string::npos)
          << p.what << " " << b << "\n" << result.console;
    }
  }
}

// The read budget: a source of 999,999 bytes is read whole; one byte more, and the compile
// ends where the reading stops instead of compiling what came before.
TEST(SourceBudget, ASourceBeyondTheBudgetIsRefused) {
  const std::string program = "import Hardware;\r\nvoid main() { Print.datum = 65; }\r\n";
  const std::string full = program + std::string(999999 - program.size(), ' ');
  struct Case {
    std::string source;
    int status;
    const char* ending;
  };
  const Case kCases[] = {
      {full, ExitSuccess, "\r\n"},
      {full + "\r\n", ExitFailed, "\r\nSource longer than 999999 bytes near line #3\r\nNested error"},
      // the error beyond the budget was never read
      {full + "void f() { int x = ; }\r\n", ExitFailed,
       "\r\nSource longer than 999999 bytes near line #3\r\nNested error"},
      // a comment cut by the budget
      {program + "/*" + std::string(999999 - program.size() - 2, 'c') + "*/", ExitFailed,
       "\r\nSource longer than 999999 bytes near line #3\r\nNested error"},
  };
  for (const Case& c : kCases) {
    ScratchRun run;
    run.Write("p.yrn", c.source);
    const auto result = run.Compile("p.yrn");
    EXPECT_EQ(result.status, c.status) << c.source.size();
    const std::string ftx = run.Read("p.ftx");
    EXPECT_TRUE(ftx.ends_with(c.ending))
        << c.source.size() << "\n" << ftx.substr(ftx.size() < 200 ? 0 : ftx.size() - 200);
  }
}

}  // namespace
