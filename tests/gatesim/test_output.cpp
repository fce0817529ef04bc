/*
 * Tests the front end's output and text helpers by calling them directly and reading the shared
 * globals they change, such as OutLength, ErrorCount and OverflowCount. Text is buffered until a
 * flush or until the buffer grows past its chunk size. It then reaches both the window and the
 * log. Errors are counted, and the hundredth one ends the program once its message is complete.
 * The rest checks the number readers (ReadValue, ReadDecimal, ParseDecimal), integer formatting,
 * word splitting, bounded appending and the progress counter.
 */
#include <climits>
#include <string>

#include "front_fixture.h"

using OutputTest = FrontTest;

TEST_F(OutputTest, WindowLinesEndWithLfAndLogLinesWithCr) {
  OutLine("a");
  OutLine("b");
  FlushOut();
  // Each line starts with its line end instead of ending with one. The window uses "\n" and the
  // log uses "\r" in the same places.
  EXPECT_EQ(Window(), "\na\nb");
  EXPECT_EQ(Log(), "\ra\rb");
  EXPECT_EQ(OutLength, 0);
}

TEST_F(OutputTest, LongTextIsFlushedThroughInChunks) {
  OutText(std::string(100, 'a').c_str());
  OutText(std::string(12000, 'b').c_str());
  // The 100 buffered characters and two chunks of 5000 went out; 2000 wait.
  EXPECT_EQ(OutLength, 2000);
  // Only 100 + 10000 characters have reached the window file. Window() reports all 12100, so it
  // also takes in the 2000 still buffered.
  std::string shown = ReadAll(window_);
  EXPECT_EQ(shown, std::string(100, 'a') + std::string(10000, 'b'));
  EXPECT_EQ(Window().size(), 12100u);
}

TEST_F(OutputTest, WarningsAreNotCountedErrorsAre) {
  // A message that starts with a space is shown after "---" as a warning and is not counted. Other
  // messages are shown after "***" and counted.
  ReportError(" Excess inputs ignored: ");
  EXPECT_EQ(ErrorCount, 0);
  ReportError("Oops=3");
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Window(), "\n---  Excess inputs ignored: \n*** Oops=3");
}

TEST_F(OutputTest, HundredthErrorEndsTheProgram) {
  EXPECT_EXIT(
      {
        for (int i = 0; i < 200; i++) ReportError("e");
      },
      ::testing::ExitedWithCode(1), "");
  // From 98, one more error gives 99 and the run goes on, so the exit comes only at the hundredth
  // error.
  ErrorCount = 98;
  ReportError("e");
  EXPECT_EQ(ErrorCount, 99);
}

// The 100th error's message is completed by its writer before the program ends:
// at the next line start, or at the next flush.
TEST_F(OutputTest, HundredthErrorMessageIsWhole) {
  // Keeps what the window held before, so the checks below compare only what the exiting runs
  // added.
  const std::string before = ReadAll(window_);
  EXPECT_EXIT(
      {
        ErrorCount = 99;
        ReportError("Undefined gate name in ");
        OutText("gate: ");
        OutText("u150");
        OutLine("not shown");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // Status 1 and the missing "not shown" prove that the exit came at the next line start, before
  // std::exit(0) was reached.
  EXPECT_EQ(ReadAll(window_).substr(before.size()), "\n*** Undefined gate name in gate: u150");
  EXPECT_EXIT(
      {
        ErrorCount = 99;
        ReportError("Equate loop in ");
        OutText("x");
        FlushOut();
        OutText("not shown");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The second run's message is ended by FlushOut, so "not shown" never appears.
  EXPECT_EQ(ReadAll(window_).substr(before.size()),
            "\n*** Undefined gate name in gate: u150\n*** Equate loop in x");
}

TEST_F(OutputTest, ReportFillAtSevenEighths) {
  struct Case {
    int used, size;
    const char* shown;
  } cases[] = {
      {1750000, 2000000, "\n*** StringTable filled to 88% full."},
      {1749999, 2000000, ""},
      {2000000, 2000000, "\n*** StringTable filled to 101% full."},
  };
  // 1750000 of 2000000 is exactly seven eighths and is reported as 88%. One less prints nothing,
  // and a table used to its full size shows 101%.
  for (const Case& c : cases) {
    ClearOut();
    EXPECT_EQ(Shown([&] { ReportFill(c.used, c.size, "StringTable"); }), c.shown) << c.used;
  }
}

TEST_F(OutputTest, ReadValueRules) {
  struct Case {
    const char* text;
    int width;
    int value;
  } cases[] = {
      {"0101", 4, 5},
      {"0101", 0, 257},
      {"0x1F", 0, 31},
      {"0xff", 0, 255},
      {"101", 0, 101},
      {"12a", 0, -1},
      {"", 0, 0},
      {" 1 2", 0, 12},
      {"-5", 0, -5},
      {"11111111111111111111111111111111", 32, -1},
  };
  // A word not read whole leaves the value as it was.
  for (const Case& c : cases) {
    // A refused word leaves -1 in place, as "12a" shows. With width 0, a leading 0 means
    // hexadecimal: "0101" gives 257, while "101" stays decimal and spaces are skipped.
    int value = -1;
    ReadValue(c.text, c.width, UINT32_MAX, value);
    EXPECT_EQ(value, c.value) << c.text << "," << c.width;
  }
}

// Every path reads a number whole or says why not; nothing wraps modulo 2^32.
// A width of -1 stands for the decimal rule (ReadDecimal, limit 2147483647).
TEST_F(OutputTest, NumbersAreReadWholeOrRefused) {
  using R = NumberRead;
  constexpr int kDecimal = -1;
  struct Case {
    const char* text;
    int width;
    // The limit bounds the magnitude. With INT32_MAX, 2147483648 and 0x80000000 are TooLarge, yet
    // -2147483648 is Whole. With UINT32_MAX, 4294967295 is stored in the int as -1.
    uint32_t limit;
    R read;
    int value;  // when Whole
  } cases[] = {
      {"0xFFFFFFFF", 0, UINT32_MAX, R::Whole, -1},
      {"0x00000000FFFFFFFF", 0, UINT32_MAX, R::Whole, -1},
      {"0x100000000", 0, UINT32_MAX, R::TooLarge, 0},
      {"0x1FFFFFFFF", 0, UINT32_MAX, R::TooLarge, 0},
      {"0x80000000", 0, INT32_MAX, R::TooLarge, 0},
      {"0x7FFFFFFF", 0, INT32_MAX, R::Whole, INT32_MAX},
      {"4294967295", 0, UINT32_MAX, R::Whole, -1},
      {"4294967296", 0, UINT32_MAX, R::TooLarge, 0},
      {"4294967297", 0, INT32_MAX, R::TooLarge, 0},
      {"2147483648", 0, INT32_MAX, R::TooLarge, 0},
      {"99999999999999999999999", 0, UINT32_MAX, R::TooLarge, 0},
      {"-2147483648", 0, INT32_MAX, R::Whole, INT32_MIN},
      {"-2147483649", 0, UINT32_MAX, R::TooLarge, 0},
      {"-4294967295", 0, INT32_MAX, R::TooLarge, 0},
      // A bad digit is no number, wherever it stands.
      {"0x1G", 0, UINT32_MAX, R::NotNumber, 0},
      {"0x1FFFFFFFFFG", 0, UINT32_MAX, R::NotNumber, 0},
      {"1O", 0, UINT32_MAX, R::NotNumber, 0},
      {"-", 0, UINT32_MAX, R::NotNumber, 0},
      {"-0x5", 0, UINT32_MAX, R::NotNumber, 0},
      {"--5", 0, UINT32_MAX, R::NotNumber, 0},
      {"0102", 4, UINT32_MAX, R::Whole, 0x102},
      {"", kDecimal, INT32_MAX, R::Whole, 0},
      {"007", kDecimal, INT32_MAX, R::Whole, 7},
      {"2147483647", kDecimal, INT32_MAX, R::Whole, INT32_MAX},
      {"2147483648", kDecimal, INT32_MAX, R::TooLarge, 0},
      {"4294967297", kDecimal, INT32_MAX, R::TooLarge, 0},
      {"3O", kDecimal, INT32_MAX, R::NotNumber, 0},
      {"-1", kDecimal, INT32_MAX, R::NotNumber, 0},
  };
  for (const Case& c : cases) {
    // 12345 shows that a refused number leaves the value untouched.
    int value = 12345;
    R read = c.width == kDecimal ? ReadDecimal(c.text, value) : ReadValue(c.text, c.width, c.limit, value);
    EXPECT_EQ(read, c.read) << c.text;
    EXPECT_EQ(value, c.read == R::Whole ? c.value : 12345) << c.text;
    if (c.width == kDecimal) {
      // ParseDecimal returns -1 on any refusal, so it matches ReadDecimal only on whole reads.
      EXPECT_EQ(ParseDecimal(c.text), c.read == R::Whole ? c.value : -1) << c.text;
    }
  }
}

TEST_F(OutputTest, IntTextAndFormatDecimal) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-100, "-100"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  // INT_MIN has no positive counterpart in int, yet it is still written in full.
  for (const Case& c : cases) EXPECT_STREQ(IntText(c.n), c.text);
  char buf[16];
  // FormatDecimal returns the end of the digits it wrote, so the text is taken up to that point
  // without relying on a terminator.
  char* end = FormatDecimal(buf, 1234);
  EXPECT_EQ(std::string(buf, end), "1234");
}

TEST_F(OutputTest, GetWordAndCountWords) {
  struct Case {
    const char* text;
    int n;
    const char* word;
    int count;
  } cases[] = {
      {"  a\tbb c", 2, "bb", 3},
      {"a b c", 4, "", 3},
      {"a,b", 1, "a,b", 1},
      {"x\x80y", 2, "y", 2},
      {"", 1, "", 0},
      {"~!\x7f", 1, "~!\x7f", 1},
  };
  for (const Case& c : cases) {
    // Words are split at spaces, tabs and byte 0x80, but not at commas. Asking for a word past the
    // last one gives "".
    EXPECT_STREQ(GetWord(c.n, c.text), c.word) << c.text;
    EXPECT_EQ(CountWords(c.text), c.count) << c.text;
  }
  EXPECT_EQ(OverflowCount, 0);
}

TEST_F(OutputTest, OverlongWordIsCutAndCounted) {
  std::string text = "a " + std::string(150, 'w') + " b";
  // The 150-character word is cut to 99 characters and counted once, and the word after it is
  // still found.
  EXPECT_EQ(std::string(GetWord(2, text.c_str())), std::string(99, 'w'));
  EXPECT_EQ(OverflowCount, 1);
  EXPECT_STREQ(GetWord(3, text.c_str()), "b");
}

TEST_F(OutputTest, AppendTextIsBounded) {
  char buf[8] = "abc";
  // The size 8 includes the terminator, so 3 + 4 characters fit. Adding "h" is refused, the buffer
  // is left unchanged and one overflow is counted.
  EXPECT_TRUE(AppendText(8, buf, "defg"));
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_FALSE(AppendText(8, buf, "h"));
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_EQ(OverflowCount, 1);
}

TEST_F(OutputTest, ProgressReportsGrowTenfold) {
  // Each report comes one step after the last. The step starts at 1000 and becomes ten times
  // larger after ten reports, so 10000 is followed by 20000. Calling with -1 prints the total
  // count of 25000.
  CountProgress(1000, "");
  for (int i = 0; i < 25000; i++) CountProgress(0, " lines");
  CountProgress(-1, " total");
  std::string expected;
  for (int n : {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000}) {
    expected += "\n" + std::to_string(n) + " lines";
  }
  expected += "\n25000 total";
  EXPECT_EQ(Window(), expected);
}
