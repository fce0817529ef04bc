// The code generation driver: function records with the start-up ending, declarations that
// emit nothing, the built-in operations, pending lists, its three messages, and whole
// functions run on the test machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/generate.h"
#include "runtime/driver.h"
#include "tests/codegen/gen_fixture.h"

using testsupport::ImageHex;
using testsupport::ParseTree;
using testsupport::RunEnd;
using testsupport::ShowTree;

namespace {

// f() returns 72 on line 2; main (line 5) stores f() at Print (-10).
const char* const kTwoFunctions =
    "fn{\"main\"}(#1=fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), "
    "rt{#1}(nn{2}(-), cn{72}(), of{-2}(), -)), xf{1}(-, -, nn{0}(), no()), -, fn{3}(), "
    "as(nn{5}(-), cn{-10}(), fc{fn{2}()}(-, -, nt{\"f\"}(), nn{2}()), -))";

class DriverTest : public gentest::GenTest {
 protected:
  // A shell program whose start-up code is `startup`, then 20 03, then the functions of
  // `functions` (laid out with word 0 clear, so without a start-up ending); procedures 0 to
  // highest. The machine after the run.
  testsupport::Machine RunProgram(const std::string& startup, const std::string& functions,
                                  int32_t highest) {
    AllocImage(ImageCells);
    int32_t at = testsupport::BeginShell(highest);
    Gen(startup, at);
    PutConstant(0, end_, &at);
    PutBy(OpReturn, at, &at);
    Gen(functions, at);
    int32_t size = 0;
    int32_t next = 0;
    DoLibe(end_, &size);
    PutIntger(size, SizeWordAddr, &next);
    image_ = testsupport::ImageOfSize();
    testsupport::Machine m(image_);
    m.Run();
    return m;
  }
  testsupport::Bytes image_;
};

TEST_F(DriverTest, TwoFunctionsAndTheStartupEnding) {
  const int32_t start = testsupport::BeginShell(3);
  ASSERT_EQ(start, 14);
  int32_t next = 0;
  PutIntger(3, SizeWordAddr, &next);  // main's procedure number
  EXPECT_EQ(Gen(kTwoFunctions, start),
            "40 00 60 03 20 03 66 01 20 02 00 00 02 01 00 48 5F FF 80 00 21 03 "
            "6D 61 69 6E 04 20 02 00 00 05 20 40 00 60 02 2A 10 0D 21 03");
  EXPECT_EQ(pending_, nullptr);
  EXPECT_EQ(ImageHex(0, 10), "00 00 00 0A 00 00 00 14 00 27");  // word 0 cleared; entries 2, 3
  int32_t size = 0;
  DoLibe(end_, &size);
  PutIntger(size, SizeWordAddr, &next);
  testsupport::Machine m(testsupport::ImageOfSize());
  EXPECT_EQ(m.Run(), RunEnd::Halt) << m.Report() << "\n"
                                   << testsupport::DisassembleImage(testsupport::ImageOfSize());
  EXPECT_EQ(m.Output(), "H");
  EXPECT_EQ(m.StackDepth(), 0);
}

TEST_F(DriverTest, FunctionRecordEnds) {
  struct Case {
    const char* tree;
    const char* bytes;
    const char* entry;  // the procedure table entry of procedure 2: its first code byte - 2
  };
  const std::vector<Case> cases = {
      {"fn{\"main\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), cn{0}())",
       "6D 61 69 6E 04 20 02 20 21 03", "00 67"},
      {"fn{\"g\"}(-, xf{3}(-, -, nn{0}(), no()), -, fn{2}(), cn{0}())", "67 01 20 02 20 23 03",
       "00 64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Gen(c.tree), c.bytes) << c.tree;
    EXPECT_EQ(ImageHex(6, 8), c.entry) << c.tree;
  }
}

TEST_F(DriverTest, TrapsAreNotSharedBetweenFunctions) {
  EXPECT_EQ(Gen("fn{\"g\"}(fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), un(dr(of{-4}()))), "
                "xf{1}(-, -, nn{0}(), no()), -, fn{3}(), un(dr(of{-4}())))"),
            "66 01 20 02 4F FE 04 11 C0 02 21 09 21 03 "
            "67 01 20 02 4F FE 04 11 C0 02 21 09 21 03");
}

// A function whose body holds an argument across a call: its slot is the word after its one
// local (offset 8), pushed by its zero block, which grows from one word to two; the frame
// that held the start-up code gets its slots back. Without such a call the block stays.
TEST_F(DriverTest, FrameSlotsFollowTheLocals) {
  const std::string call =
      "fc{fn{3}()}(nn{3}(-), at(-, ki(of{4}(un(dr(gl{6}())))), pt()), nt{\"g\"}(), nn{}())";
  auto function = [&](const std::string& statement) {
    return "fn{\"f\"}(-, xf{1}(-, -, nn{1}(), no()), -, fn{2}(), nn{4}(no(nn{2}($zeros), " +
           statement + ")))";
  };
  codegen::SlotScope startup({20, 0, 0, true});
  Node* zeros = ParseTree("zz{1}(-)");
  EXPECT_EQ(GenTree(ParseTree(function(call), {{"zeros", zeros}})),
            "66 01 20 02 20 20 00 00 03 40 00 26 1C 0C 04 11 C0 02 21 09 "
            "60 01 04 50 04 24 1C 60 01 40 00 60 03 40 04 23 09 05 05 00 00 04 21 03");
  EXPECT_EQ(ShowTree(zeros), "zz{2}(-)");
  EXPECT_EQ(codegen::Slots().base, 20);
  EXPECT_TRUE(codegen::Slots().startup);
  AllocImage(ImageCells);
  zeros = ParseTree("zz{1}(-)");
  EXPECT_EQ(GenTree(ParseTree(function("fc{fn{3}()}(nn{3}(-), -, nt{\"g\"}(), nn{}())"),
                              {{"zeros", zeros}})),
            "66 01 20 02 20 00 00 03 40 00 60 03 00 00 04 21 03");
  EXPECT_EQ(ShowTree(zeros), "zz{1}(-)");
}

TEST_F(DriverTest, ByteParameterAndItsResult) {
  // f(byte b): b += 1 through the byte place at -1, then the whole word of b returned.
  testsupport::Machine m = RunProgram(
      "fc{fn{2}()}(-, at(-, cn{4660}(), -), nt{\"f\"}(), nn{2}())",
      "#1=fn{\"f\"}(-, xf{2}(-, -, nn{0}(), no()), -, fn{2}(), "
      "rt{#1}(as(-, bt(of{-1}()), ad(dr{1}(of{-1}()), cn{1}()), -), dr(of{-2}()), of{-4}(), -))",
      2);
  ASSERT_EQ(m.End(), RunEnd::Halt) << m.Report() << "\n" << testsupport::DisassembleImage(image_);
  EXPECT_EQ(m.StackDepth(), 1);
  EXPECT_EQ(m.Top(), 0x1235);
  // The byte itself as a byte result.
  testsupport::Machine n = RunProgram(
      "fc{fn{2}()}(-, at(-, cn{4863}(), -), nt{\"f\"}(), nn{1}())",
      "#1=fn{\"f\"}(-, xf{2}(-, -, nn{0}(), no()), -, fn{2}(), "
      "rt{#1}(-, dr{1}(of{-1}()), of{-4}(), -))",
      2);
  ASSERT_EQ(n.End(), RunEnd::Halt) << n.Report() << "\n" << testsupport::DisassembleImage(image_);
  EXPECT_EQ(n.Top(), 0xFF);
}

TEST_F(DriverTest, BuiltInOperations) {
  struct Case {
    const char* tree;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"io{0}(-, -, -, -)", "01 FF DA 21 06 0D"},
      {"io{10}(-, dr(of{6}()), -, -)", "40 03 0A"},
      {"io{11}(-, dr(of{6}()), -, -)", "40 03 0B"},
      {"io{14}(-, cn{100}(), -, -)", "01 00 64 24 09 05"},
      {"io{15}(-, cn{1}(), -, -)", "21 25 09 05 05"},
      {"io{16}(-, cn{1}(), cn{2}(), -)", "21 22 26 09 05 05"},
      {"io{17}(-, cn{1}(), cn{2}(), -)", "21 22 27 09 05 05"},
      {"io{18}(-, cn{1}(), cn{2}(), -)", "21 22 28 09 05 05 05"},
      {"io{19}(-, cn{1}(), -, -)", "21 29 09 05"},
      {"io{20}(-, -, -, cn{5}())", "25 09"},
      {"io{21}(-, cn{3}(), -, cn{7}())", "23 27 09 05"},
      {"io{22}(-, cn{3}(), cn{4}(), cn{7}())", "23 24 27 09 05 05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Gen(c.tree), c.bytes) << c.tree;
    EXPECT_EQ(pending_, nullptr) << c.tree;
  }
  testsupport::Machine m = RunCode("io{0}(-, -, -, -)");
  EXPECT_EQ(m.End(), RunEnd::Halt) << m.Report();
  EXPECT_EQ(m.Word(0xFFDA), 1);
}

TEST_F(DriverTest, DeclarationsEmitNothingOfTheirOwn) {
  struct Case {
    const char* tree;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"vr{\"x\"}(cn{3}(), ty(), -, of{6}())", "23"},
      {"cl{\"C\"}(cn{3}())", "23"},
      {"ty(cn{3}())", "23"},
      {"df(-, ty(), cn{3}())", "23"},
      {"no(cn{1}(), cn{2}(), df(-, ty(), cn{3}()))", "21 22"},
      {"-", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Gen(c.tree), c.bytes) << c.tree;
    EXPECT_EQ(pending_, nullptr) << c.tree;
  }
}

TEST_F(DriverTest, PendingListsInOrder) {
  EXPECT_EQ(Gen("no(ex(-), nx(-))"), "00 00 00 00");
  EXPECT_EQ(ShowTree(pending_), "no(ex(-, cn{100}()), nx(-, cn{102}()))");
  // io: the code before, the number, then the arguments.
  EXPECT_EQ(Gen("io{20}(ex(-), nx(-), -, ex(-))"), "00 00 00 00 00 00 09");
  EXPECT_EQ(ShowTree(pending_),
            "no(no(ex(-, cn{100}()), ex(-, cn{104}())), nx(-, cn{102}()))");
}

TEST_F(DriverTest, PrototypeWithoutBody) {
  EXPECT_EQ(run_.Failure([] {
    int32_t end = 0;
    Node* pending = nullptr;
    CodeGen(100, &end, &pending,
            ParseTree("fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no()), -, fn{2}(), -)"));
  }),
            "\r\nFunction f has a prototype but no body\r\nNested error");
}

TEST_F(DriverTest, FailedFunctionNamesTheLastLine) {
  int32_t next = 0;
  PutScratchWord(300, LastLineAddr, &next);
  // A pointer local whose place is no frame offset: the releases cannot be generated.
  EXPECT_EQ(run_.Failure([] {
    int32_t end = 0;
    Node* pending = nullptr;
    CodeGen(100, &end, &pending,
            ParseTree("fn{\"f\"}(-, xf{1}(-, -, nn{0}(), no(vr(-, vr(-, -, -, cn{}())))), -, "
                      "fn{2}(), cn{1}())"));
  }),
            "\r\nCompile failed generating code for f near line #300\r\nNested error");
}

TEST(Driver, StrayTreesAreRefused) {
  for (const char* tree : {"qu()", "ar{2}(-, ty(), cn{3}())", "io{23}(-, -, -, -)", "bt(of{7}())"}) {
    testsupport::ImageRun run;
    EXPECT_EQ(run.Failure([&] {
      int32_t end = 0;
      Node* pending = nullptr;
      CodeGen(100, &end, &pending, ParseTree(tree));
    }),
              "\r\nOops (CodeGen)\r\nNested error")
        << tree;
  }
}

}  // namespace
