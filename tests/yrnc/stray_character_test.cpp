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
    const auto result = run.Compile("p.yrn");
    EXPECT_EQ(result.status, ExitFailed) << c.line;
    const std::string message = std::string("Invalid character '") + c.named + "' near line #4";
    const std::string ftx = run.Read("p.ftx");
    EXPECT_EQ(ftx.substr(0, 24), "Text Floppy Disk Image\r\n") << c.line;
    const std::string ending = "\r\n" + message + "\r\nNested error";
    EXPECT_TRUE(ftx.size() >= ending.size() &&
                ftx.compare(ftx.size() - ending.size(), ending.size(), ending) == 0)
        << c.line << "\n" << ftx;
    EXPECT_NE(result.console.find("\n" + message + "\nNested error\nFailed\n"), std::string::npos)
        << c.line << "\n" << result.console;
    EXPECT_EQ(result.console.substr(result.console.size() - 19), "Error: Nested error") << c.line;
    EXPECT_NE(run.Read("KIVexit.txt"), "0\r\n") << c.line;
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

}  // namespace
