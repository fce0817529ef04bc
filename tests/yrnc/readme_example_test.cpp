// The README's first program: its source is examples/hello.yrn, and its excerpt of hello.ftx
// (the listing, the first and last lines of bytes, the image size named in the prose) is what
// yrnc writes for it. The README's examples of which values the compiler computes in 32 bits
// and which the machine computes in 16 compute what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

using testsupport::ScratchRun;

namespace {

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(YRNC_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text, without their CR LF or LF ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of the fenced block that starts on the first line after `from` beginning with
// `fence`, each without the fence's indentation; empty when there is none.
std::vector<std::string> FencedBlock(const std::vector<std::string>& lines, size_t from,
                                     const std::string& fence) {
  std::vector<std::string> block;
  size_t i = from;
  while (i < lines.size() && lines[i].rfind(fence, 0) != 0) ++i;
  const size_t indent = fence.find_first_not_of(' ');
  const std::string close = fence.substr(0, indent) + "```";
  for (++i; i < lines.size() && lines[i] != close; ++i) {
    block.push_back(lines[i].substr(std::min(indent, lines[i].size())));
  }
  return block;
}

size_t LineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return lines.size();
}

bool IsByteLine(const std::string& line) {
  return line.size() > 1 && line[0] == ' ' && line.find_first_not_of(" 0123456789") == std::string::npos;
}

}  // namespace

TEST(ReadmeExample, SourceIsTheExample) {
  const std::vector<std::string> readme = Lines(ReadSourceFile("README.md"));
  const size_t title = LineWith(readme, "`examples/hello.yrn`:");
  ASSERT_LT(title, readme.size());
  EXPECT_EQ(FencedBlock(readme, title, "```java"), Lines(ReadSourceFile("examples/hello.yrn")));
}

TEST(ReadmeExample, ImageExcerptIsWhatYrncWrites) {
  const std::vector<std::string> readme = Lines(ReadSourceFile("README.md"));
  const size_t intro = LineWith(readme, "For this program:");
  ASSERT_LT(intro, readme.size());
  const std::vector<std::string> excerpt = FencedBlock(readme, intro, "  ```");
  ASSERT_FALSE(excerpt.empty());

  ScratchRun run;
  run.Write("hello.yrn", ReadSourceFile("examples/hello.yrn"));
  ASSERT_EQ(run.Compile("hello.yrn").status, ExitSuccess);
  const std::vector<std::string> ftx = Lines(run.Read("hello.ftx"));

  // The listing: every line before the first line of bytes, as written.
  size_t listing = 0;
  while (listing < ftx.size() && !IsByteLine(ftx[listing])) ++listing;
  ASSERT_LT(listing, ftx.size());
  ASSERT_GT(excerpt.size(), listing);
  EXPECT_EQ(std::vector<std::string>(excerpt.begin(), excerpt.begin() + listing),
            std::vector<std::string>(ftx.begin(), ftx.begin() + listing));

  // The bytes: the first line, then either all of them or "..." and the last line.
  const std::vector<std::string> bytes(excerpt.begin() + listing, excerpt.end());
  const std::vector<std::string> written(ftx.begin() + listing, ftx.end());
  if (bytes.size() == 3 && bytes[1].find_first_not_of(' ') != std::string::npos &&
      bytes[1].substr(bytes[1].find_first_not_of(' ')) == "...") {
    EXPECT_EQ(bytes[0], written.front());
    EXPECT_EQ(bytes[2], written.back());
  } else {
    EXPECT_EQ(bytes, written);
  }

  // The size in the prose: the image's first word and its number of bytes.
  std::vector<int> image;
  for (const std::string& line : written) {
    std::istringstream in(line);
    for (int byte = 0; in >> byte;) image.push_back(byte);
  }
  ASSERT_GE(image.size(), 2u);
  const int size = image[0] * 256 + image[1];
  EXPECT_EQ(image.size(), static_cast<size_t>(size));
  const size_t prose = LineWith(readme, "The image (here ");
  ASSERT_LT(prose, readme.size());
  const std::string& line = readme[prose];
  EXPECT_EQ(std::stoi(line.substr(line.find("(here ") + 6)), size) << line;
}

// Each line of the examples under "32 bits or 16" reads `expression // meaning`, both YRN
// expressions over x, y and k (and f(), which counts its calls and gives 1). A program
// assigns each of the two for several values of the variables and prints whether they are
// equal and make the same number of calls; every line must print "=" for every value.
TEST(ReadmeExample, ThirtyTwoOrSixteenBitExamplesHold) {
  const std::vector<std::string> readme = Lines(ReadSourceFile("README.md"));
  const size_t title = LineWith(readme, "### 32 bits or 16");
  ASSERT_LT(title, readme.size());
  const std::vector<std::string> examples = FencedBlock(readme, title, "```java");
  ASSERT_GE(examples.size(), 5u);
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
    const bool boolean =
        expression.find_first_of("<>&|") != std::string::npos && meaning.find('<') != 0;
    const std::string a = boolean ? "p" : "a";
    const std::string b = boolean ? "q" : "b";
    body += "  calls = 0; " + a + " = " + expression + "; c = calls;\r\n";
    body += "  calls = 0; " + b + " = " + meaning + ";\r\n";
    body += "  check(" + a + " == " + b + " && c == calls && c == " +
            std::to_string(calls(meaning)) + ");\r\n";
  }
  std::string source =
      "// the README's examples\r\nimport Hardware;\r\n"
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
