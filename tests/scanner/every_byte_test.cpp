// Every byte value in every lexical place: it is part of the language, passed over inside a
// comment, or it ends the compile with a message that names it and its line; a byte that
// begins or continues a token which the text after it cuts short ends the compile on the same
// line. No byte ends the input early, and a byte that only comments hold is never passed over
// outside one.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "tests/scanner/scan_run.h"

namespace {

struct Place {
  const char* what;
  const char* before;  // the source up to the byte; its first token is "a"
  int32_t line;        // the byte's line
  bool comment;        // the byte stands inside a comment
  bool atEnd;          // the byte is the last of the file
  bool cut = false;    // without the byte, the text after the place cuts a token short
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.what; }

// The text after the byte: a blank, a line end, then a line that closes a block comment and
// ends in the word zz9, so that the reading reaches zz9 from every place unless it is cut
// short.
constexpr char kAfter[] = " \r*/ zz9";

const Place kPlaces[] = {
    {"between tokens", "a ", 1, false, false},
    {"after a line end", "a\r", 2, false, false},
    {"in a word", "a ab", 1, false, false},
    {"in a decimal number", "a 12", 1, false, false},
    {"after a leading zero", "a 0", 1, false, false},
    {"after 0x", "a 0x", 1, false, false, true},
    {"after a hexadecimal digit", "a 0x1", 1, false, false},
    {"after a hexadecimal letter", "a 0xA", 1, false, false},
    {"after an operator", "a +", 1, false, false},
    {"after an operator that may go on", "a >", 1, false, false},
    {"after a slash", "a /", 1, false, false},
    {"after a string", "a \"s\"", 1, false, false},
    {"after a character", "a 'c'", 1, false, false},
    {"first in a string", "a \"", 1, false, false, true},
    {"inside a string", "a \"s", 1, false, false, true},
    {"after a backslash in a string", "a \"s\\", 1, false, false, true},
    {"after an escape in a string", "a \"s\\n", 1, false, false, true},
    {"first in a character", "a '", 1, false, false, true},
    {"after the character of a character", "a 'c", 1, false, false, true},
    {"after a backslash in a character", "a '\\", 1, false, false, true},
    {"after an escape in a character", "a '\\n", 1, false, false, true},
    {"in a line comment", "a //", 1, true, false},
    {"in a block comment", "a /*", 1, true, false},
    {"after a star in a block comment", "a /* *", 1, true, false},
    {"after a line end in a block comment", "a /*\r", 2, true, false},
    {"last in the file", "a ", 1, false, true},
    {"last in the file, in a word", "a ab", 1, false, true},
    {"last in the file, after 0x", "a 0x", 1, false, true, true},
    {"last in the file, in a string", "a \"s", 1, false, true, true},
    {"last in the file, in a character", "a '", 1, false, true, true},
    {"last in the file, in a block comment", "a /*", 1, true, true, true},
};

// Bytes that no token, literal or separator holds: NUL, the control characters other than
// Ctrl-D, BS, TAB, LF, VT, FF and CR, DEL, and every byte from 0x80 up.
bool OnlyInComments(int b) {
  if (b == 4 || (b >= 8 && b <= 13)) return false;
  return b < 32 || b >= 127;
}

// The message for a refused byte: printable ones and the blank quoted, the others by their
// code.
std::string Refusal(int b, int32_t line) {
  const std::string shown = b >= 32 && b < 127 ? std::string("'") + static_cast<char>(b) + "'"
                                               : std::to_string(b);
  return "Invalid character " + shown + " near line #" + std::to_string(line);
}

// A token cut short on the line: by the blank after it, by a line end or the end of input.
bool CutShort(const std::string& message, int32_t line) {
  const std::string where = " near line #" + std::to_string(line);
  return message == Refusal(' ', line) ||
         (message.starts_with("Unfinished ") && message.ends_with(where));
}

struct Outcome {
  std::string tokens;   // up to the refusal, or to the end of input
  std::string message;  // empty unless the reading was refused
};

Outcome Scan(const std::string& source) {
  Outcome o;
  scantest::ScannerRun run(source);
  if (!run.Started()) return {"(not started)", ""};
  testsupport::ConsoleCapture console;
  o.tokens = run.Tokens();
  run.Trace();
  const std::string ftx = run.Scratch().Read("t.ftx");
  const std::string tail = "\r\nNested error";
  if (ftx.size() > tail.size() + 2 && ftx.ends_with(tail)) {
    o.message = ftx.substr(2, ftx.size() - tail.size() - 2);
  }
  return o;
}

// The tokens of a reading that reached the last word and the end of input after it.
const std::regex kReadToTheEnd("2:zz9@[0-9]+ -1@[0-9]+$");

class EveryByte : public testing::TestWithParam<Place> {};

TEST_P(EveryByte, IsTakenSkippedInACommentOrRefused) {
  const Place& p = GetParam();
  const std::string after = p.atEnd ? "" : kAfter;
  const Outcome without = Scan(p.before + after);
  // Without the byte the reading goes on, unless the place lies in a token that the text
  // after it cuts short.
  if (p.cut) {
    ASSERT_TRUE(CutShort(without.message, p.line)) << p.what << " gave " << without.message;
  } else {
    ASSERT_EQ(without.message, "") << p.what;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string source = p.before + std::string(1, static_cast<char>(b)) + after;
    const Outcome o = Scan(source);
    const std::string shown = scantest::Shown(source);
    if (b == 4 || (p.comment && OnlyInComments(b))) {
      // Ctrl-D, the trace switch, and a byte inside a comment leave the reading as it was.
      EXPECT_EQ(o.message, without.message) << shown;
      EXPECT_EQ(o.tokens, without.tokens) << shown;
    } else if (OnlyInComments(b)) {
      EXPECT_EQ(o.message, Refusal(b, p.line)) << shown << " gave " << o.tokens;
    } else if (!o.message.empty()) {
      // A character of the language that has no place here: refused by its own name; or one
      // that begins or continues a token which what follows cuts short.
      EXPECT_TRUE(o.message == Refusal(b, p.line) || CutShort(o.message, p.line))
          << shown << " gave " << o.message;
    } else if (!p.atEnd) {
      // Otherwise the reading goes on to the last word.
      EXPECT_TRUE(std::regex_search(o.tokens, kReadToTheEnd)) << shown << " gave " << o.tokens;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, EveryByte, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& info) {
                           return scantest::CaseName(info.param.what);
                         });

}  // namespace
