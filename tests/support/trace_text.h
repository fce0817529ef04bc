// Trace and output text as the tests compare it.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// The text with its CR LF line ends as "\n".
inline std::string Lines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// A trace without what the scanner writes as it takes tokens: the token texts in double
// quotes, and the "`" and string number of a word met for the first time.
inline std::string WithoutTokenTexts(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    if (text[i] == '`' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace testsupport
