// Reading the repository's Markdown documents (the README and the guides) in the tests
// that hold them to what the programs do: a file's text, its lines, its fenced blocks.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text, without their CR LF or LF ends.
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One fenced block: it opens with "```" and its info word after any indentation, and
// closes at the next line that is "```" alone after any indentation.
struct FencedBlock {
  std::string language;            // the info word of the opening fence
  int line = 0;                    // the line of the opening fence, from 1
  std::string heading;             // the last heading above it, without its #s
  std::string before;              // the last line above the fence that is not empty
  std::vector<std::string> lines;  // its lines without the fence's indentation
  bool closed = false;             // false when the text ends inside it

  // The lines, each ended by LF.
  std::string Text() const {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }
};

// Every fenced block of a Markdown text, in order.
inline std::vector<FencedBlock> FencedBlocks(const std::string& text) {
  std::vector<FencedBlock> blocks;
  std::string heading;
  std::string before;
  bool open = false;
  size_t indent = 0;
  int number = 0;
  for (const std::string& line : TextLines(text)) {
    ++number;
    const size_t start = line.find_first_not_of(' ');
    const bool fence = start != std::string::npos && line.compare(start, 3, "```") == 0;
    if (open) {
      if (fence && line.size() == start + 3) {
        blocks.back().closed = true;
        open = false;
      } else {
        blocks.back().lines.push_back(line.substr(std::min(indent, line.size())));
      }
    } else if (fence) {
      blocks.push_back(FencedBlock{line.substr(start + 3), number, heading, before, {}, false});
      open = true;
      indent = start;
    } else if (line.rfind("#", 0) == 0) {
      const size_t title = line.find_first_not_of("# ");
      heading = title == std::string::npos ? "" : line.substr(title);
    }
    if (!line.empty()) before = line;
  }
  return blocks;
}

}  // namespace testsupport
