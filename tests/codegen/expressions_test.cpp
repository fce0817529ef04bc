// Expression code: the bytes of every alternative, the shared null and index traps, and the
// values that generated code computes on the test machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/functors.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "tests/codegen/gen_fixture.h"

using testsupport::ImageHex;
using testsupport::ParseTree;
using testsupport::RunEnd;

namespace {

class ExpressionTest : public gentest::GenTest {
 protected:
  void ClearTrap() {
    int32_t next = 0;
    PutScratchWord(0, TrapAddrAddr, &next);
  }
  int32_t Trap() {
    int32_t v = 0;
    GetMemInt(TrapAddrAddr, &v);
    return v;
  }
};

TEST_F(ExpressionTest, Bytes) {
  struct Case {
    const char* tree;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      // two-operand operators
      {"or(cn{1}(), cn{2}())", "21 22 1A"},
      {"an(cn{1}(), cn{2}())", "21 22 19"},
      {"eq(dr(of{6}()), cn{0}())", "40 03 11"},
      {"eq(cn{}(), dr(of{6}()))", "40 03 11"},
      {"eq(cn{0}(), cn{0}())", "20 11"},
      {"eq(dr(of{6}()), df(-, -, cn{}()))", "40 03 20 12"},
      {"eq(cn{1}(), cn{2}())", "21 22 12"},
      {"ne(dr(of{6}()), cn{0}())", "40 03 20 13"},
      // a reference compared with a call's result is counted and kept under both operands,
      // then released from under the result; an int or a fixed array is not
      {"eq{ty(-, sz{2}(), pt(cl()))}(dr(gl{6}()), fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()))",
       "40 00 26 1C 0C 60 01 04 20 40 00 60 03 12 06 23 09 05 05"},
      {"ne{ty(-, sz{2}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{-1}())), ty()))}(dr(of{6}()), "
       "fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()))",
       "40 03 60 01 04 20 40 00 60 03 13 06 23 09 05 05"},
      {"eq{ty(-, sz{4}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{1}())), ty()))}(dr(of{6}()), "
       "fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()))",
       "40 03 20 40 00 60 03 12"},
      {"eq{ty(-, sz{2}(), rn(cn{0}(), cn{9}()))}(dr(of{6}()), "
       "fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()))",
       "40 03 20 40 00 60 03 12"},
      // a left operand that no call can release: a call's result
      {"eq{ty(-, sz{2}(), pt(cl()))}(fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()), "
       "fc{fn{3}()}(-, -, nt{\"g\"}(), nn{2}()))",
       "20 40 00 60 03 20 40 00 60 03 12"},
      {"ls(cn{1}(), cn{2}())", "21 22 14"},
      {"gr(cn{1}(), cn{2}())", "21 22 15"},
      {"ge(cn{1}(), cn{2}())", "21 22 17"},
      {"le(cn{1}(), cn{2}())", "21 22 16"},
      {"xo(dr(of{6}()), cn{-1}())", "40 03 3F 1B"},
      {"sh(cn{1}(), ng(cn{3}()))", "21 23 10 18"},
      {"ad(cn{1}(), cn{2}())", "21 22 1C"},
      {"su(cn{1}(), cn{2}())", "21 22 1D"},
      // the others
      {"mp(cn{3}(), cn{40}())", "23 01 00 28 1E"},
      {"dv(cn{7}(), cn{2}())", "27 22 1F 05"},
      {"md(cn{7}(), cn{2}())", "27 22 1F 06 05"},
      {"ng(dr(of{6}()))", "40 03 10"},
      {"nt(dr(of{6}()))", "40 03 11"},
      {"gl{0}()", "40 00"},
      {"gl()", "40 00"},
      {"gl{6}()", "40 00 26 1C"},
      {"bg{300}()", "40 00 01 01 2C 1C"},
      {"in()", "3F 02"},
      {"cn{-1}()", "3F"},
      {"cn{}()", "20"},
      {"cn{1000}()", "01 03 E8"},
      {"cn{-5}()", "25 10"},
      {"dr{1}(of{8}())", "3F 02 27 1C 0C 01 00 FF 19"},
      {"dr(of{8}())", "40 04"},
      {"dr(of{8}(), mt())", "3F 02 28 1C 0E 0C"},
      {"dr(cn{100}(), mt())", "01 00 64 0E 0C"},
      {"dr(cn{100}())", "01 00 64 0C"},
      {"dr{1}(cn{100}(), mt())", "01 00 64 21 1D 0C 01 00 FF 19"},
      {"dr{2}(cn{100}())", "01 00 64 22 1D 0C 01 00 FF 19"},
      {"ki(of{4}(dr(of{6}())))", "40 03 24 1C"},
      {"of{6}()", "3F 02 26 1C"},
      {"ar{10}(-, ty())", "2A 22 09 05"},
      {"ar{2}(-, ty(), no(dr(of{6}())))", "40 03 22 1E 22 09 05"},
      {"al{300}(ty())", "01 01 2C 22 09 05"},
      {"at(at(-, dr(of{6}()), pt()), cn{5}(), -)", "40 03 60 01 25"},
      {"at(-, cn{5}(), pm())", "25"},
      {"mt(cn{3}(), ty())", "23"},
      {"un(dr(of{6}()))", "40 03 04 11 C0 02 21 09"},
      {"rx{6}(of{6}(), mp(dr(of{8}()), cn{2}()))", "3F 02 26 1C 40 04 22 1E 26 07 11 C0 02 21 09"},
      {"dr{1}(rx{3}(of{6}(), dr(of{8}())))",
       "3F 02 26 1C 40 04 23 07 11 C0 02 21 09 21 1D 0C 01 00 FF 19"},
  };
  for (const Case& c : cases) {
    ClearTrap();
    EXPECT_EQ(Gen(c.tree), c.bytes) << c.tree << "\n" << testsupport::DisassembleCells(100, end_);
    EXPECT_EQ(pending_, nullptr) << c.tree;
  }
}

TEST_F(ExpressionTest, TableAddress) {
  // A table whose elements begin at 102, referred to at 400: 400 + 2 - 102 = 300.
  EXPECT_EQ(Gen("tk{102}(-, in{1}(sz()))", 400), "60 00 01 01 2C 1D");
  EXPECT_EQ(Gen("tk{98}(-, sz())", 100), "60 00 24 1D");
}

TEST_F(ExpressionTest, OtherTreesFailQuietly) {
  int32_t end = -1;
  Node* pending = nullptr;
  for (const char* tree : {"fc(-, -, nt(), nn{2}())", "ar{2}(-, ty(), cn{3}())", "qu()", "as(-, -, cn{1}(), -)"}) {
    Node* t = ParseTree(tree);
    EXPECT_EQ(CodExGen1(100, &end, &pending, t), 0) << tree;
    EXPECT_EQ(CodExGen2(100, &end, &pending, t), 0) << tree;
  }
  EXPECT_EQ(CodExGen1(100, &end, &pending, nullptr), 0);
  EXPECT_EQ(end, -1);
  EXPECT_EQ(ImageHex(100, 104), "00 00 00 00");
}

TEST_F(ExpressionTest, ChecksShareTheTrapWithinReach) {
  ClearTrap();
  // The first check is full: its 21 09 becomes the trap.
  EXPECT_EQ(Gen("un(dr(of{6}()))", 100), "40 03 04 11 C0 02 21 09");
  EXPECT_EQ(Trap(), 106);
  // A check whose lead byte lies 8180 bytes after the trap is short.
  EXPECT_EQ(Gen("un(dr(of{6}()))", 106 + 8180 - 2), "40 03 04 E0 09");
  EXPECT_EQ(Trap(), 106);
  EXPECT_EQ(Gen("rx{4}(of{6}(), cn{2}())", 200), "3F 02 26 1C 22 24 07 FF 99");
  // One byte further it is full again and becomes the trap.
  EXPECT_EQ(Gen("un(dr(of{6}()))", 106 + 8181 - 2), "40 03 04 11 C0 02 21 09");
  EXPECT_EQ(Trap(), 106 + 8181 + 4);
}

TEST_F(ExpressionTest, TraceShowsTheOperatorTree) {
  testsupport::ConsoleCapture console;  // the trace's progress echo
  TraceLevel = 1;
  EXPECT_EQ(Gen("ad(cn{1}(), cn{2}())"), "21 22 1C");
  TraceLevel = 0;
  const std::string trace = run_.Trace();
  EXPECT_NE(trace.find("+CodExGen2"), std::string::npos);
  EXPECT_NE(trace.find("+TreeSee"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-CodExGen2 103"), std::string::npos) << trace;
}

TEST_F(ExpressionTest, Values) {
  struct Case {
    const char* tree;
    std::vector<int32_t> locals;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"ad(cn{30000}(), cn{30000}())", {}, 60000 - 65536},
      {"su(cn{3}(), cn{10}())", {}, -7},
      {"mp(cn{-300}(), cn{300}())", {}, static_cast<int16_t>(-90000 & 0xFFFF)},
      {"dv(cn{-7}(), cn{2}())", {}, -3},
      {"md(cn{-7}(), cn{2}())", {}, -1},
      {"md(cn{7}(), cn{-2}())", {}, 1},
      {"ng(dr(of{6}()))", {5}, -5},
      {"nt(cn{0}())", {}, 1},
      {"nt(cn{9}())", {}, 0},
      {"or(cn{12}(), cn{10}())", {}, 14},
      {"an(cn{12}(), cn{10}())", {}, 8},
      {"xo(cn{12}(), cn{-1}())", {}, -13},
      {"sh(cn{3}(), cn{4}())", {}, 48},
      {"sh(cn{-64}(), ng(cn{3}()))", {}, -8},
      {"eq(dr(of{6}()), cn{0}())", {0}, 1},
      {"eq(dr(of{6}()), cn{0}())", {4}, 0},
      {"ne(cn{3}(), cn{3}())", {}, 0},
      {"ls(cn{-1}(), cn{1}())", {}, 1},
      {"gr(cn{-1}(), cn{1}())", {}, 0},
      {"le(cn{2}(), cn{2}())", {}, 1},
      {"ge(cn{1}(), cn{2}())", {}, 0},
      {"mt(ad(dr(of{6}()), dr(of{8}())), ty())", {40, 2}, 42},
      // bytes: the low byte of the word at 6 is the byte at 7
      {"dr{1}(of{7}())", {0x1234}, 0x34},
      {"dr{1}(ad(in(), cn{6}()))", {0x1234}, 0x12},
      // elements of an array of three words at 6, and of bytes at 6
      {"dr(rx{6}(of{6}(), mp(cn{2}(), cn{2}())))", {10, 20, 30}, 30},
      {"dr(ad(of{6}(), mp(dr(of{12}()), cn{2}())))", {10, 20, 30, 1}, 20},
      {"dr{1}(rx{3}(of{6}(), cn{1}()))", {0x4142, 0x4300}, 0x42},
      {"dr{1}(rx{3}(of{6}(), cn{2}()))", {0x4142, 0x4300}, 0x43},
      // negative offsets: the global base word and a place below its address
      {"dr(of{-2}(ad(in(), cn{8}())))", {11, 22}, 11},
      // the address of the global area is the start-up frame's base
      {"su(gl{6}(), of{6}())", {1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value(c.tree, c.locals), c.value) << c.tree;
  }
}

TEST_F(ExpressionTest, FrameWordZeroIsTheGlobalBase) {
  testsupport::Machine m = RunCode("dr(of{0}())");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Top(), m.GlobalBase());
}

TEST_F(ExpressionTest, TrapsStopTheRun) {
  struct Case {
    const char* tree;
    std::vector<int32_t> locals;
    RunEnd end;
  };
  const std::vector<Case> cases = {
      {"no(nn{3}(-), dr(rx{6}(of{6}(), cn{6}())))", {10, 20, 30}, RunEnd::RunError},
      {"no(nn{3}(-), dr(rx{6}(of{6}(), cn{-2}())))", {10, 20, 30}, RunEnd::RunError},
      {"no(nn{3}(-), dr(rx{6}(of{6}(), cn{4}())))", {10, 20, 30}, RunEnd::Halt},
      {"no(nn{3}(-), dr(un(dr(of{6}()))))", {0}, RunEnd::RunError},
      {"no(nn{3}(-), dr(un(dr(of{6}()))))", {0x40}, RunEnd::Halt},
      // the second check shares the first one's trap
      {"no(nn{3}(-), ad(dr(un(dr(of{6}()))), dr(un(dr(of{8}())))))", {0x40, 0}, RunEnd::RunError},
      {"no(nn{3}(-), ad(dr(un(dr(of{6}()))), dr(un(dr(of{8}())))))", {0x40, 0x40}, RunEnd::Halt},
      {"no(nn{3}(-), dv(cn{1}(), cn{0}()))", {}, RunEnd::RunError},
  };
  for (const Case& c : cases) {
    testsupport::Machine m = RunCode(c.tree, c.locals);
    EXPECT_EQ(m.End(), c.end) << c.tree << ": " << m.Report() << "\n" << disassembly_;
    if (c.end == RunEnd::RunError) {
      EXPECT_EQ(m.ErrorLine(), 3) << c.tree;
    }
  }
}

TEST_F(ExpressionTest, AllocationCountAndLength) {
  // new of 10 bytes kept as the local at 6, its length in words, then an argument list that
  // counts it.
  testsupport::Machine m = RunCode(
      "no(as(-, -, ar{10}(-, ty()), -), no(dv(dr(of{-2}(un(dr(of{6}())))), cn{2}()), "
      "at(-, dr(of{6}()), pt())))");
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report() << "\n" << disassembly_;
  ASSERT_EQ(m.StackDepth(), 3);
  const int32_t ref = m.Top(2) & 0xFFFF;
  EXPECT_EQ(m.Top(1), 5);
  EXPECT_EQ(m.Top() & 0xFFFF, ref);
  EXPECT_EQ(m.Word(ref - 4), 1);
  EXPECT_EQ(m.Word(ref - 2), 10);
  // With a count: 3 elements of 4 bytes.
  testsupport::Machine n = RunCode("no(as(-, -, ar{4}(-, ty(), no(cn{3}())), -), dr(of{-2}(dr(of{6}()))))");
  ASSERT_EQ(n.End(), RunEnd::Halt) << n.Report();
  EXPECT_EQ(n.Top(), 12);
}

TEST_F(ExpressionTest, ConstantTableAddress) {
  // A table {5, 6} in the constant pool of a shell program, its second element read through
  // the table's address.
  int32_t at = 0;
  int32_t next = 0;
  Node* root = ParseTree("tk(tk(-, in{6}(in{5}(sz()))))");
  ASSERT_EQ(ConstantPool(-1, 6, &at, root), 1);
  ASSERT_EQ(at, 16);
  PutIntger(at - 2, ProcTableAddr, &next);
  PutConstant(0, at, &at);
  PutBy(OpFrame, at, &at);
  Node* read = ParseTree("dr(ad($t, cn{2}()))", {{"t", AsTree(root)->slot[1]}});
  EXPECT_EQ(GenTree(read, at), "60 00 2A 1D 22 1C 0C");
  testsupport::EndShell(end_);
  testsupport::Machine m(testsupport::ImageOfSize());
  EXPECT_EQ(m.Run(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Top(), 6);
}

}  // namespace
