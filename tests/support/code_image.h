// Bytes of the code image for code tests: read back from ImageMemory, written as hexadecimal
// text ("20 02 40 00") and read from it, and taken from the image lines of an .ftx file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// Cells from..to-1 of ImageMemory (cells outside the allocated image read as 0).
Bytes ImageBytes(int32_t from, int32_t to);
// Cells 0..size-1, size being the image's size word.
Bytes ImageOfSize();

// "20 02 40 00": two upper-case hex digits a byte, one blank between bytes.
std::string Hex(const Bytes& bytes);
// Hex(ImageBytes(from, to)).
std::string ImageHex(int32_t from, int32_t to);
// The bytes of a hex text; blanks, line ends and "|" separate bytes and are ignored.
Bytes ParseHex(const std::string& text);

// The image bytes of an .ftx text: the decimal numbers of the lines after the last line
// that holds anything other than blanks and decimal numbers (the header and the listings).
// Empty when the text holds no image lines.
Bytes ParseFtx(const std::string& text);

}  // namespace testsupport
