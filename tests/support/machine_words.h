// Values of the int operators for tests that predict what a program computes: the language's
// (32 bits, wrapping, shift counts modulo 32), as the compiler folds constants, and the test
// machine's on 16-bit words (machine.h); the word as the four hexadecimal digits that the
// test programs print. Operators: "neg", "~", "+", "-", "*", "/", "%", "&", "|", "^", "<<",
// ">>", ">>>", and the comparisons "<", "<=", ">", ">=", "==", "!=" (1 or 0).
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// v cut to 16 bits, read as a signed word.
inline int32_t Word16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// v cut to 32 bits, read as a signed int.
inline int32_t Wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// The test machine's shift of the word v by the word count: 16 or more gives 0; a negative
// count shifts right, arithmetically, and -16 or less gives the sign.
inline int32_t MachineShift(int32_t v, int32_t count) {
  if (count >= 16) return 0;
  if (count >= 0) return Word16(int64_t{v} << count);
  if (count <= -16) return v < 0 ? -1 : 0;
  return v >> -count;
}

inline bool Compare(const std::string& op, int32_t x, int32_t y) {
  return op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : op == ">=" ? x >= y
         : op == "==" ? x == y : x != y;
}

struct OperatorValue {
  bool zero = false;   // a division by zero
  bool open = false;   // the result is not fixed: a division by zero, or the machine's
                       // -32768 / -1 or -32768 % -1
  int32_t v = 0;
};

// The language's x op y (y unused by "neg" and "~"), as the compiler folds constants.
inline OperatorValue LanguageOperator(const std::string& op, int32_t a, int32_t b) {
  OperatorValue out;
  const int64_t x = a;
  const int64_t y = b;
  const int k = static_cast<int>(y & 31);
  if (op == "neg") {
    out.v = Wrap32(-x);
  } else if (op == "~") {
    out.v = ~a;
  } else if (op == "+" || op == "-" || op == "*") {
    out.v = Wrap32(op == "+" ? x + y : op == "-" ? x - y : x * y);
  } else if (op == "/" || op == "%") {
    if (y == 0) {
      out.zero = out.open = true;
    } else {
      out.v = Wrap32(op == "/" ? x / y : x % y);
    }
  } else if (op == "&" || op == "|" || op == "^") {
    out.v = op == "&" ? a & b : op == "|" ? a | b : a ^ b;
  } else if (op == "<<") {
    out.v = static_cast<int32_t>(static_cast<uint32_t>(a) << k);
  } else if (op == ">>") {
    out.v = a >> k;
  } else if (op == ">>>") {
    out.v = static_cast<int32_t>(static_cast<uint32_t>(a) >> k);
  } else {
    out.v = Compare(op, a, b) ? 1 : 0;
  }
  return out;
}

// The test machine's x op y on words: a right shift is the shift by the negated count.
inline OperatorValue MachineOperator(const std::string& op, int32_t a, int32_t b) {
  OperatorValue out;
  const int64_t x = a;
  const int64_t y = b;
  if (op == "neg") {
    out.v = Word16(-x);
  } else if (op == "~") {
    out.v = Word16(~x);
  } else if (op == "+" || op == "-" || op == "*") {
    out.v = Word16(op == "+" ? x + y : op == "-" ? x - y : x * y);
  } else if (op == "/" || op == "%") {
    if (y == 0) {
      out.zero = out.open = true;
    } else if (x == -32768 && y == -1) {
      out.open = true;
    } else {
      out.v = Word16(op == "/" ? x / y : x % y);
    }
  } else if (op == "&" || op == "|" || op == "^") {
    out.v = Word16(op == "&" ? (x & y) : op == "|" ? (x | y) : (x ^ y));
  } else if (op == "<<") {
    out.v = MachineShift(a, b);
  } else if (op == ">>" || op == ">>>") {
    out.v = MachineShift(a, Word16(-y));
  } else {
    out.v = Compare(op, a, b) ? 1 : 0;
  }
  return out;
}

// The four hexadecimal digits of a word and a blank, as the test programs' show() prints it.
inline std::string Hex16(int32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
  return out + " ";
}

}  // namespace testsupport
