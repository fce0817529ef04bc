// Derived type names: interned once, so a name derived twice alike has one string number.
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"

namespace {

class DerivedNames : public testsupport::FreshRun {
 protected:
  // Interns a word so its string number can stand as a base or a word suffix, and be compared with
  // what NewIdent gives.
  int32_t W(const char* text) { return InternText(text, WordKind); }
  // Gives the derived text, or a marker when NewIdent returns other than 1 or its id is no string
  // number, so each case reads as one string.
  std::string Made(int32_t base, int32_t suffix) {
    int32_t id = -1;
    if (NewIdent(base, suffix, &id) != 1) return "(failed)";
    return IsStringNumber(id) ? StringText(id) : "(no string)";
  }
};

TEST_F(DerivedNames, Forms) {
  struct Case {
    const char* base;  // "" for the anonymous base 0
    int32_t suffix;    // 0 and up: a word given by suffixWord when set
    // A negative suffix gives its magnitude in brackets, even INT32_MIN as 2147483648; 1 gives
    // "[]", 2 gives "^"; 0 or a non-string number gives "'" alone.
    const char* suffixWord;
    const char* name;
  };
  const Case cases[] = {
      {"int", -10, nullptr, "int[10]"},
      {"int", -1, nullptr, "int[1]"},
      {"int", -305, nullptr, "int[305]"},
      {"int", INT32_MIN, nullptr, "int[2147483648]"},
      {"char", 1, nullptr, "char[]"},
      {"Node", 2, nullptr, "Node^"},
      {"", -3, nullptr, "[3]"},
      {"f", 0, nullptr, "f'"},
      {"f", 0, "int", "f'int"},
      {"f", 4, nullptr, "f'"},  // 4 is no string number
      {"f", 0, "f'int", "f'f'int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Base 0 gives the name without a base text, as "[3]".
    const int32_t base = *c.base == '\0' ? 0 : W(c.base);
    const int32_t suffix = c.suffixWord != nullptr ? W(c.suffixWord) : c.suffix;
    EXPECT_EQ(Made(base, suffix), c.name);
  }
}

TEST_F(DerivedNames, RepeatGivesTheSameNumber) {
  int32_t first = 0, second = 0;
  ASSERT_EQ(NewIdent(W("int"), -10, &first), 1);
  ASSERT_EQ(NewIdent(W("int"), -10, &second), 1);
  EXPECT_EQ(first, second);
  // The second call finds the interned "int[10]" rather than adding another string.
  EXPECT_EQ(first, W("int[10]"));
}

TEST_F(DerivedNames, NumIdentDigits) {
  for (int32_t n : {0, 9, 10, 305, 2147483647}) {
    // initbl, NumIdent and EndString run anew for each number, and the closed string must read as
    // its decimal digits.
    ASSERT_EQ(initbl(), 1);
    EXPECT_EQ(NumIdent(n), 1);
    int32_t s = 0;
    EndString(0, WordKind, &s);
    EXPECT_EQ(std::string(StringText(s)), std::to_string(n));
  }
}

TEST_F(DerivedNames, FullStringTablesFail) {
  const int32_t saved = EndStrs;
  EndStrs = StringNumberLimit;
  int32_t id = -1;
  // With EndStrs at the limit, NewIdent returns 0 and leaves id untouched.
  EXPECT_EQ(NewIdent(30, -10, &id), 0);
  EndStrs = saved;
  EXPECT_EQ(id, -1);
}

// The expected trace holds only while "int" and "int[12]" get the string numbers written in it.
TEST_F(DerivedNames, TraceLines) {
  int32_t id = 0;
  const int32_t base = W("int");
  // The digits of 12 by the recursion; EndString's own trace "`93" before the exit line.
  EXPECT_EQ(Traced(1, [&] { NewIdent(base, -12, &id); }),
            "+NewIdent 90 -12\n"
            "'+NumIdent 12\n"
            "|+NumIdent 1\n"
            "-NumIdent true\n"
            "+NumIdent 2\n"
            "-NumIdent true\n"
            "-NumIdent true\n"
            "`93-NewIdent 93 true\n");
}

}  // namespace
