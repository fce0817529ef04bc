// The token grammar, seen from outside: source texts and the tokens they give.
#include <gtest/gtest.h>

#include <string>

#include "tests/scanner/scan_run.h"

namespace {

using scantest::TokenStream;

struct TokenCase {
  const char* what;
  std::string source;
  const char* tokens;  // code[:value]@line, as scantest::CurrentToken writes them
};

// Sources are read from line 1, as the start rule reads them; "\r" ends a line.
const TokenCase kCases[] = {
    // words, numbers and separators
    {"declaration", "int x=5;", "2:int@1 2:x@1 1089@1 4:5@1 1062@1 -1@1"},
    {"no separator needed", "12abc r2d2 a+b", "4:12@1 2:abc@1 2:r2d2@1 2:a@1 2223@1 2:b@1 -1@1"},
    {"case is kept", "While WHILE", "2:While@1 2:WHILE@1 -1@1"},
    {"other blanks", "a\tb\vc\fd\be", "2:a@1 2:b@1 2:c@1 2:d@1 2:e@1 -1@1"},
    {"word then string", "abc\"d\"", "2:abc@1 6:\"d\"@1 -1@1"},
    {"leading zeros", "007 0 0;", "4:7@1 4:0@1 4:0@1 1062@1 -1@1"},
    {"digits then word", "123abc 0abc", "4:123@1 2:abc@1 4:0@1 2:abc@1 -1@1"},
    {"decimal wraps", "2147483648 4294967296 4294967295 4294967297",
     "4:-2147483648@1 4:0@1 4:-1@1 4:1@1 -1@1"},
    {"hexadecimal", "0x1F 0X1f 0xabcdef 0xB", "3:31@1 3:31@1 3:11259375@1 3:11@1 -1@1"},
    {"hexadecimal wraps", "0xFFFFFFFF 0x100000000 0x80000000",
     "3:-1@1 3:0@1 3:-2147483648@1 -1@1"},
    {"hexadecimal ends at a non-digit", "0xAg 0x0x1", "3:10@1 2:g@1 3:0@1 2:x1@1 -1@1"},
    // character literals
    {"characters", "'a' ' ' '\"' '\\\"' '#'", "5:97@1 5:32@1 5:34@1 5:34@1 5:35@1 -1@1"},
    {"character escapes", "'\\\"' '\\\\' '\\'' '\\r' '\\n' '\\t' '\\b'",
     "5:34@1 5:92@1 5:39@1 5:13@1 5:10@1 5:9@1 5:8@1 -1@1"},
    // string literals
    {"strings", "\"\" \"it's\" \"a b\"", "6:\"\"@1 6:\"it's\"@1 6:\"a b\"@1 -1@1"},
    {"string escapes", "\"\\\"\\\\\\'\\r\\n\\t\\b\"", "6:\"\"\\92'\\141\\138\\137\\136\"@1 -1@1"},
    {"escape inside text", "\"a\\nb\" \"a\\tb\"", "6:\"a\\138b\"@1 6:\"a\\137b\"@1 -1@1"},
    {"a typed tab is kept", "\"a\tb\"", "6:\"a\\9b\"@1 -1@1"},
    {"same text, same number", "\"x\" \"x\" x x", "6:\"x\"@1 6:\"x\"@1 2:x@1 2:x@1 -1@1"},
    // operators
    {"every operator",
     "~ / % - + > < & ^ | = ! : , ) ( ] [ } { ; * . ? >> >= << <= && || == != >>>",
     "660@1 657@1 2259@1 2226@1 2223@1 2082@1 2076@1 741@1 2127@1 2094@1 1089@1 780@1 "
     "1986@1 1308@1 1260@1 744@1 750@1 747@1 1164@1 1155@1 1062@1 666@1 1023@1 840@1 "
     "2187@1 2079@1 2181@1 2085@1 2031@1 2007@1 2070@1 2073@1 2184@1 -1@1"},
    {"longest operator", "a>>>=b", "2:a@1 2184@1 1089@1 2:b@1 -1@1"},
    {"runs of operators", "a&&&b c====d", "2:a@1 2031@1 741@1 2:b@1 2:c@1 2070@1 2070@1 2:d@1 -1@1"},
    {"no other operators", ">>= !== => <<<", "2187@1 1089@1 2073@1 1089@1 1089@1 2082@1 2181@1 2076@1 -1@1"},
    // comments
    {"block comment", "a /* b */ c", "2:a@1 2:c@1 -1@1"},
    {"block comment over lines", "a /* b\rc */ d", "2:a@1 2:d@2 -1@2"},
    {"slash star slash", "/*/ a */ b", "2:b@1 -1@1"},
    {"comment ends at the first close", "/* */ */ x", "666@1 657@1 2:x@1 -1@1"},
    {"empty comment", "x/**/y /***/z", "2:x@1 2:y@1 2:z@1 -1@1"},
    {"line comment", "// x /* y\rz", "2:z@2 -1@2"},
    // characters that only literals and comments hold
    {"inside literals", "'#' '$' '@' '_' '`' '\\\\' \"_$@#`\\\\\"",
     "5:35@1 5:36@1 5:64@1 5:95@1 5:96@1 5:92@1 6:\"_$@#`\\92\"@1 -1@1"},
    {"inside comments", "// _$@#`\\\r/* _$@#`\\ */x", "2:x@2 -1@2"},
    // bytes that only comments hold
    {"control characters inside comments", "// \x01 \xC8\r/* \x7F\xFE */z", "2:z@2 -1@2"},
    {"NUL and 0xFF inside comments", std::string("// \0\xFF\r/* \xFF *\0/z", 15), "2:z@2 -1@2"},
    {"Ctrl-D inside a word", "a\x04\x04" "b", "2:ab@1 -1@1"},
    // line numbers
    {"empty source", "", "-1@1"},
    {"no line end", "a", "2:a@1 -1@1"},
    {"last line end counted", "a\r", "2:a@1 -1@2"},
    {"tokens before a line end", "x=1;\ry", "2:x@1 1089@1 4:1@1 1062@1 2:y@2 -1@2"},
    {"three line ends", "a\r\r\rb", "2:a@1 2:b@4 -1@4"},
    {"line end before a tab", "a\r\tb\rc", "2:a@1 2:b@2 2:c@3 -1@3"},
    {"CR LF line ends", "a\r\nb\r\n", "2:a@1 2:b@2 -1@3"},
    {"LF line ends", "a\nb\n", "2:a@1 2:b@2 -1@3"},
    {"LF after a line comment", "// x\ny", "2:y@2 -1@2"},
    {"end inside a token", "abc", "2:abc@1 -1@1"},
    {"end inside a number", "12", "4:12@1 -1@1"},
    {"end inside an operator", ">>", "2187@1 -1@1"},
    {"end after a literal", "'a'", "5:97@1 -1@1"},
    {"end after a slash", "a /", "2:a@1 657@1 -1@1"},
    {"end in a line comment", "a //", "2:a@1 -1@1"},
    {"end after a closed comment", "a /**/", "2:a@1 -1@1"},
    // tokens that end at a line end: the next line keeps its number
    {"line ends after finished tokens",
     "0x1F\r'\\n'\n\"s\\t\"\r\n>>>\r/\r!\r/* x\r */\r// x\rz",
     "3:31@1 5:10@2 6:\"s\\137\"@3 2184@4 657@5 780@6 2:z@10 -1@10"},
};

class TokenStreamTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenStreamTest, GivesTheTokens) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(TokenStream(c.source), c.tokens) << c.what << ": " << scantest::Shown(c.source);
}

INSTANTIATE_TEST_SUITE_P(Sources, TokenStreamTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TokenCase>& info) {
                           return scantest::CaseName(info.param.what);
                         });

// A source whose first token is the word a, and the message that ends its reading.
struct RefusedCase {
  std::string source;
  std::string message;
};

// The reading gives the word a, then ends the compile with the message: the token it cuts
// is not delivered.
void ExpectRefusedAfterA(const RefusedCase& c) {
  scantest::ScannerRun run(c.source);
  ASSERT_TRUE(run.Started()) << scantest::Shown(c.source);
  std::string tokens;
  {
    testsupport::ConsoleCapture console;
    tokens = run.Tokens();
    run.Trace();  // ends the run
  }
  EXPECT_EQ(tokens, "2:a@1") << scantest::Shown(c.source);
  const std::string ftx = run.Scratch().Read("t.ftx");
  EXPECT_EQ(ftx, "\r\n" + c.message + "\r\nNested error") << scantest::Shown(c.source);
}

// Outside literals and comments, a character that no token holds ends the compile with a
// message that names it and its line.
TEST(StrayCharacters, EndTheCompileWithTheirLine) {
  const RefusedCase kCases[] = {
      {"a my_var", "Invalid character '_' near line #1"},
      {"a 12_3", "Invalid character '_' near line #1"},
      {"a +@ -", "Invalid character '@' near line #1"},
      {"a /#", "Invalid character '#' near line #1"},
      {"a\r$z", "Invalid character '$' near line #2"},
      {"a\r_b\rc", "Invalid character '_' near line #2"},
      {"a\r\r`", "Invalid character '`' near line #3"},
      {"a \\n", "Invalid character '\\' near line #1"},
      {"a 'x'#", "Invalid character '#' near line #1"},
      {"a \"s\"@", "Invalid character '@' near line #1"},
      {"a 0xg h", "Invalid character 'g' near line #1"},
      {"a\r0Xz", "Invalid character 'z' near line #2"},
      {"a 0x_", "Invalid character '_' near line #1"},
      // bytes that only comments hold: control characters, DEL and bytes from 0x80 up, by code
      {"a x\x01y", "Invalid character 1 near line #1"},
      {"a ab\xC8" "cd", "Invalid character 200 near line #1"},
      {"a\r\x7F", "Invalid character 127 near line #2"},
      {std::string("a 6\0" "5", 5), "Invalid character 0 near line #1"},
      {"a 6\xFF" "5", "Invalid character 255 near line #1"},
      {"a \"x\xFFy\"", "Invalid character 255 near line #1"},
      {std::string("a\r\r\0", 5), "Invalid character 0 near line #3"},
      {"a\r\xFF", "Invalid character 255 near line #2"},
      {"a 0x\x1A", "Invalid character 26 near line #1"},
      {"a '\x80'", "Invalid character 128 near line #1"},
  };
  for (const RefusedCase& c : kCases) ExpectRefusedAfterA(c);
}

// A token cut short ends the compile on its own line: a character that cannot continue it is
// named, a line end (CR, LF or CR LF) or the end of input gives the token's kind. A comment
// names the line of its "/*".
TEST(UnfinishedTokens, EndTheCompileOnTheirLine) {
  const RefusedCase kCases[] = {
      // character literals
      {"a '' x", "Invalid character ''' near line #1"},
      {"a 'ab'", "Invalid character 'b' near line #1"},
      {"a 'a-2;", "Invalid character '-' near line #1"},
      {"a 'a b'", "Invalid character ' ' near line #1"},
      {"a 'a\tb'", "Invalid character 9 near line #1"},
      {"a '\\x'", "Invalid character 'x' near line #1"},
      {"a '\\0'", "Invalid character '0' near line #1"},
      {"a '\\ '", "Invalid character ' ' near line #1"},
      {"a '\\nx'", "Invalid character 'x' near line #1"},
      {"a '\\'x'", "Invalid character 'x' near line #1"},
      {"a '", "Unfinished character literal near line #1"},
      {"a 'a", "Unfinished character literal near line #1"},
      {"a '\\", "Unfinished character literal near line #1"},
      {"a '\\n", "Unfinished character literal near line #1"},
      {"a '\rx'", "Unfinished character literal near line #1"},
      {"a\r'a\rb", "Unfinished character literal near line #2"},
      {"a\r\n'a\r\nb", "Unfinished character literal near line #2"},
      {"a\n\n'\\\nb", "Unfinished character literal near line #3"},
      {"a '\\t\r", "Unfinished character literal near line #1"},
      // string literals
      {"a \"", "Unfinished string literal near line #1"},
      {"a \"abc", "Unfinished string literal near line #1"},
      {"a \"abc\rx\"", "Unfinished string literal near line #1"},
      {"a\r\r\"abc\nx", "Unfinished string literal near line #3"},
      {"a\r\n\"\r\n\"", "Unfinished string literal near line #2"},
      {"a \"\\", "Unfinished string literal near line #1"},
      {"a \"s\\\r\"", "Unfinished string literal near line #1"},
      {"a \"s\\n", "Unfinished string literal near line #1"},
      {"a \"a\\qb\"", "Invalid character 'q' near line #1"},
      {"a \"\\ \"", "Invalid character ' ' near line #1"},
      {"a \"\\0\"", "Invalid character '0' near line #1"},
      // hexadecimal numbers
      {"a 0x-2", "Invalid character '-' near line #1"},
      {"a 0x\"41", "Invalid character '\"' near line #1"},
      {"a 0x'a'", "Invalid character ''' near line #1"},
      {"a 0x;", "Invalid character ';' near line #1"},
      {"a 0X y", "Invalid character ' ' near line #1"},
      {"a 0x", "Unfinished hexadecimal number near line #1"},
      {"a\r0x\r1", "Unfinished hexadecimal number near line #2"},
      {"a 0X\n1", "Unfinished hexadecimal number near line #1"},
      // block comments open at the end of input
      {"a /*", "Unfinished comment near line #1"},
      {"a /**", "Unfinished comment near line #1"},
      {"a /*/", "Unfinished comment near line #1"},
      {"a /* x\r", "Unfinished comment near line #1"},
      {"a /* *\r\n*", "Unfinished comment near line #1"},
      {"a\r\n/* b\r\n\r\n c", "Unfinished comment near line #2"},
      {"a /**/\n/* y */ /* z\n\n", "Unfinished comment near line #2"},
  };
  for (const RefusedCase& c : kCases) ExpectRefusedAfterA(c);
}

// The start-up reading, whose token is never used, passes over a stray character or an
// unfinished token; the start rule's reading refuses it.
TEST(StrayCharacters, OnlyTheParseReadingRefusesThem) {
  struct Case {
    const char* source;
    const char* startToken;  // the token of the start-up reading
    const char* message;
  };
  const Case kCases[] = {
      {"#x y", "2:x@0", "Invalid character '#' near line #1"},
      {"\"ab\ry", "2:y@0", "Unfinished string literal near line #1"},
      {"0x\r\ry", "2:y@1", "Unfinished hexadecimal number near line #1"},
      {"/* x\r", "-1@1", "Unfinished comment near line #1"},
  };
  for (const Case& c : kCases) {
    LineNo = 0;
    scantest::ScannerRun run(c.source, false);
    ASSERT_TRUE(run.Started()) << c.source;
    EXPECT_EQ(scantest::CurrentToken(), c.startToken) << c.source;
    testsupport::ConsoleCapture console;
    EXPECT_FALSE(run.Run([] { RestartScanner(); })) << c.source;
    run.Trace();
    EXPECT_EQ(run.Scratch().Read("t.ftx"), std::string("\r\n") + c.message + "\r\nNested error")
        << c.source;
  }
}

// A file with LF line ends reads exactly as its CR LF and CR twins: the same
// tokens on the same lines, and the same characters logged into the run signature.
TEST(LineEnds, LfCrLfAndCrTwinsAreScannedAlike) {
  const std::string lines[] = {"int x = 1; // one", "/* two", " */ y=0x1F;", "", "'a' \"s\""};
  std::string results[3];
  const char* ends[3] = {"\n", "\r\n", "\r"};
  for (int e = 0; e < 3; ++e) {
    std::string source;
    for (const std::string& line : lines) source += line + ends[e];
    RunHash = 0;  // the hash runs on from the process start; compare from here
    scantest::ScannerRun run(source);
    ASSERT_TRUE(run.Started());
    const std::string tokens = run.Tokens();
    results[e] = tokens + " hash " + std::to_string(RunHash) + " logged " + std::to_string(LogCount);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[1], results[2]);
  EXPECT_NE(results[0].find("2:y@3"), std::string::npos) << results[0];
}

}  // namespace
