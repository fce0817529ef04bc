// Bytes of the code image as hexadecimal text, and the image lines of an .ftx file.
#include "tests/support/code_image.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "runtime/driver.h"

namespace testsupport {

// A cell reads as 0 when ImageMemory is null or the index lies outside 0..ImageSize-1; only the
// low 8 bits of each cell are kept.
Bytes ImageBytes(int32_t from, int32_t to) {
  Bytes out;
  for (int32_t i = from; i < to; ++i) {
    const bool inside = ImageMemory != nullptr && i >= 0 && i < ImageSize;
    out.push_back(inside ? static_cast<uint8_t>(ImageMemory[i] & 0xFF) : 0);
  }
  return out;
}

// The first two cells are a big-endian size word. For example, cells 01 2C give 300, so cells
// 0..299 are returned.
Bytes ImageOfSize() {
  const Bytes head = ImageBytes(0, 2);
  return ImageBytes(0, head[0] * 256 + head[1]);
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  char text[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(text, sizeof text, "%02X", bytes[i]);
    if (i > 0) out += ' ';
    out += text;
  }
  return out;
}

std::string ImageHex(int32_t from, int32_t to) { return Hex(ImageBytes(from, to)); }

// A single pending digit becomes a byte as soon as a non-hex character follows. For example, "A
// 0B" gives 0A 0B, and an odd digit at the end is flushed at the end of the loop.
Bytes ParseHex(const std::string& text) {
  Bytes out;
  int digits = 0;
  int value = 0;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
      if (++digits == 2) {
        out.push_back(static_cast<uint8_t>(value));
        digits = 0;
        value = 0;
      }
    } else if (digits != 0) {
      out.push_back(static_cast<uint8_t>(value));
      digits = 0;
      value = 0;
    }
  }
  if (digits != 0) out.push_back(static_cast<uint8_t>(value));
  return out;
}

// Any line holding something other than digits, blanks or CR empties the result, so only the
// numbers after the last such line survive. Blank lines are skipped without clearing.
Bytes ParseFtx(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    bool numbers = true;
    bool any = false;
    for (char c : line) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        any = true;
      } else if (c != ' ' && c != '\r') {
        numbers = false;
      }
    }
    if (!numbers) {
      out.clear();  // the image lines come after every other line
      continue;
    }
    if (!any) continue;
    std::istringstream values(line);
    int v = 0;
    while (values >> v) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace testsupport
