// The README's first program: its source is examples/hello.yrn, and its excerpt of hello.ftx
// (the listing, the first and last lines of bytes, the image size named in the prose) is what
// yrnc writes for it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/markdown.h"
#include "tests/support/scratch_run.h"

using testsupport::ScratchRun;

namespace {

std::string ReadSourceFile(const std::string& relative) {
  return testsupport::ReadText(std::string(YRNC_SOURCE_DIR) + "/" + relative);
}

std::vector<std::string> Lines(const std::string& text) { return testsupport::TextLines(text); }

// The lines of the first fenced block with the info word `language` that opens after the
// line `from` (from 0) of text; empty when there is none.
std::vector<std::string> BlockAfter(const std::string& text, size_t from, const std::string& language) {
  for (const testsupport::FencedBlock& block : testsupport::FencedBlocks(text)) {
    if (static_cast<size_t>(block.line) > from && block.language == language) return block.lines;
  }
  return {};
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
  const std::string text = ReadSourceFile("README.md");
  const std::vector<std::string> readme = Lines(text);
  const size_t title = LineWith(readme, "`examples/hello.yrn`:");
  ASSERT_LT(title, readme.size());
  EXPECT_EQ(BlockAfter(text, title, "java"), Lines(ReadSourceFile("examples/hello.yrn")));
}

TEST(ReadmeExample, ImageExcerptIsWhatYrncWrites) {
  const std::string text = ReadSourceFile("README.md");
  const std::vector<std::string> readme = Lines(text);
  const size_t intro = LineWith(readme, "For this program:");
  ASSERT_LT(intro, readme.size());
  const std::vector<std::string> excerpt = BlockAfter(text, intro, "");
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
