// Keywords: the word table, the keyword test and the terminal test.
#include <gtest/gtest.h>

#include <string>

#include "runtime/rulestack.h"
#include "runtime/strings.h"
#include "tests/scanner/scan_run.h"

namespace {

struct KeywordRow {
  const char* text;
  int32_t code;
};
const KeywordRow kKeywords[] = {
    {"final", 987},     {"static", 990},  {"synchronized", 993}, {"import", 1008}, {"class", 1077},
    {"new", 1251},      {"if", 1824},     {"else", 1854},        {"while", 1863},  {"do", 1878},
    {"switch", 1884},   {"break", 1902},  {"continue", 1914},    {"return", 1926}, {"case", 1971},
    {"default", 1989},  {"void", 2349},   {"true", 2433},        {"false", 2436},  {"null", 2454},
};

TEST(WordTable, LayoutAfterStartUp) {
  scantest::ScannerRun run("");
  ASSERT_TRUE(run.Started());
  int32_t expected[WordTableSize] = {};
  expected[0] = 9;    // header position
  expected[2] = 9;    // words may be keywords
  expected[7] = 30;   // lowest keyword string number
  expected[8] = 87;   // highest
  expected[9] = -20;  // bias
  for (int i = 0; i < 20; ++i) expected[10 + 3 * i] = kKeywords[i].code;
  for (int e = 0; e < WordTableSize; ++e) EXPECT_EQ(WordTable[e], expected[e]) << "entry " << e;
}

// Each keyword in the source is a word whose string number maps to its code.
TEST(Keywords, EveryKeywordIsAWordWithItsCode) {
  std::string source;
  for (const KeywordRow& k : kKeywords) source += std::string(k.text) + " ";
  scantest::ScannerRun run(source);
  ASSERT_TRUE(run.Started());
  int32_t number = 30;
  for (const KeywordRow& k : kKeywords) {
    EXPECT_EQ(CurTok, TokWord) << k.text;
    EXPECT_EQ(IdStr, number) << k.text;
    EXPECT_EQ(CurStr, number) << k.text;
    EXPECT_EQ(KeywordCode(), k.code) << k.text;
    const int32_t taken = TokensTaken;
    ASSERT_EQ(MatchToken(k.code), 1) << k.text;
    EXPECT_EQ(TokensTaken, taken + 1);
    number += 3;
  }
  EXPECT_EQ(CurTok, TokEnd);
}

struct NotKeywordCase {
  const char* source;
  int32_t tokenClass;
};
const NotKeywordCase kNotKeywords[] = {
    {"While", TokWord}, {"WHILE", TokWord}, {"whilex", TokWord}, {"x", TokWord},
    {"\"while\"", TokStr}, {"12", TokDec}, {"0x1", TokHex}, {"'w'", TokChr}, {"(", 744}, {"", TokEnd},
};

TEST(Keywords, OtherTokensAreNoKeywords) {
  for (const NotKeywordCase& c : kNotKeywords) {
    scantest::ScannerRun run(c.source);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(CurTok, c.tokenClass) << c.source;
    EXPECT_EQ(KeywordCode(), 0) << c.source;
    if (c.tokenClass == TokWord) {
      EXPECT_GE(IdStr, 90) << c.source;
    }
    for (const KeywordRow& k : kKeywords) EXPECT_EQ(MatchToken(k.code), 0) << c.source << " " << k.text;
  }
}

// The terminal test takes an operator by its code and leaves everything as it
// was when the token is not the terminal.
TEST(MatchToken, OperatorsMatchByCodeAndMismatchesChangeNothing) {
  scantest::ScannerRun run("( x");
  ASSERT_TRUE(run.Started());
  const int32_t taken = TokensTaken, logged = LogCount, look = LookCh;
  for (int32_t code : {1077, 1260, 2, 0x7fffffff, -1}) {
    EXPECT_EQ(MatchToken(code), 0) << code;
    EXPECT_EQ(CurTok, 744);
    EXPECT_EQ(TokensTaken, taken);
    EXPECT_EQ(LogCount, logged);
    EXPECT_EQ(LookCh, look);
  }
  EXPECT_EQ(MatchToken(744), 1);
  EXPECT_EQ(TokensTaken, taken + 1);
  EXPECT_EQ(CurTok, TokWord);
}

TEST(MatchToken, EndOfInputMatchesNothing) {
  scantest::ScannerRun run("");
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(CurTok, TokEnd);
  for (int32_t code : {657, 660, 666, 741, 744, 747, 750, 780, 840, 1023, 1062, 1089, 1155, 1164, 1260,
                       1308, 1986, 2007, 2031, 2070, 2073, 2076, 2079, 2082, 2085, 2094, 2127, 2181,
                       2184, 2187, 2223, 2226, 2259, 2, 3, 4, 5, 6}) {
    EXPECT_EQ(MatchToken(code), 0) << code;
  }
  for (const KeywordRow& k : kKeywords) EXPECT_EQ(MatchToken(k.code), 0) << k.text;
}

// A rule may intern a name of its own between reading a word and testing it:
// the test still looks at the word itself.
TEST(Keywords, InterningBeforeTheTestDoesNotChangeTheAnswer) {
  struct Case {
    const char* source;
    const char* interned;  // by a rule, after the word was read
    int32_t code;
  };
  const Case kCases[] = {
      {"while", "foo", 1863},  // a keyword stays one
      {"foo", "while", 0},     // an identifier stays one
      {"class", "class[]", 1077},
  };
  for (const Case& c : kCases) {
    scantest::ScannerRun run(c.source);
    ASSERT_TRUE(run.Started());
    InternText(c.interned, WordKind);
    EXPECT_EQ(KeywordCode(), c.code) << c.source << " then " << c.interned;
    int32_t id = -5;
    EXPECT_EQ(MatchID(&id), c.code == 0 ? 1 : 0) << c.source;
    if (c.code != 0) {
      EXPECT_EQ(MatchToken(c.code), 1) << c.source;
    }
  }
}

}  // namespace
