// Storage access code: the bytes of every place form in every mode, the in-place folding of
// ki, of-of and of-gl places, frame offsets beyond the one-instruction forms, byte variables
// at odd offsets, and what the code does on the test machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/generate.h"
#include "tests/codegen/gen_fixture.h"

using testsupport::ParseTree;
using testsupport::ShowTree;

namespace {

class GenVarAccTest : public gentest::GenTest {};

TEST_F(GenVarAccTest, PlaceFormsAndModes) {
  struct Case {
    const char* place;
    int32_t mode;
    const char* bytes;
    const char* after;  // the place after the call, when it is rewritten
  };
  const std::vector<Case> cases = {
      {"of{6}()", 1, "40 03", nullptr},
      {"of{6}()", -1, "50 03", nullptr},
      {"of{6}()", 0, "3F 02 26 1C", nullptr},
      {"of{0}()", 0, "3F 02", nullptr},
      {"of{-2}()", 1, "4F FF", nullptr},
      {"of{-2}()", -1, "5F FF", nullptr},
      {"of{-4}()", 0, "3F 02 3C 1C", nullptr},
      {"of{8}()", 2, "3F 02 27 1C 0C 01 00 FF 19", nullptr},
      {"bt(of{8}())", -1, "3F 02 28 1C 20 07", nullptr},
      {"of{1}()", 2, "3F 02 0C 01 00 FF 19", nullptr},
      {"cn{-32}()", -1, "01 FF E0 0D", nullptr},
      {"cn{100}()", 2, "01 00 63 0C 01 00 FF 19", nullptr},
      {"bt(cn{100}())", -1, "01 00 64 20 07", nullptr},
      {"cn{5}()", 0, "25", nullptr},
      {"cn{5}()", 1, "25 0C", nullptr},
      {"gl{4}()", -1, "40 00 24 1C 0D", nullptr},
      {"gl()", 1, "40 00 0C", nullptr},
      {"of{3}(gl{2}())", -1, "40 00 25 1C 0D", "gl{5}()"},
      {"of{4}(of{6}())", -1, "50 05", "of{10}(-)"},
      {"ki(of{4}(dr(of{6}())))", -1, "40 03 24 1C 0D", "of{4}(dr(of{6}()))"},
      {"ad(of{6}(), mp(dr(of{14}()), cn{2}()))", -1, "3F 02 26 1C 40 07 22 1E 1C 0D", nullptr},
      {"bt(ad(of{6}(), dr{1}(of{8}())))", -1,
       "3F 02 26 1C 3F 02 27 1C 0C 01 00 FF 19 1C 20 07", nullptr},
      {"ad(of{6}(), cn{4}())", 2, "3F 02 26 1C 24 1C 21 1D 0C 01 00 FF 19", nullptr},
      {"of{2}(dr(of{6}()))", 1, "40 03 22 1C 0C", nullptr},
      {"of{0}(in())", 0, "3F 02", nullptr},
      {"dr(of{6}())", 0, "40 03", nullptr},
      {"in()", -2, "3F 02 20 07", nullptr},
  };
  for (const Case& c : cases) {
    Node* place = ParseTree(c.place);
    EXPECT_EQ(Access(place, c.mode), c.bytes) << c.place << " mode " << c.mode << "\n"
                                              << testsupport::DisassembleCells(100, end_);
    EXPECT_EQ(pending_, nullptr) << c.place;
    if (c.after != nullptr) {
      EXPECT_EQ(ShowTree(place), c.after) << c.place;
    }
  }
}

// Frame places beyond the 12-bit word index use the address form.
TEST_F(GenVarAccTest, FrameOffsetsBeyondTheWordIndex) {
  struct Case {
    const char* place;
    int32_t mode;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"of{4094}()", 1, "47 FF"},
      {"of{4094}()", -1, "57 FF"},
      {"of{-4096}()", 1, "48 00"},
      {"of{-4096}()", -1, "58 00"},
      {"of{4096}()", 1, "3F 02 01 10 00 1C 0C"},
      {"of{4096}()", -1, "3F 02 01 10 00 1C 0D"},
      {"of{-4098}()", 1, "3F 02 01 EF FE 1C 0C"},
      {"of{6000}()", -1, "3F 02 01 17 70 1C 0D"},
      {"of{6001}()", 2, "3F 02 01 17 70 1C 0C 01 00 FF 19"},
      {"bt(of{6001}())", -1, "3F 02 01 17 71 1C 20 07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Access(ParseTree(c.place), c.mode), c.bytes) << c.place << " mode " << c.mode;
  }
}

// A byte variable lives in the low byte of its word: its place is one past the slot, at an
// odd offset, and byte fetch and store address exactly that byte.
TEST_F(GenVarAccTest, ByteVariablesAtOddOffsets) {
  struct Case {
    const char* place;
    int32_t mode;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"of{7}()", 2, "3F 02 26 1C 0C 01 00 FF 19"},
      {"bt(of{7}())", -1, "3F 02 27 1C 20 07"},
      {"of{-1}()", 2, "3F 02 3E 1C 0C 01 00 FF 19"},
      {"bt(of{-1}())", -1, "3F 02 3F 1C 20 07"},
      {"gl{7}()", 2, "40 00 27 1C 21 1D 0C 01 00 FF 19"},
      {"bt(gl{7}())", -1, "40 00 27 1C 20 07"},
      {"of{1}(gl{6}())", 2, "40 00 27 1C 21 1D 0C 01 00 FF 19"},
      // the use places of byte variables before folding: of{1} over the slot's place
      {"of{1}(of{6}())", 2, "3F 02 26 1C 0C 01 00 FF 19"},
      {"bt(of{1}(of{-2}()))", -1, "3F 02 3F 1C 20 07"},
      {"of{1}(of{6}(gl()))", 2, "40 00 27 1C 21 1D 0C 01 00 FF 19"},
      {"bt(of{1}(of{6}(gl())))", -1, "40 00 27 1C 20 07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Access(ParseTree(c.place), c.mode), c.bytes) << c.place << " mode " << c.mode;
  }
}

// Places over a computed base, which MultiOpt leaves as they are, are generated directly.
TEST_F(GenVarAccTest, ComputedBasesAreGeneratedDirectly) {
  struct Case {
    const char* place;
    int32_t mode;
    const char* bytes;
  };
  // The base dr(ad(of{6}(), dr(of{8}()))): a reference fetched from an element of a local
  // array at a computed index.
  const std::vector<Case> cases = {
      {"ki(of{4}(dr(ad(of{6}(), dr(of{8}())))))", 1, "3F 02 26 1C 40 04 1C 0C 24 1C 0C"},
      {"of{2}(of{4}(dr(ad(of{6}(), dr(of{8}())))))", -1, "3F 02 26 1C 40 04 1C 0C 24 1C 22 1C 0D"},
      {"ki(ki(of{2}(dr(ad(of{6}(), dr(of{8}()))))))", 0, "3F 02 26 1C 40 04 1C 0C 22 1C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Access(ParseTree(c.place), c.mode), c.bytes) << c.place << " mode " << c.mode
                                                           << "\n" << testsupport::DisassembleCells(100, end_);
  }
}

// A member reached through a reference: the reference is checked for null (04 11 C0 02 21
// 09, a procedure's first check) before the field's offset is added. MultiOpt cannot fold
// past the check, so the place is generated as it stands, in every mode.
TEST_F(GenVarAccTest, MembersThroughACheckedReference) {
  struct Case {
    const char* place;
    int32_t mode;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"ki(of{4}(un(dr(of{6}()))))", -1, "40 03 04 11 C0 02 21 09 24 1C 0D"},
      {"ki(dr(of{4}(un(dr(of{6}())))))", 0, "40 03 04 11 C0 02 21 09 24 1C 0C"},
      // a byte field at 3: fetched as the word at 2, stored with 20 07
      {"ki(dr{1}(of{3}(un(dr(of{6}())))))", 0, "40 03 04 11 C0 02 21 09 22 1C 0C 01 00 FF 19"},
      {"bt(ki(of{3}(un(dr(of{6}())))))", -1, "40 03 04 11 C0 02 21 09 23 1C 20 07"},
      // a global reference, and an element of an array field
      {"ki(of{2}(un(dr(of{4}(gl())))))", 1, "40 00 24 1C 0C 04 11 C0 02 21 09 22 1C 0C"},
      {"of{2}(ki(of{4}(un(dr(of{6}())))))", -1, "40 03 04 11 C0 02 21 09 24 1C 22 1C 0D"},
  };
  for (const Case& c : cases) {
    AllocImage(ImageCells);  // no check of an earlier case to jump to
    EXPECT_EQ(Access(ParseTree(c.place), c.mode), c.bytes) << c.place << " mode " << c.mode
                                                           << "\n" << testsupport::DisassembleCells(100, end_);
  }
}

// Frame words far out and byte variables, run on the machine.
TEST_F(GenVarAccTest, RunsOnTheMachine) {
  struct Case {
    const char* tree;
    std::vector<int32_t> locals;
    int32_t value;
  };
  const std::vector<Case> cases = {
      // a byte variable in the low byte of the word at 6, read through offset 7
      {"dr{1}(of{7}())", {0x1241}, 0x41},
      {"dr{1}(gl{7}())", {0x1241}, 0x41},
      {"dr{1}(of{1}(gl{6}()))", {0x1241}, 0x41},
      {"dr(of{6}())", {0x1241}, 0x1241},
      {"dr{1}(of{6}())", {0x1241}, 0x12},
      {"dr{1}(of{9}())", {1, 0x00F3}, 0xF3},
      {"dr{1}(cn{7}())", {}, 0xF0},  // byte 7 of the image: the pool root's low byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value(c.tree, c.locals), c.value) << c.tree;
  }
}

TEST_F(GenVarAccTest, ByteStoresChangeOnlyTheirByte) {
  // store 0x66 into the byte at offset 7 and 0x77 into the byte at global offset 8,
  // then push the words at 6 and 8.
  testsupport::Machine m = RunCode(
      "no(no(as(-, bt(of{7}()), cn{102}(), -), as(-, bt(gl{8}()), cn{119}(), -)), "
      "ad(dr(of{6}()), dr(of{8}())))",
      {0x1241, 0x3344});
  ASSERT_EQ(m.End(), testsupport::RunEnd::Halt) << m.Report() << "\n" << disassembly_;
  EXPECT_EQ(m.Word(m.GlobalBase() + 6), 0x1266);
  EXPECT_EQ(m.Word(m.GlobalBase() + 8), 0x7744);
  EXPECT_EQ(m.Top() & 0xFFFF, 0x1266 + 0x7744);
}

TEST_F(GenVarAccTest, FrameWordsBeyond4KB) {
  // 2600 zero words (offsets 6..5204), then 77 stored at 5000 and read back, and the word at
  // 4998 below it untouched.
  testsupport::Machine m = RunCode(
      "no(no(zz{2600}(-), as(-, of{5000}(), cn{77}(), -)), ad(dr(of{5000}()), dr(of{4998}())))");
  ASSERT_EQ(m.End(), testsupport::RunEnd::Halt) << m.Report() << "\n" << disassembly_;
  EXPECT_EQ(m.Top(), 77);
  EXPECT_EQ(m.Word(m.GlobalBase() + 5000), 77);
  EXPECT_EQ(m.StackDepth(), 2601);
}

// The reference that an access holds across a call in an index: the first un below the
// place (through bt, ki, of and the bases of rx and ad) when an index passed on the way
// calls; none for a place without such a call or without a reference under it.
TEST(HeldReference, OfPlaces) {
  struct Case {
    const char* place;
    const char* held;  // "-" for none
  };
  const std::vector<Case> cases = {
      {"rx{-2}(un(dr(gl{6}())), mp(fc{2}(), cn{2}()))", "un(dr(gl{6}()))"},
      {"rx{-2}(un(dr(gl{6}())), mp(dr(of{6}()), cn{2}()))", "-"},
      {"ad(un(dr(gl{6}())), ng(su(cn{1}(), fc{2}())))", "un(dr(gl{6}()))"},
      {"bt(rx{-1}(un(dr(of{6}())), fc{2}()))", "un(dr(of{6}()))"},
      // a fixed array in an object: the object is held
      {"rx{4}(ki(of{2}(un(dr(gl{6}())))), fc{2}())", "un(dr(gl{6}()))"},
      // a fixed row of an open array, read at a constant offset in the row
      {"of{2}(rx{-6}(un(dr(gl{6}())), fc{2}()))", "un(dr(gl{6}()))"},
      // fixed arrays in the frame and in the global area are never released
      {"rx{8}(of{6}(), fc{2}())", "-"},
      {"rx{8}(gl{6}(), fc{2}())", "-"},
      // a row of an array of arrays: held for a call in its own index only; the fetch of the
      // row holds the outer array for the call below it
      {"rx{-2}(un(dr(rx{-2}(un(dr(gl{6}())), fc{2}()))), dr(of{6}()))", "-"},
      {"rx{-2}(un(dr(rx{-2}(un(dr(gl{6}())), fc{2}()))), fc{3}())",
       "un(dr(rx{-2}(un(dr(gl{6}())), fc{2}())))"},
      {"dr(gl{6}())", "-"},
      {"fc{2}()", "-"},
  };
  for (const Case& c : cases) {
    Node* held = codegen::HeldReference(ParseTree(c.place));
    EXPECT_EQ(held == nullptr ? "-" : ShowTree(held), c.held) << c.place;
  }
}

// The reference that a call holds for an argument that passes an address: the first un below
// the argument's place (through ki, of, rx, ad and bt) unless it is loaded from a frame word;
// none for an argument that is a value.
TEST(AddressOwner, OfArguments) {
  struct Case {
    const char* argument;
    const char* owner;  // "-" for none
  };
  const std::vector<Case> cases = {
      // an object's fixed array, the object in a global
      {"ki(of{4}(un(dr(gl{6}()))))", "un(dr(gl{6}()))"},
      // the object in a local or a parameter, which keeps its count
      {"ki(of{4}(un(dr(of{6}()))))", "-"},
      {"ki(of{4}(un(dr(of{-2}()))))", "-"},
      // an address taken in an open array held by an object in a local
      {"of{2}(un(dr(of{2}(un(dr(of{6}()))))))", "un(dr(of{2}(un(dr(of{6}())))))"},
      // an element's address at an index that calls
      {"rx{-2}(un(dr(gl{6}())), fc{2}())", "un(dr(gl{6}()))"},
      {"bt(ad(un(dr(gl{6}())), dr(of{6}())))", "un(dr(gl{6}()))"},
      // a reference whose own path calls: counted where the argument reads it
      {"of{2}(un(dr(rx{-2}(un(dr(gl{6}())), fc{2}()))))",
       "un(dr(rx{-2}(un(dr(gl{6}())), fc{2}())))"},
      // fixed arrays in the frame and in the global area, and values
      {"of{6}()", "-"},
      {"of{6}(gl())", "-"},
      {"dr(ki(of{4}(un(dr(gl{6}())))))", "-"},
      {"un(dr(gl{6}()))", "-"},
      {"fc{2}()", "-"},
  };
  for (const Case& c : cases) {
    Node* owner = codegen::AddressOwner(ParseTree(c.argument));
    EXPECT_EQ(owner == nullptr ? "-" : ShowTree(owner), c.owner) << c.argument;
  }
}

// The slots that the calls in a tree hold at once: one per held argument of a call, while
// its arguments and the call run; calls one after the other share them. A push (a local's
// initial value) pushes its own.
TEST(SlotsNeeded, OfTrees) {
  const std::string ov = "at(-, ki(of{4}(un(dr(gl{6}())))), pt())";
  auto call = [](const std::string& arguments) { return "fc{2}(-, " + arguments + ", nt(), nn())"; };
  const std::string held = call(ov);
  struct Case {
    std::string tree;
    int32_t slots;
  };
  const std::vector<Case> cases = {
      {held, 1},
      {call("at(at(-, ki(of{4}(un(dr(of{6}())))), pt()), cn{1}(), -)"), 0},
      {call("at(" + ov + ", ki(of{4}(un(dr(gl{8}())))), pt())"), 2},
      // a call in an argument, before or after the held one, takes the slots after it
      {call("at(" + ov + ", " + held + ", -)"), 2},
      {call("at(at(-, " + held + ", -), ki(of{4}(un(dr(gl{8}())))), pt())"), 2},
      // in sequence: two operands, and a call statement after another
      {"ad(" + held + ", " + held + ")", 1},
      {"fc{2}(" + held + ", " + ov + ", nt(), nn())", 1},
      {"if(-, gr(" + held + ", cn{0}()), as(-, of{6}(), " + held + ", -), -)", 1},
      // a local's initial value
      {"as(vr(-, ty(), -, of{8}()), -, " + held + ", -)", 0},
      {"no(as(vr(-, ty(), -, of{8}()), -, " + held + ", -), " + held + ")", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codegen::SlotsNeeded(ParseTree(c.tree)), c.slots) << c.tree;
  }
}

}  // namespace
