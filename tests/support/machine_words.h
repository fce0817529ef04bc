// The test machine's 16-bit words (machine.h), for tests that predict what a program prints:
// a value cut to a signed word, the machine's shift, and a word as the four hexadecimal
// digits that the test programs print.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// v cut to 16 bits, read as a signed word.
inline int32_t Word16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// The test machine's shift of the word v by the word count: 16 or more gives 0; a negative
// count shifts right, arithmetically, and -16 or less gives the sign.
inline int32_t MachineShift(int32_t v, int32_t count) {
  if (count >= 16) return 0;
  if (count >= 0) return Word16(int64_t{v} << count);
  if (count <= -16) return v < 0 ? -1 : 0;
  return v >> -count;
}

// The four hexadecimal digits of a word and a blank, as the test programs' show() prints it.
inline std::string Hex16(int32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
  return out + " ";
}

}  // namespace testsupport
