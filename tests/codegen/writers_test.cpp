// The image writers: bytes, words, pushes, jumps, the library routine, the trace window,
// the end of the image and the scratch words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "runtime/driver.h"
#include "runtime/functors.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/image_run.h"

using testsupport::ImageHex;
using testsupport::ImageRun;

namespace {

// A refused write is expected to produce TooMuch, then the refused address in decimal, then
// Nested.
const std::string TooMuch = "\r\nToo much code @";
const std::string Nested = "\r\nNested error";

TEST(PutConstant, ShortestPush) {
  ImageRun run;
  struct Case {
    int32_t value;
    const char* bytes;
  };
  // One byte covers -4..27 (0x20 + v, so 27 gives 3B). -5..-27 take the positive one-byte form
  // followed by 10. Anything else takes 01 and the low 16 bits high byte first, so 65536 and
  // INT32_MIN both push 00 00.
  const std::vector<Case> cases = {
      {0, "20"},          {27, "3B"},          {28, "01 00 1C"},    {-1, "3F"},
      {-4, "3C"},         {-5, "25 10"},       {-27, "3B 10"},      {-28, "01 FF E4"},
      {255, "01 00 FF"},  {40000, "01 9C 40"}, {65536, "01 00 00"}, {-38, "01 FF DA"},
      {INT32_MIN, "01 00 00"}, {INT32_MAX, "01 FF FF"},
  };
  for (const Case& c : cases) {
    int32_t next = -1;
    ASSERT_EQ(PutConstant(c.value, 100, &next), 1) << c.value;
    const std::string bytes = c.bytes;
    EXPECT_EQ(ImageHex(100, next), bytes) << c.value;
    // n bytes print as 3n - 1 hex characters, so (size + 1) / 3 gives the count; "01 00 1C" is 8
    // characters, 3 bytes.
    EXPECT_EQ(next, 100 + static_cast<int32_t>((bytes.size() + 1) / 3)) << c.value;
  }
}

TEST(PutIntger, WordsAndBytes) {
  ImageRun run;
  int32_t next = 0;
  // PutIntger writes the low 16 bits high byte first and drops the rest (0x12345 gives 23 45);
  // PutBy and Put6Bytes keep only each value's low byte.
  ASSERT_EQ(PutIntger(-8, 10, &next), 1);
  EXPECT_EQ(next, 12);
  EXPECT_EQ(ImageHex(10, 12), "FF F8");
  ASSERT_EQ(PutIntger(0x12345, 12, &next), 1);
  EXPECT_EQ(ImageHex(12, 14), "23 45");
  ASSERT_EQ(PutBy(0x1234, 20, &next), 1);
  EXPECT_EQ(next, 21);
  EXPECT_EQ(ImageHex(20, 21), "34");
  ASSERT_EQ(Put6Bytes(1, 2, 0x103, -1, 5, 6, 30, &next), 1);
  EXPECT_EQ(next, 36);
  EXPECT_EQ(ImageHex(30, 36), "01 02 03 FF 05 06");
}

TEST(JumpTo, JumpWords) {
  ImageRun run;
  struct Case {
    int32_t kind, at, target;
    const char* bytes;
  };
  // Every case fits a displacement of target - at - 2 in the low bits. Kind 0 sets 0xC000, so 100
  // to 200 gives 98, C0 62. Kind 1 sets 0x8000 with 14 bits, so -2 is BF FE and +8 is 80 08.
  const std::vector<Case> cases = {
      {1, 100, 100, "BF FE"},
      {0, 100, 200, "C0 62"},
      {1, 1000, 990, "BF F4"},
      {0, 0, 8193, "DF FF"},  // the farthest forward displacement, 8191
      {1, 300, 310, "80 08"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(JumpTo(c.kind, c.at, c.target), 1);
    EXPECT_EQ(ImageHex(c.at, c.at + 2), c.bytes) << c.kind << " " << c.at << " " << c.target;
  }
}

TEST(GetMemInt, ReadsWordsInsideTheImage) {
  ImageRun run;
  int32_t next = 0;
  int32_t v = -5;
  ASSERT_EQ(PutScratchWord(0xABCD, TrapAddrAddr, &next), 1);
  // The word is read high byte first and without sign, so 0xABCD stays positive. A read with
  // either byte outside the image returns 0 and leaves v unchanged.
  ASSERT_EQ(GetMemInt(TrapAddrAddr, &v), 1);
  EXPECT_EQ(v, 0xABCD);  // unsigned
  v = -5;
  EXPECT_EQ(GetMemInt(32767, &v), 0);  // its second byte lies outside
  EXPECT_EQ(GetMemInt(-1, &v), 0);
  EXPECT_EQ(v, -5);
}

TEST(PutBy, EndOfTheImage) {
  ImageRun run;
  int32_t next = 0;
  // ScratchStart - 1 is the last byte code may take. The messages below put ScratchStart at 32758.
  ASSERT_EQ(PutBy(7, ScratchStart - 1, &next), 1);
  EXPECT_EQ(next, ScratchStart);
  EXPECT_EQ(run.Failure([] {
    int32_t n = 0;
    PutBy(1, 32768, &n);
  }),
            TooMuch + "32768" + Nested);
}

TEST(PutBy, NegativeAddress) {
  ImageRun run;
  EXPECT_EQ(run.Failure([] {
    int32_t n = 0;
    PutBy(1, -1, &n);
  }),
            TooMuch + "-1" + Nested);
}

// Code must not grow into the scratch words, where later writes would overwrite it.
TEST(PutBy, CodeStopsBelowTheScratchWords) {
  // 0x7FF6 is ScratchStart itself, so every scratch address up to 32767 is refused to code. A new
  // ImageRun is made for each address.
  const std::vector<int32_t> addresses = {0x7FF6, 0x7FF8, 0x7FFE, 32767};
  for (int32_t at : addresses) {
    ImageRun run;
    EXPECT_EQ(run.Failure([at] {
      int32_t n = 0;
      PutBy(1, at, &n);
    }),
              TooMuch + std::to_string(at) + Nested);
  }
  ImageRun run;
  // A push that begins below the scratch words and ends inside them.
  EXPECT_EQ(run.Failure([] {
    int32_t n = 0;
    // The push of 300 is three bytes, 01 01 2C. Only its third byte reaches ScratchStart, so the
    // message names 32758 and not the start of the push.
    PutConstant(300, ScratchStart - 2, &n);
  }),
            TooMuch + "32758" + Nested);
}

TEST(PutBy, ScratchWordsAreWritable) {
  ImageRun run;
  int32_t next = 0;
  for (int32_t at : {TraceWindowAddr, LastLineEndAddr, LastLineAddr, TrapAddrAddr}) {
    // Writing 0x1234 + at makes each word show where it went: 0x1234 + 32766 is 0x9232.
    ASSERT_EQ(PutScratchWord(0x1234 + at, at, &next), 1) << at;
    EXPECT_EQ(next, at + 2);
  }
  EXPECT_EQ(ImageHex(TrapAddrAddr, 32768), "92 32");  // 32767 written
  EXPECT_EQ(ImageHex(TraceWindowAddr, TraceWindowAddr + 2), "92 2A");
  // Writing scratch words leaves code writes refused there.
  EXPECT_EQ(run.Failure([] {
    int32_t n = 0;
    PutBy(1, TrapAddrAddr, &n);
  }),
            TooMuch + "32766" + Nested);
}

TEST(PutBy, NoImageFailsQuietly) {
  ImageRun run;
  // With no image, each writer and reader returns 0 and leaves its out-value at -3, without a
  // failure message.
  AllocImage(0);
  int32_t next = -3;
  int32_t v = -3;
  EXPECT_EQ(PutBy(1, 0, &next), 0);
  EXPECT_EQ(PutIntger(1, 0, &next), 0);
  EXPECT_EQ(PutConstant(100, 0, &next), 0);
  EXPECT_EQ(DoLibe(0, &next), 0);
  EXPECT_EQ(GetMemInt(0, &v), 0);
  EXPECT_EQ(next, -3);
  EXPECT_EQ(v, -3);
}

TEST(PutBy, TraceWindowSwitchesTheLevel) {
  ImageRun run;
  testsupport::ConsoleCapture console;  // the trace's progress echo
  int32_t next = 0;
  // This sets the window W to 256. A write at W turns tracing to level 2, a write at W + 256 turns
  // it to 0 even from 5, and a write elsewhere leaves the level as it is.
  ASSERT_EQ(PutScratchWord(0x0100, TraceWindowAddr, &next), 1);
  TraceLevel = 0;
  ASSERT_EQ(PutBy(0x11, 0x0FF, &next), 1);
  EXPECT_EQ(TraceLevel, 0);
  ASSERT_EQ(PutBy(0x22, 0x100, &next), 1);
  EXPECT_EQ(TraceLevel, 2);
  ASSERT_EQ(PutBy(0x33, 0x101, &next), 1);
  EXPECT_EQ(TraceLevel, 2);
  TraceLevel = 5;
  ASSERT_EQ(PutBy(0x44, 0x200, &next), 1);
  EXPECT_EQ(TraceLevel, 0);
  ASSERT_EQ(PutBy(0x55, 0x100, &next), 1);  // every pass switches again
  EXPECT_EQ(TraceLevel, 2);
  TraceLevel = 0;
  const std::string trace = run.Trace();
  // The byte at the window is written with the trace on; at W + 256 it is already off.
  EXPECT_NE(trace.find("-PutBy 257 true"), std::string::npos) << trace;
  EXPECT_NE(trace.find("+PutBy 51 257"), std::string::npos) << trace;
  EXPECT_NE(trace.find("+PutBy 68 512"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("-PutBy 513"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("+PutBy 17"), std::string::npos) << trace;
}

TEST(PutBy, NoTraceWindow) {
  ImageRun run;
  testsupport::ConsoleCapture console;
  int32_t next = 0;
  // With no window word written by the test, writes at 0 and 256 leave the level as set.
  TraceLevel = 1;
  ASSERT_EQ(PutBy(1, 0, &next), 1);
  ASSERT_EQ(PutBy(1, 256, &next), 1);
  EXPECT_EQ(TraceLevel, 1);
  TraceLevel = 0;
}

TEST(DoLibe, LibraryRoutineAndItsTableEntry) {
  ImageRun run;
  int32_t end = 0;
  ASSERT_EQ(DoLibe(1000, &end), 1);
  // The routine fills 1000..1029, and the word at 4 gets 1002, two bytes into it. The zero bytes
  // at 999 and 1030 show nothing is written outside.
  EXPECT_EQ(end, 1030);
  EXPECT_EQ(ImageHex(1000, 1030),
            "5F 55 70 03 20 02 40 00 C0 12 40 00 24 1D 04 0C 30 10 19 11 C0 06 04 0C 21 1C 06 "
            "0D 20 03");
  EXPECT_EQ(ImageHex(4, 6), "03 EA");  // 1002
  EXPECT_EQ(ImageHex(999, 1000), "00");
  EXPECT_EQ(ImageHex(1030, 1031), "00");
}

TEST(DoLibe, MustFitBelowTheScratchWords) {
  ImageRun run;
  EXPECT_EQ(run.Failure([] {
    int32_t end = 0;
    // The 30-byte routine started here would put its last byte at ScratchStart, 32758, which is
    // refused.
    DoLibe(ScratchStart - 29, &end);
  }),
            TooMuch + "32758" + Nested);
}

TEST(ListMerge, JoinsOnlyTwoNonEmptyLists) {
  ImageRun run;
  Node* a = Build(FunctorCode("ex"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, 2);
  Node* b = Build(FunctorCode("rt"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, 2);
  const int32_t nodes = NodeCount;
  // joined starts at a, so the first check shows that two empty lists overwrite it with null.
  Node* joined = a;
  ASSERT_EQ(ListMerge(nullptr, nullptr, &joined), 1);
  EXPECT_EQ(joined, nullptr);
  ASSERT_EQ(ListMerge(nullptr, b, &joined), 1);
  EXPECT_EQ(joined, b);
  ASSERT_EQ(ListMerge(a, nullptr, &joined), 1);
  EXPECT_EQ(joined, a);
  // Joining with an empty list returns the other list and builds no node; only two non-empty lists
  // cost one new no node.
  EXPECT_EQ(NodeCount, nodes);
  ASSERT_EQ(ListMerge(a, b, &joined), 1);
  EXPECT_EQ(NodeCount, nodes + 1);
  TreeNode* no = AsTree(joined);
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(no->functor, FunctorCode("no"));
  EXPECT_EQ(no->arity, 2);
  EXPECT_EQ(no->slot[0], nullptr);
  EXPECT_EQ(no->slot[1], a);
  EXPECT_EQ(no->slot[2], b);
}

TEST(TreeSee, TracesTheTree) {
  ImageRun run;
  testsupport::ConsoleCapture console;
  Node* t = Build(FunctorCode("cn"), MakeIntLeaf(7), nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, 0);
  TraceLevel = 1;
  EXPECT_EQ(TreeSee(t), 1);
  // TraceLevel is global, so it is put back to 0 before later tests run.
  TraceLevel = 0;
  const std::string trace = run.Trace();
  EXPECT_NE(trace.find("+TreeSee"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-TreeSee true"), std::string::npos) << trace;
}

}  // namespace
