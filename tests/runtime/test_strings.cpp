// The string pool: numbering per text and kind, lengths, writing, and full tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/strings.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using StringPoolTest = LibRun;

// Builds a text from the given character codes as the scanner does.
int32_t InternCodes(const std::vector<int32_t>& codes, int32_t kind) {
  // s starts at a value that is no string number, so a returned -7 would show that EndString never
  // wrote through &s.
  int32_t s = -7;
  // A text is built in three steps that must come in this order: initbl starts it, AddChar appends
  // each code, and EndString finishes it and numbers it under kind.
  initbl();
  for (int32_t c : codes) AddChar(c);
  EXPECT_EQ(EndString(0, kind, &s), 1);
  return s;
}

// Interns distinct texts until EndChars reaches target exactly.
void FillPoolTo(int32_t target) {
  // Each text takes its characters plus one terminator cell, so the loop stops only when EndChars
  // lands exactly on target.
  for (int i = 0; EndChars < target; i++) {
    int32_t room = target - EndChars;
    // With more than 400 cells left a text takes 301 cells, which leaves at least 100. Otherwise
    // room - 1 characters plus the terminator fill the rest exactly. For example, at EndChars
    // 32401 with target 32701, room is 300 and len is 299.
    int32_t len = room > 400 ? 300 : room - 1;
    // The counter keeps every filler distinct, so each call adds a new string instead of finding
    // an earlier one.
    std::string text = "fill" + std::to_string(i) + "_";
    text.resize(static_cast<size_t>(len), 'p');
    InternText(text.c_str(), WordKind);
  }
  ASSERT_EQ(EndChars, target);
}

// New strings are numbered from 30 in steps of 3, one number per pair of text and kind. "alpha"
// under kind 2 and "Alpha" under kind 1 are both new, while repeats return the first number.
TEST_F(StringPoolTest, NumbersFollowFirstInterningPerTextAndKind) {
  struct Case {
    const char* text;
    int32_t kind;
    int32_t number;
  } cases[] = {
      {"alpha", 1, 30}, {"beta", 1, 33}, {"alpha", 1, 30}, {"alpha", 2, 36},
      {"beta", 2, 39},  {"alpha", 2, 36}, {"Alpha", 1, 42}, {"beta", 1, 33},
  };
  for (const Case& c : cases) {
    int32_t strs = EndStrs;
    int32_t chars = EndChars;
    // A number below EndStrs was handed out by an earlier case, so finding it again must not grow
    // the directory or the character pool.
    bool known = c.number < strs;
    EXPECT_EQ(InternText(c.text, c.kind), c.number) << c.text << " kind " << c.kind;
    EXPECT_EQ(CurStr, c.number);
    if (known) {
      EXPECT_EQ(EndStrs, strs) << c.text;
      EXPECT_EQ(EndChars, chars) << c.text;
    }
  }
  // The first word of a string's entry holds where its text starts in the pool, and the first text
  // interned starts at cell 1.
  EXPECT_EQ(StringDirectory[30], 1);
  EXPECT_STREQ(StringText(36), "alpha");
}

TEST_F(StringPoolTest, EmptyTextIsAStringOfItsOwn) {
  InternText("x", WordKind);
  // The empty text interned after "x" gets the next number, 33, and keeps it; under another kind
  // it is a different string.
  int32_t empty = InternCodes({}, WordKind);
  EXPECT_EQ(empty, 33);
  EXPECT_EQ(InternCodes({}, WordKind), 33);
  EXPECT_NE(InternCodes({}, LiteralKind), 33);
  int32_t n = -1;
  EXPECT_EQ(length(empty, &n), 1);
  EXPECT_EQ(n, 0);
}

TEST_F(StringPoolTest, LineEndsAndEndOfInputAreLeftOut) {
  initbl();
  // AddChar returns 1 for a kept character and 0 for CR, LF and -1, which it drops, so the text is
  // "ab".
  EXPECT_EQ(AddChar('a'), 1);
  EXPECT_EQ(AddChar(13), 0);
  EXPECT_EQ(AddChar(10), 0);
  EXPECT_EQ(AddChar(-1), 0);
  EXPECT_EQ(AddChar('b'), 1);
  int32_t s = 0;
  EndString(0, WordKind, &s);
  EXPECT_EQ(s, InternText("ab", WordKind));
  EXPECT_STREQ(StringText(s), "ab");
}

TEST_F(StringPoolTest, HighBytesAreStoredAsBytesAndReadAsSignedCharacters) {
  // -56 and 200 are the same byte, and -1 & 0xFF is 255. Since only the low byte is stored, both
  // code lists give one string. StringChar reads bytes back as signed, so 200 reads -56 and 255
  // reads -1.
  int32_t negative = InternCodes({'q', -56, 255}, WordKind);
  int32_t positive = InternCodes({'q', 200, -1 & 0xFF}, WordKind);
  EXPECT_EQ(negative, positive);
  EXPECT_EQ(StringChar(negative, 0), 'q');
  EXPECT_EQ(StringChar(negative, 1), -56);
  EXPECT_EQ(StringChar(negative, 2), -1);
  // Reading past the end, reading at a negative index, or reading a number inside an entry (31)
  // all give 0.
  EXPECT_EQ(StringChar(negative, 3), 0);
  EXPECT_EQ(StringChar(negative, -1), 0);
  EXPECT_EQ(StringChar(31, 0), 0);
}

TEST_F(StringPoolTest, TextsSharingTheirLastTenCharactersShareAChainButNotANumber) {
  int32_t a = InternText("a0123456789", WordKind);
  int32_t b = InternText("b0123456789", WordKind);
  int32_t c = InternText("0123456789", WordKind);
  // The word after a string's pool start links it to the next string in its chain.
  EXPECT_EQ(StringDirectory[b + 1], a);  // b was put in front of a in one chain
  EXPECT_NE(a, b);
  EXPECT_NE(c, a);
  EXPECT_EQ(InternText("a0123456789", WordKind), a);
  EXPECT_EQ(InternText("b0123456789", WordKind), b);
  EXPECT_EQ(InternText("0123456789", WordKind), c);
}

TEST_F(StringPoolTest, LengthOfNumbersThatNameNoString) {
  int32_t s = InternText("hello", WordKind);
  struct Case {
    int32_t number;
    int32_t length;
  } cases[] = {{0, 0}, {29, 0}, {31, 0}, {s, 5}, {s + 3, 0}, {EndStrs, 0}, {-3, 0}, {12288, 0}};
  for (const Case& c : cases) {
    int32_t n = -1;
    EXPECT_EQ(length(c.number, &n), 1);
    EXPECT_EQ(n, c.length) << c.number;
  }
}

TEST_F(StringPoolTest, TraceLinesOfFinishingAndLength) {
  std::string text = Traced(1, [] {
    InternText("hello", WordKind);
    InternText("hello", WordKind);
    int32_t n = 0;
    length(30, &n);
    length(31, &n);
  });
  // At trace level 1, every interning writes a backquote and the number, whether the text is new
  // or found, and length writes its number and result.
  EXPECT_EQ(text, "`30`30*length: 30 5 *length: 31 0 ");
}

TEST_F(StringPoolTest, WritesToTheTraceInBackquotesUnlessAWord) {
  const char* texts[] = {"abc_XYZ_09", "a b", "x.y", "", "\xC8z"};
  std::vector<int32_t> numbers;
  for (const char* t : texts) numbers.push_back(InternText(t, WordKind));
  std::string text = Traced(0, [&] {
    for (int32_t s : numbers) {
      WriteString(s, 1);
      TracePrint("|");
    }
    WriteString(31, 1);
    WriteString(EndStrs, 1);
  });
  // A text of letters, digits and underscores is written bare, and any other text goes in
  // backquotes. The empty text, 31 and EndStrs write nothing at all.
  EXPECT_EQ(text, "abc_XYZ_09|`a b`|`x.y`||`\xC8z`|");
}

TEST_F(StringPoolTest, WritesToTheOutputWithoutBackquotes) {
  int32_t s = InternText("a b", WordKind);
  int32_t t = InternText("word", WordKind);
  WriteString(s, 0);
  WriteString(31, 0);
  WriteString(t, 0);
  // The output file is read only after Finish, with no backquotes around "a b".
  run_.Finish();
  EXPECT_EQ(run_.Read("t.ftx"), "a bword");
}

TEST_F(StringPoolTest, FullDirectoryStillFindsKnownTextsAndStopsOnNewOnes) {
  // 4086 strings of three words each, starting from 30, fill the directory to exactly 12288.
  for (int i = 0; i < 4086; i++) {
    std::string text = "s" + std::to_string(i);
    ASSERT_EQ(InternText(text.c_str(), WordKind), 30 + 3 * i);
  }
  EXPECT_EQ(EndStrs, 12288);
  // initbl returns 0 once the directory is full. Known texts are still found, but a new pair of
  // text and kind is fatal and leaves EndStrs unchanged.
  EXPECT_EQ(initbl(), 0);
  EXPECT_EQ(InternText("s17", WordKind), 30 + 3 * 17);
  EXPECT_EQ(InternText("s4085", WordKind), 12285);
  EXPECT_EQ(FatalOf([] { InternText("s17", LiteralKind); }), "***String Oflo***");
  EXPECT_EQ(EndStrs, 12288);
}

TEST_F(StringPoolTest, FullPoolRefusesCharactersButStillFindsKnownTexts) {
  int32_t known = InternText("known", WordKind);
  FillPoolTo(32701);  // the last text ends in cell 32699, its terminator in 32700
  EXPECT_EQ(initbl(), 0);
  // With the pool at 32701 cells, AddChar refuses further characters.
  EXPECT_EQ(AddChar('a'), 0);
  EXPECT_EQ(InternText("known", WordKind), known);
  EXPECT_EQ(EndChars, 32701);
  EXPECT_EQ(FatalOf([] { InternText("unknown", WordKind); }), "***String Oflo***");
}

TEST_F(StringPoolTest, TextCutByTheEndOfThePoolIsNotTakenForItsPrefix) {
  int32_t prefix = InternText("abcdefghij", WordKind);
  FillPoolTo(32690);  // room for ten more characters
  EXPECT_EQ(InternText("abcdefghij", WordKind), prefix);
  // Only ten characters fit, so "abcdefghijKLM" would be cut to the ten characters of the known
  // prefix. It must stop the run rather than return that prefix's number.
  EXPECT_EQ(FatalOf([] { InternText("abcdefghijKLM", WordKind); }), "***String Oflo***");
}

TEST_F(StringPoolTest, TextThatFitsExactlyIsStoredAtTheEndOfThePool) {
  FillPoolTo(32690);
  // Ten characters plus the terminator take exactly the 11 cells left.
  int32_t s = InternText("0123456789", LiteralKind);
  EXPECT_EQ(EndChars, 32701);
  EXPECT_EQ(StringDirectory[s], 32690);
  EXPECT_STREQ(StringText(s), "0123456789");
  EXPECT_EQ(InternText("0123456789", LiteralKind), s);
}

TEST_F(StringPoolTest, ASecondRunInOneProcessStartsWithEmptyChains) {
  // Texts of one chain: "h", "\x01f", "\x02d" and "\x03b" all hash to 104.
  auto fillers = [](int n) {
    char text[8];
    for (int i = 0; i < n; i++) {
      std::snprintf(text, sizeof text, "z%02d", i);
      InternText(text, WordKind);
    }
  };
  fillers(20);
  // The 20 fillers take 30 through 87, so "h" gets 90.
  EXPECT_EQ(InternText("h", WordKind), 90);
  run_.Finish();

  testsupport::ScratchRun second;
  ASSERT_TRUE(second.Start("u.yrn", "\r"));
  // A new run starts the directory over at 30.
  EXPECT_EQ(EndStrs, 30);
  EXPECT_EQ(InternText("\x01f", WordKind), 30);
  fillers(19);
  // "\x02d" now holds 90, the number "h" had in the first run and in the same chain, yet "h" must
  // still come out as a new string.
  EXPECT_EQ(InternText("\x02d", WordKind), 90);
  EXPECT_EQ(InternText("h", WordKind), 93);  // not the number it had in the first run
  EXPECT_EQ(InternText("\x03b", WordKind), 96);
  second.Finish();
}

TEST_F(StringPoolTest, StatisticsCountDirectoryWordsAndPoolCells) {
  char text[8];
  for (int i = 0; i < 700; i++) {
    std::snprintf(text, sizeof text, "w%04d", i);
    InternText(text, WordKind);
  }
  // 700 texts take 30 + 3 * 700 = 2130 directory words and 1 + 700 * 6 = 4201 cells of five
  // characters and a terminator. The figures shown match each count divided by 1024 and rounded
  // down.
  EXPECT_EQ(EndStrs, 2130);
  EXPECT_EQ(EndChars, 4201);
  EXPECT_NE(Statistics().find("Strs==2/12K, Chrs==4/31K"), std::string::npos);
}

}  // namespace
