// The YRN guide (docs/yrn.md) shows what its examples do, and these tests hold it to that:
//
// - Every fenced block opened with ```java whose text holds `void main()` is a whole program,
//   with its expectation in run_program's comment lines (`//> text`, `//message: text`, ...).
//   Each is one test, named after the heading above it and its place under that heading
//   (Guide/Program.Runs/Statements_2), run by run_program as tests/programs runs a file.
//   A line of a program that ends with the comment "// this line N times" stands for N copies
//   of itself without that comment, for programs too long to show (a long table, a source
//   of many lines).
// - A ```console block right after such a program is what yrnc shows on the console for it;
//   a line "..." in it stands for any number of lines.
// - The examples under "32 bits or 16" compute what they say for every value tried.
//
// The guide is read when the test binary lists its tests and again when each test runs, and
// the binary is relinked when the guide changes, so the list follows the guide.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "tests/support/machine.h"
#include "tests/support/markdown.h"
#include "tests/support/scratch_run.h"

using testsupport::FencedBlock;
using testsupport::FencedBlocks;
using testsupport::ScratchRun;
using testsupport::TextLines;

namespace {

std::string ReadGuide() { return testsupport::ReadText(GUIDE_FILE); }

// A whole program: a ```java block that holds `void main()`.
bool IsProgram(const FencedBlock& block) {
  return block.language == "java" && block.Text().find("void main()") != std::string::npos;
}

// The text of a whole program, each line that ends with "// this line N times" written N
// times without that comment.
std::string ProgramText(const FencedBlock& block) {
  static const std::regex repeat(R"(// this line ([0-9]+) times$)");
  std::string text;
  for (const std::string& line : block.lines) {
    std::smatch m;
    if (!std::regex_search(line, m, repeat)) {
      text += line + "\n";
      continue;
    }
    const std::string copy = line.substr(0, m.position(0)) + "\n";
    for (long i = std::stol(m[1].str()); i > 0; --i) text += copy;
  }
  return text;
}

// A whole program of the guide, with the console block that follows it, if any.
struct Program {
  std::string name;  // the test's name: the heading's words, then the place under it
  FencedBlock source;
  std::vector<std::string> console;
  bool hasConsole = false;
};

std::string NameOf(const std::string& heading, int place) {
  std::string name;
  for (char c : heading) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return (name.empty() ? "Top" : name) + "_" + std::to_string(place);
}

std::vector<Program> Programs(const std::string& guide) {
  const std::vector<FencedBlock> blocks = FencedBlocks(guide);
  std::vector<Program> programs;
  std::string heading;
  int place = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!IsProgram(blocks[i])) continue;
    place = blocks[i].heading == heading ? place + 1 : 1;
    heading = blocks[i].heading;
    Program p{NameOf(heading, place), blocks[i], {}, false};
    if (i + 1 < blocks.size() && blocks[i + 1].language == "console") {
      p.console = blocks[i + 1].lines;
      p.hasConsole = true;
    }
    programs.push_back(p);
  }
  return programs;
}

// Runs a shell command; its standard output and exit status.
struct Ran {
  std::string out;
  int status = -1;
};
Ran Shell(const std::string& command) {
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// Whether the console's lines are the shown ones, where a shown "..." takes any lines.
bool Matches(const std::vector<std::string>& shown, size_t s, const std::vector<std::string>& real,
             size_t r) {
  if (s == shown.size()) return r == real.size();
  if (shown[s] == "...") {
    for (size_t k = r; k <= real.size(); ++k) {
      if (Matches(shown, s + 1, real, k)) return true;
    }
    return false;
  }
  return r < real.size() && shown[s] == real[r] && Matches(shown, s + 1, real, r + 1);
}

// A program shows as its test's name in the test's listing and messages.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class GuideProgram : public testing::TestWithParam<Program> {};

}  // namespace

// The guide holds programs: a guide moved, or fences changed, leaves nothing to check.
TEST(Guide, HoldsPrograms) {
  const std::vector<Program> programs = Programs(ReadGuide());
  ASSERT_FALSE(programs.empty()) << GUIDE_FILE << " holds no ```java block with void main()";
}

TEST_P(GuideProgram, Runs) {
  // Read again: the program as the guide holds it now, found by its name.
  const std::string wanted = GetParam().name;
  Program program;
  for (const Program& p : Programs(ReadGuide())) {
    if (p.name == wanted) program = p;
  }
  ASSERT_EQ(program.name, wanted) << "the guide no longer holds " << wanted;
  SCOPED_TRACE(std::string("the program at ") + GUIDE_FILE + ":" +
               std::to_string(program.source.line));

  ScratchRun scratch;
  scratch.Write("p.yrn", ProgramText(program.source));
  const std::string file = (scratch.Dir() / "p.yrn").string();
  const Ran ran = Shell(std::string("'") + RUN_PROGRAM + "' '" + YRNC_BINARY + "' '" + file + "'");
  EXPECT_EQ(ran.status, 0) << ran.out;

  if (program.hasConsole) {
    // A clock that stands at 16 ms: the first traced text shows on the console at once, as in
    // every run, and no later one, however long the compile takes.
    const Ran console = Shell("cd '" + scratch.Dir().string() + "' && YRNC_TICK_MS=16 '" +
                              YRNC_BINARY + "' p.yrn </dev/null 2>&1");
    EXPECT_TRUE(Matches(program.console, 0, TextLines(console.out), 0))
        << "the console shows:\n" << console.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideProgram, testing::ValuesIn(Programs(ReadGuide())),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GuideProgram);

// Each line of the examples under "32 bits or 16" reads `expression // meaning`, both YRN
// expressions over x, y and k (and f(), which counts its calls and gives 1). A program
// assigns each of the two for several values of the variables and prints whether they are
// equal and make the same number of calls; every line must print "=" for every value.
TEST(Guide, ThirtyTwoOrSixteenBitExamplesHold) {
  std::vector<std::string> examples;
  for (const FencedBlock& b : FencedBlocks(ReadGuide())) {
    if (b.heading == "32 bits or 16" && b.language == "java" && !IsProgram(b)) examples = b.lines;
  }
  ASSERT_GE(examples.size(), 5u) << "no examples under \"32 bits or 16\"";
  const auto trim = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const auto calls = [](const std::string& text) {
    int n = 0;
    for (size_t at = text.find("f()"); at != std::string::npos; at = text.find("f()", at + 1)) ++n;
    return n;
  };
  std::string body;
  for (const std::string& line : examples) {
    const size_t mark = line.find("//");
    ASSERT_NE(mark, std::string::npos) << line;
    const std::string expression = trim(line.substr(0, mark));
    const std::string meaning = trim(line.substr(mark + 2));
    std::string operators = expression;  // without its shifts, which give ints
    for (const std::string shift : {">>>", ">>", "<<"}) {
      for (size_t at; (at = operators.find(shift)) != std::string::npos;) {
        operators.erase(at, shift.size());
      }
    }
    const bool boolean = operators.find_first_of("<>&|") != std::string::npos;
    const std::string a = boolean ? "p" : "a";
    const std::string b = boolean ? "q" : "b";
    body += "  calls = 0; " + a + " = " + expression + "; c = calls;\r\n";
    body += "  calls = 0; " + b + " = " + meaning + ";\r\n";
    body += "  check(" + a + " == " + b + " && c == calls && c == " +
            std::to_string(calls(meaning)) + ");\r\n";
  }
  std::string source =
      "// the guide's examples\r\nimport Hardware;\r\n"
      "void putc(int c) { Print.datum = c; }\r\n"
      "int calls;\r\n"
      "int f() { calls = calls + 1; return 1; }\r\n"
      "void check(boolean ok) { if (ok) { putc(61); } else { putc(35); } }\r\n"
      "void run(int x, int y, int k) {\r\n"
      "  int a; int b; int c; boolean p; boolean q;\r\n" +
      body + "  putc(10);\r\n}\r\n";
  const int32_t values[][3] = {{0, 0, 0},         {5, -7, 3},    {-32768, 32767, -1},
                               {1234, 100, 1},    {-1, -32768, 2}, {32767, 1, -32768}};
  std::string expected;
  source += "void main() {\r\n";
  for (const auto& v : values) {
    source += "  run(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
              std::to_string(v[2]) + ");\r\n";
    expected += std::string(examples.size(), '=') + "\n";
  }
  source += "}\r\n";
  ScratchRun run;
  run.Write("rule.yrn", source);
  ASSERT_EQ(run.Compile("rule.yrn").status, ExitSuccess) << source << run.Read("rule.ftx");
  testsupport::Machine machine = testsupport::Machine::FromFtx(run.Read("rule.ftx"));
  EXPECT_EQ(machine.Run(), testsupport::RunEnd::Halt) << machine.Report();
  EXPECT_EQ(machine.Output(), expected) << source;
}
