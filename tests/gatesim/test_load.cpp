/*
 * Checks the loader against real files: ReadInputText turning bytes into line pieces joined by CR
 * LF and reporting long or dropped lines, OpenLogFor reopening only an existing log, RunBatches
 * calling a batch per input byte, and where the default description path comes from. SetUp makes a
 * fresh directory for each test, TearDown deletes it, and Write puts files there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gatesim/load.h"

namespace {

// A fresh directory of its own for each test.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TEST_TMPDIR");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "gsload.XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the directory, so pattern then holds its path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The text that the loader makes of bytes.
  std::string Load(const std::string& bytes, InputProblems& problems, int capacity = kTextBufferSize) {
    FILE* f = std::fopen(Write("in.txt", bytes).c_str(), "r");
    // The buffer is filled with NUL first, so the check below fails only if the loader writes a
    // non-NUL byte just past the length it returns.
    std::string text(static_cast<size_t>(capacity), '\0');
    int len = ReadInputText(f, text.data(), capacity, problems);
    std::fclose(f);
    EXPECT_EQ(text[static_cast<size_t>(len)], '\0');
    return text.substr(0, static_cast<size_t>(len));
  }
  std::filesystem::path dir_;
};

// A CR LF goes between lines, never after the last, and a piece keeps at most 998 characters
// before its line end: 998 x's, CR, y become the 998 x's with their CR, then CR LF, then y.
TEST_F(LoadTest, PiecesAreJoinedWithCrLf) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"a\nb\n", "a\n\r\nb\n"},
      {"a\nb", "a\n\r\nb"},
      {"", ""},
      {"\n", "\n"},
      // CR, LF and CR LF each end a line; a piece keeps its line end whole.
      {"a\rb\r", "a\r\r\nb\r"},
      {"a\r\nb\rc\n", "a\r\n\r\nb\r\r\nc\n"},
      {"a\n\rb", "a\n\r\n\r\r\nb"},
      {std::string(998, 'x') + "\r\n", std::string(998, 'x') + "\r\n"},
      {std::string(998, 'x') + "\ry", std::string(998, 'x') + "\r\r\ny"},
      // An overlong line keeps its first piece; the rest is not read as lines.
      {std::string(2000, 'x') + "\nb\n", std::string(998, 'x') + "\r\nb\n"},
  };
  for (const Case& c : cases) {
    InputProblems problems;
    EXPECT_EQ(Load(c.bytes, problems), c.text);
  }
}

TEST_F(LoadTest, LongLinesAndDroppedInputAreReported) {
  InputProblems problems;
  Load("ok\n" + std::string(2000, 'x') + "\n" + std::string(998, 'y') + "\n" + std::string(999, 'z') + "\nend\n",
       problems);
  EXPECT_EQ(problems.longLines, (std::vector<int>{2, 4}));
  EXPECT_EQ(problems.droppedFrom, 0);

  // Lines ended by CR alone are counted and limited the same way.
  InputProblems cr;
  Load("ok\r" + std::string(998, 'y') + "\r" + std::string(999, 'z') + "\r\n" + std::string(2000, 'w') + "\rend\r", cr);
  EXPECT_EQ(cr.longLines, (std::vector<int>{3, 4}));

  InputProblems full;
  std::string text = Load("aaaa\nbbbb\ncccc\n", full, 14);
  EXPECT_EQ(text, "aaaa\n\r\nbbbb\n");
  EXPECT_EQ(full.droppedFrom, 3);
  EXPECT_TRUE(full.longLines.empty());

  InputProblems fullCr;
  EXPECT_EQ(Load("aaaa\rbbbb\rcccc\r", fullCr, 14), "aaaa\r\r\nbbbb\r");
  EXPECT_EQ(fullCr.droppedFrom, 3);
}

TEST_F(LoadTest, LogIsTruncatedButNeverCreated) {
  std::string withLog = Write("net.txt", "");
  Write("net.log", "an old and much longer log text");
  FILE* log = OpenLogFor(withLog.c_str());
  ASSERT_NE(log, nullptr);
  std::fputs("new\r", log);
  std::fclose(log);
  EXPECT_EQ(Slurp((dir_ / "net.log").string()), "new\r");

  std::string without = Write("other.txt", "");
  EXPECT_EQ(OpenLogFor(without.c_str()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.log"));

  // An upper-case .TXT name gives nullptr even though UP.log exists, and that file keeps its
  // contents; a bare ".txt" also gives nullptr.
  std::string upper = Write("UP.TXT", "");
  Write("UP.log", "keep");
  EXPECT_EQ(OpenLogFor(upper.c_str()), nullptr);
  EXPECT_EQ(Slurp((dir_ / "UP.log").string()), "keep");
  EXPECT_EQ(OpenLogFor(".txt"), nullptr);
}

int batches;
int stopAfter;
void CountBatch() { batches++; }
bool StopAfterLimit() { return stopAfter > 0 && batches >= stopAfter; }

// There is one batch per byte up to and including the first NUL, so "\n\n\0zz" gives 3. At end of
// input, batches go on until the stop callback is true, so "xy" with limit 40 gives 40, not 2.
TEST_F(LoadTest, OneBatchPerByteUntilNul) {
  struct Case {
    std::string input;
    int limit;
    int batches;
  } cases[] = {
      {std::string("ab\0", 3), 0, 3},
      {std::string("\0", 1), 0, 1},
      {std::string("\n\n\0zz", 5), 0, 3},
      // After end of input the batches run on until asked to stop.
      {"", 50, 50},
      {"xy", 40, 40},
  };
  for (const Case& c : cases) {
    FILE* in = std::fopen(Write("stdin", c.input).c_str(), "rb");
    batches = 0;
    stopAfter = c.limit;
    RunBatches(CountBatch, in, StopAfterLimit);
    std::fclose(in);
    EXPECT_EQ(batches, c.batches) << c.input.size();
  }
}

// A set path beats the environment variable, which beats the built-in name, and nullptr clears the
// set path. Both settings are process-wide, so the test clears them at the end.
TEST_F(LoadTest, DefaultDescriptionSetting) {
  unsetenv(kDefaultDescriptionEnv);
  SetDefaultDescriptionPath(nullptr);
  EXPECT_STREQ(DefaultDescriptionPath(), kDefaultDescriptionFile);
  setenv(kDefaultDescriptionEnv, "/from/env.txt", 1);
  EXPECT_STREQ(DefaultDescriptionPath(), "/from/env.txt");
  SetDefaultDescriptionPath("/from/option.txt");
  EXPECT_STREQ(DefaultDescriptionPath(), "/from/option.txt");
  unsetenv(kDefaultDescriptionEnv);
  SetDefaultDescriptionPath(nullptr);
}

}  // namespace
