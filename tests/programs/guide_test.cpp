// The YRN guide (docs/yrn.md) shows what its examples do, and these tests hold it to that:
//
// - Every fenced block opened with ```java whose text holds `void main()` is a whole program,
//   with its expectation in run_program's comment lines (`//> text`, `//message: text`, ...).
//   Each is one test, named after the heading above it and its place under that heading
//   (Guide/Program.Runs/Statements_2), run by run_program as tests/programs runs a file.
// - A ```sh block whose text holds `void main()` holds the shell commands that write a
//   program too long to show (a long table, a source of many lines). It is run with sh in a
//   scratch directory, must write one .yrn file there, and that program is one test as above.
// - A ```console block right after such a program is what yrnc shows on the console for it;
//   a line "..." in it stands for any number of lines.
// - The examples under "32 bits or 16" compute what they say for every value tried.
//
// The guide is read when the test binary lists its tests and again when each test runs, and
// the binary is relinked when the guide changes, so the list follows the guide.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

// A whole program: a ```java block that holds `void main()`, or a ```sh block that holds it
// in the program it writes.
bool IsProgram(const FencedBlock& block) {
  return (block.language == "java" || block.language == "sh") &&
         block.Text().find("void main()") != std::string::npos;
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

// Writes the program of a guide block into dir: a java block as p.yrn, a sh block by running
// its commands there. The name of the program's file; "" with the reason in *why when the
// commands fail or do not write exactly one .yrn file.
std::string WriteProgram(const FencedBlock& block, const ScratchRun& scratch, std::string* why) {
  if (block.language != "sh") {
    scratch.Write("p.yrn", block.Text());
    return "p.yrn";
  }
  const std::filesystem::path& dir = scratch.Dir();
  scratch.Write("write.sh", block.Text());
  const Ran ran = Shell("cd '" + dir.string() + "' && sh write.sh 2>&1");
  if (ran.status != 0) {
    *why = "the commands end with status " + std::to_string(ran.status) + ":\n" + ran.out;
    return "";
  }
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".yrn") written.push_back(entry.path().filename().string());
  }
  if (written.size() != 1) {
    *why = "the commands write " + std::to_string(written.size()) + " .yrn files, not one";
    return "";
  }
  return written[0];
}

// Runs a program of the guide in a scratch directory and checks it as the guide says; what
// did not hold, or "" when everything did.
std::string Check(const Program& program) {
  ScratchRun scratch;
  std::string why;
  const std::string name = WriteProgram(program.source, scratch, &why);
  if (name.empty()) return why;
  const std::string file = (scratch.Dir() / name).string();
  const Ran ran = Shell(std::string("'") + RUN_PROGRAM + "' '" + YRNC_BINARY + "' '" + file + "'");
  if (ran.status != 0) why += ran.out.empty() ? "run_program failed\n" : ran.out;

  if (program.hasConsole) {
    // A clock that stands at 16 ms: the first traced text shows on the console at once, as in
    // every run, and no later one, however long the compile takes.
    const Ran console = Shell("cd '" + scratch.Dir().string() + "' && YRNC_TICK_MS=16 '" +
                              YRNC_BINARY + "' '" + name + "' </dev/null 2>&1");
    if (!Matches(program.console, 0, TextLines(console.out), 0)) {
      why += "the console shows:\n" + console.out;
    }
  }
  return why;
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

// A ```sh block is checked as the program it writes, and commands that fail or write no
// single program fail the check.
TEST(Guide, CommandsAreCheckedAsTheProgramTheyWrite) {
  const std::string holds =
      "printf '// p\\nimport Hardware;\\nvoid main() { Print.datum = 65; }\\n//$ A\\n' > a.yrn\n";
  const std::string unmet =
      "printf '// p\\nimport Hardware;\\nvoid main() { Print.datum = 65; }\\n//$ B\\n' > a.yrn\n";
  const struct {
    std::string commands;
    bool holds;
  } cases[] = {
      {holds, true},
      {unmet, false},
      {holds + "cp a.yrn b.yrn\n", false},
      {"echo 'void main() { }' > a.txt\n", false},
      {holds + "exit 3\n", false},
  };
  for (const auto& c : cases) {
    Program program;
    program.name = "commands";
    program.source.language = "sh";
    program.source.lines = TextLines(c.commands);
    EXPECT_EQ(Check(program).empty(), c.holds) << c.commands;
  }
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
  const std::string failures = Check(program);
  EXPECT_TRUE(failures.empty()) << failures;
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
