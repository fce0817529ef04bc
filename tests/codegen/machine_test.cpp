// The test machine and the disassembler that code tests rely on: a whole image run to its
// halt, the library routine's count rules, traps with their line, the operators, frames,
// allocation and the faults of a freed block's use, the Print device, and the faults of
// what the machine cannot do.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "tests/support/code_image.h"
#include "tests/support/disassembler.h"
#include "tests/support/image_run.h"
#include "tests/support/machine.h"

using testsupport::Bytes;
using testsupport::DisassembleImage;
using testsupport::Machine;
using testsupport::ParseHex;
using testsupport::RunEnd;

namespace {

// The image of a program on lines 2 to 5: void main() { int x; x = 1; }
const char* const kSmallImage =
    "00 46 | 00 08 00 2A 00 18 | FF F0 | 20 02 00 00 01 40 00 60 02 20 03 | "
    "6D 61 69 6E 04 20 02 20 00 00 04 21 50 03 00 00 05 21 03 | "
    "5F 55 70 03 20 02 40 00 C0 12 40 00 24 1D 04 0C 30 10 19 11 C0 06 04 0C 21 1C 06 0D 20 03";

// Runs code bytes as the start-up code of a shell program (procedures 0 and 1), after
// `before` has prepared the machine.
template <std::invocable<Machine&> F>
Machine RunStartup(const std::string& hex, F before, int64_t steps = Machine::DefaultSteps) {
  testsupport::ImageRun run;
  int32_t at = testsupport::BeginShell(1);
  for (uint8_t b : ParseHex(hex)) PutBy(b, at, &at);
  testsupport::EndShell(at);
  Machine m(testsupport::ImageOfSize());
  before(m);
  m.Run(steps);
  return m;
}

Machine RunStartup(const std::string& hex, int64_t steps = Machine::DefaultSteps) {
  return RunStartup(hex, [](Machine&) {}, steps);
}

TEST(Machine, RunsTheSmallProgramToItsHalt) {
  const Bytes image = ParseHex(kSmallImage);
  ASSERT_EQ(image.size(), 70u);
  Machine m(image);
  EXPECT_EQ(m.Run(), RunEnd::Halt) << m.Report() << "\n" << DisassembleImage(image);
  EXPECT_EQ(m.HighestProc(), 2);
  EXPECT_EQ(m.GlobalBase(), 70);
  EXPECT_EQ(m.StackDepth(), 0);
  EXPECT_EQ(m.Line(), 5);
  // main's frame lies on the start-up code's global base word and return address: x, its
  // first local, is the word at offset 6 from there.
  EXPECT_EQ(m.Word(m.GlobalBase() + 6 + 6), 1) << m.Report();
  EXPECT_EQ(m.Output(), "");
}

TEST(Machine, LoadsTheImageLinesOfAnFtxText) {
  const Bytes image = ParseHex(kSmallImage);
  std::string ftx = "Text Floppy Disk Image\r\n\r\n! main\r\n! 6 I x\r\n\r\n! @\r\n";
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) ftx += "\r\n";
    ftx += " " + std::to_string(image[i]);
  }
  ftx += "\r\n";
  EXPECT_EQ(testsupport::ParseFtx(ftx), image);
  Machine m = Machine::FromFtx(ftx);
  EXPECT_EQ(m.Run(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Word(82), 1);
  EXPECT_TRUE(testsupport::ParseFtx("Text Floppy Disk Image\r\n\r\nThere is no 'void main()'\r\nNested error").empty());
}

TEST(Disassembler, ShowsTheImageOneInstructionALine) {
  const std::string text = DisassembleImage(ParseHex(kSmallImage));
  const std::string expected =
      "     0: 00 46     size 70\n"
      "     2: 00 08     proc 0 code at 10\n"
      "     4: 00 2A     proc 1 code at 44\n"
      "     6: 00 18     proc 2 code at 26\n"
      "     8: FF F0     pool root\n"
      "start-up code:\n"
      "    10: 20        push 0\n"
      "    11: 02        frame\n"
      "    12: 00 00 01  line 1\n"
      "    15: 40 00     loadlocal 0\n"
      "    17: 60 02     call 2\n"
      "    19: 20        push 0\n"
      "    20: 03        return\n"
      "proc 2 main:\n"
      "    26: 20        push 0\n"
      "    27: 02        frame\n"
      "    28: 20        push 0\n"
      "    29: 00 00 04  line 4\n"
      "    32: 21        push 1\n"
      "    33: 50 03     storelocal 6\n"
      "    35: 00 00 05  line 5\n"
      "    38: 21        push 1\n"
      "    39: 03        return\n"
      "proc 1 _Up:\n"
      "    44: 20        push 0\n"
      "    45: 02        frame\n"
      "    46: 40 00     loadlocal 0\n"
      "    48: C0 12     jumpzero 68\n"
      "    50: 40 00     loadlocal 0\n"
      "    52: 24        push 4\n"
      "    53: 1D        sub\n"
      "    54: 04        dup\n"
      "    55: 0C        fetch\n"
      "    56: 30        push 16\n"
      "    57: 10        neg\n"
      "    58: 19        and\n"
      "    59: 11        not\n"
      "    60: C0 06     jumpzero 68\n"
      "    62: 04        dup\n"
      "    63: 0C        fetch\n"
      "    64: 21        push 1\n"
      "    65: 1C        add\n"
      "    66: 06        swap\n"
      "    67: 0D        store\n"
      "    68: 20        push 0\n"
      "    69: 03        return\n";
  EXPECT_EQ(text, expected);
}

TEST(Disassembler, OperandsOfEveryForm) {
  const Bytes code = ParseHex("01 FF DA 3C 25 10 4F FF 5F FE 41 04 61 2C 60 00 BF FE DF FF 80");
  EXPECT_EQ(testsupport::DisassembleCode(code, 0, static_cast<int32_t>(code.size())),
            "     0: 01 FF DA  push -38\n"
            "     3: 3C        push -4\n"
            "     4: 25        push 5\n"
            "     5: 10        neg\n"
            "     6: 4F FF     loadlocal -2\n"
            "     8: 5F FE     storelocal -4\n"
            "    10: 41 04     loadlocal 520\n"
            "    12: 61 2C     call 300\n"
            "    14: 60 00     here 16\n"
            "    16: BF FE     jump 16\n"
            "    18: DF FF     jumpzero 8211\n"
            "    20: 80        ?\n");
}

TEST(Machine, UpCountsUpTo16AndLeavesConstantsAlone) {
  struct Case {
    int32_t header;
    int32_t after;
  };
  const std::vector<Case> cases = {{0, 1}, {15, 16}, {16, 16}, {0xFFF0, 0xFFF0}, {0x0017, 0x0017}};
  for (const Case& c : cases) {
    // push 0x9000, call _Up: the reference stays on the stack.
    Machine m = RunStartup("01 90 00 60 01", [&](Machine& mm) { mm.SetWord(0x9000 - 4, c.header); });
    ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
    EXPECT_EQ(m.Word(0x9000 - 4), c.after) << c.header;
    EXPECT_EQ(m.StackDepth(), 1);
    EXPECT_EQ(m.Top(), 0x9000 - 0x10000);
  }
  Machine null = RunStartup("20 60 01");
  ASSERT_EQ(null.End(), RunEnd::Halt) << null.Report();
  EXPECT_EQ(null.StackDepth(), 1);
  EXPECT_EQ(null.Top(), 0);
}

TEST(Machine, NullCheckStopsWithARunTimeErrorAtItsLine) {
  // line 7, a null reference, the full check, then a fetch that must not run.
  Machine m = RunStartup("00 00 07 20 04 11 C0 02 21 09 0C");
  EXPECT_EQ(m.End(), RunEnd::RunError) << m.Report();
  EXPECT_EQ(m.ErrorLine(), 7);
  // A reference that is not null passes the check.
  Machine ok = RunStartup("00 00 07 01 12 34 04 11 C0 02 21 09");
  EXPECT_EQ(ok.End(), RunEnd::Halt) << ok.Report();
  EXPECT_EQ(ok.Top(), 0x1234);
  EXPECT_EQ(ok.StackDepth(), 1);
}

TEST(Machine, Operators) {
  struct Case {
    const char* code;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"27 23 1C", 10},          {"23 27 1D", -4},         {"01 7F FF 21 1C", -32768},
      {"01 01 00 01 01 00 1E", 0}, {"26 27 1E", 42},        {"3B 10 24 1F 05", -6},
      {"3B 10 24 1F 06 05", -3}, {"3B 24 10 1F 06 05", 3}, {"01 80 00 3F 1F 05", -32768},
      {"27 10", -7},             {"20 11", 1},             {"25 11", 0},
      {"3F 21 14", 1},           {"3F 21 15", 0},          {"22 22 16", 1},
      {"22 22 17", 1},           {"22 23 12", 0},          {"22 23 13", 1},
      {"21 2F 18", -32768},      {"21 30 18", 0},          {"01 80 00 3F 18", -16384},
      {"01 80 00 30 10 18", -1}, {"01 40 00 22 10 18", 0x1000}, {"2C 2A 19", 8},
      {"2C 2A 1A", 14},          {"2C 3F 1B", -13},        {"01 FF DA", -38},
  };
  for (const Case& c : cases) {
    Machine m = RunStartup(c.code);
    ASSERT_EQ(m.End(), RunEnd::Halt) << c.code << ": " << m.Report();
    EXPECT_EQ(m.StackDepth(), 1) << c.code;
    EXPECT_EQ(m.Top(), c.result) << c.code;
  }
}

TEST(Machine, DivisionByZeroIsARunTimeError) {
  Machine m = RunStartup("00 00 09 25 20 1F 05");
  EXPECT_EQ(m.End(), RunEnd::RunError) << m.Report();
  EXPECT_EQ(m.ErrorLine(), 9);
}

TEST(Machine, IndexCheck) {
  struct Case {
    int32_t index, limit, size;  // size: the byte size word at base - 2
    bool pass;
  };
  const std::vector<Case> cases = {
      {0, 6, 0, true},   {4, 6, 0, true},   {6, 6, 0, false},  {-2, 6, 0, false},
      {0, -2, 4, true},  {2, -2, 4, true},  {4, -2, 4, false}, {-2, -2, 4, false},
      {0, -2, 0, false},
  };
  for (const Case& c : cases) {
    // base 0x9000, index, limit, 07: the element address below the flag.
    const std::string code = "01 90 00 01 " + testsupport::Hex({static_cast<uint8_t>((c.index >> 8) & 0xFF), static_cast<uint8_t>(c.index & 0xFF)}) +
                             " 01 " + testsupport::Hex({static_cast<uint8_t>((c.limit >> 8) & 0xFF), static_cast<uint8_t>(c.limit & 0xFF)}) + " 07";
    Machine m = RunStartup(code, [&](Machine& mm) { mm.SetWord(0x9000 - 2, c.size); });
    ASSERT_EQ(m.End(), RunEnd::Halt) << code << ": " << m.Report();
    ASSERT_EQ(m.StackDepth(), 2);
    EXPECT_EQ(m.Top() != 0, c.pass) << code;
    EXPECT_EQ(m.Top(1), 0x9000 + c.index - 0x10000) << code;
  }
}

TEST(Machine, ByteStoreAndMappedSpace) {
  // 0x41 stored as a byte at 0x9001; 0x1234 stored at 0x9002 in the mapped space, read back.
  Machine m = RunStartup("01 01 41 01 90 01 20 07 01 12 34 01 90 02 0E 0D 01 90 02 0E 0C");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Word(0x9000), 0x0041);
  EXPECT_EQ(m.Word(0x9002), 0);
  EXPECT_EQ(m.MappedWord(0x9002), 0x1234);
  EXPECT_EQ(m.Top(), 0x1234);
  EXPECT_EQ(m.StackDepth(), 1);
}

TEST(Machine, PrintDeviceCollectsTheOutput) {
  // 'h' and 'i' stored as words at 0xFFF6 (-10); a byte store there prints nothing.
  Machine m = RunStartup("01 00 68 2A 10 0D 01 01 69 2A 10 0D 21 2A 10 20 07");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Output(), "hi");
}

TEST(Machine, AllocationAndRelease) {
  // allocate 5 bytes, count it, keep it; allocate 3 bytes and release it at count 0.
  Machine m = RunStartup("25 22 09 05 60 01 23 22 09 05 04 23 09 05 05");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
  ASSERT_EQ(m.StackDepth(), 2);
  const int32_t first = m.Top(1) & 0xFFFF;
  const int32_t second = m.Top() & 0xFFFF;
  EXPECT_GE(first, Machine::HeapStart + 4);
  EXPECT_EQ(m.Word(first - 4), 1);  // counted once
  EXPECT_EQ(m.Word(first - 2), 5);
  EXPECT_EQ(m.Word(first), 0);
  EXPECT_EQ(m.LiveBlocks(), 1);
  EXPECT_EQ(m.Word(second - 4), 0x8000);  // freed: a second release changes nothing
  // Null, a constant table and a freed block are ignored by release.
  Machine n = RunStartup("20 23 09 05 05 01 90 00 23 09 05 05",
                         [](Machine& mm) { mm.SetWord(0x9000 - 4, 0xFFF0); });
  ASSERT_EQ(n.End(), RunEnd::Halt) << n.Report();
  EXPECT_EQ(n.Word(0x9000 - 4), 0xFFF0);
  EXPECT_EQ(n.StackDepth(), 0);
  // A released block is used again.
  Machine r = RunStartup("26 22 09 05 04 23 09 05 05 26 22 09 05");
  ASSERT_EQ(r.End(), RunEnd::Halt) << r.Report();
  EXPECT_EQ(r.Top(), r.Top(1));
  EXPECT_EQ(r.LiveBlocks(), 1);
}

TEST(Machine, AnyAccessToAFreedBlockIsAFault) {
  // A block of 4 bytes at 0xC000 (reference 49156) is allocated and released; its reference
  // stays on top for the access that follows (from 19 on).
  const std::string freed = "24 22 09 05 04 23 09 05 05 ";
  struct Case {
    const char* access;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"0C", "fetch from freed memory (49156) at 19"},
      {"23 1C 0C", "fetch from freed memory (49159) at 21"},  // a word that ends in the block
      {"24 1D 0C", "fetch from freed memory (49152) at 21"},  // its header
      {"21 06 0D", "store into freed memory (49156) at 21"},
      {"21 06 20 07", "byte store into freed memory (49156) at 22"},
      {"20 3E 07", "index check in freed memory (49154) at 21"},  // reads the size word
  };
  for (const Case& c : cases) {
    Machine m = RunStartup(freed + c.access);
    EXPECT_EQ(m.End(), RunEnd::Fault) << c.access << ": " << m.Report();
    EXPECT_EQ(m.FaultText(), c.fault) << c.access;
  }
  // Allocated again, the block's memory is usable; the word just before the heap is no
  // block's and stays usable too.
  Machine again = RunStartup(freed + "05 24 22 09 05 04 0C 06 01 BF FE 0C");
  EXPECT_EQ(again.End(), RunEnd::Halt) << again.Report();
  EXPECT_EQ(again.LiveBlocks(), 1);
}

TEST(Machine, CallsUserProcedures) {
  // f(a, b) = a - b: 20 02, load -4, load -2, sub, store into the result slot -6, push 3, 03.
  testsupport::ImageRun run;
  int32_t at = testsupport::BeginShell(2);
  for (uint8_t b : ParseHex("20 27 23 40 00 60 02")) PutBy(b, at, &at);
  int32_t next = 0;
  const int32_t body = testsupport::EndShell(at) - 30;  // f goes where _Up stood
  PutBy('f', body, &next);
  PutBy(1, next, &next);
  PutIntger(next - 2, ProcTableAddr + 4, &at);
  for (uint8_t b : ParseHex("20 02 4F FE 4F FF 1D 5F FD 23 03")) PutBy(b, next, &next);
  DoLibe(next, &at);
  PutIntger(at, SizeWordAddr, &next);
  Machine m(testsupport::ImageOfSize());
  EXPECT_EQ(m.Run(), RunEnd::Halt) << m.Report() << "\n" << DisassembleImage(testsupport::ImageOfSize());
  EXPECT_EQ(m.StackDepth(), 1);
  EXPECT_EQ(m.Top(), 4);
}

TEST(Machine, FaultsOfWhatItCannotDo) {
  struct Case {
    const char* code;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"08", "task transfer at 10"},
      {"21 0A", "semaphore Signal at 11"},
      {"21 0B", "semaphore Wait at 11"},
      {"20 24 09", "system call 4 at 12"},
      {"01 03 E8 09", "system call 1000 at 13"},
      {"22 02", "frame operation 2 at 11"},
      {"60 05", "call of procedure 5 beyond the procedure table at 10"},
      {"05", "pop below the frame's locals at 10"},
      {"BF 00", "code outside the image (65292) at 65292"},
      {"21 0E 05", "0E before 05 at 11"},
      {"20 BF FD", "stack overflow at 10"},
      {"01 7F FF 22 09", "heap full (32767 bytes asked) at 14"},
  };
  for (const Case& c : cases) {
    Machine m = RunStartup(c.code);
    EXPECT_EQ(m.End(), RunEnd::Fault) << c.code << ": " << m.Report();
    EXPECT_EQ(m.FaultText(), c.fault) << c.code;
  }
}

TEST(Machine, StepLimitAndGoingOn) {
  Machine m = RunStartup("BF FE", 100);
  EXPECT_EQ(m.End(), RunEnd::StepLimit);
  EXPECT_EQ(m.Steps(), 100);
  EXPECT_EQ(m.Run(50), RunEnd::StepLimit);
  EXPECT_EQ(m.Steps(), 150);
}

TEST(Machine, IndexedJumpIntoATable) {
  // selector 1: 04 1C 0F jumps over the first table entry to push 2.
  Machine m = RunStartup("21 04 1C 0F 80 02 80 03 21 80 01 22");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.StackDepth(), 1);
  EXPECT_EQ(m.Top(), 2);
}

}  // namespace
