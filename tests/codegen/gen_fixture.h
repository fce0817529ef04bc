// Code-generation tests: trees written in the tree notation, generated into a fresh image,
// their bytes compared, and the code run on the test machine inside a program shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "runtime/driver.h"
#include "tests/support/code_image.h"
#include "tests/support/disassembler.h"
#include "tests/support/image_run.h"
#include "tests/support/machine.h"
#include "tests/support/tree_notation.h"

namespace gentest {

class GenTest : public ::testing::Test {
 protected:
  // CodeGen of the tree at `at`; the bytes written, as hex. Fails the test when CodeGen
  // fails or ends the compile.
  std::string Gen(const std::string& tree, int32_t at = 100) { return GenTree(testsupport::ParseTree(tree), at); }

  std::string GenTree(Node* t, int32_t at = 100) {
    int32_t end = at;
    pending_ = nullptr;
    int result = 0;
    if (!run_.Runs([&] { result = CodeGen(at, &end, &pending_, t); })) {
      ADD_FAILURE() << "the compile ended";
      return "";
    }
    EXPECT_EQ(result, 1);
    end_ = end;
    return testsupport::ImageHex(at, end);
  }

  // GenVarAcc of the place at `at` in the mode; the bytes written.
  std::string Access(Node* place, int32_t mode, int32_t at = 100) {
    int32_t end = at;
    pending_ = nullptr;
    int result = 0;
    if (!run_.Runs([&] { result = GenVarAcc(mode, at, &end, &pending_, place); })) {
      ADD_FAILURE() << "the compile ended";
      return "";
    }
    EXPECT_EQ(result, 1);
    end_ = end;
    return testsupport::ImageHex(at, end);
  }

  // Runs the code of `tree` as the start-up code of a shell program after pushing the
  // words of `locals` (the start-up frame's words at offsets 6, 8, ...; the global area
  // too, as the start-up frame is the global base), in a fresh image. The machine after the
  // run.
  testsupport::Machine RunCode(const std::string& tree, const std::vector<int32_t>& locals = {}) {
    AllocImage(ImageCells);  // a fresh image: no code and no scratch words of earlier runs
    int32_t at = testsupport::BeginShell(1);
    for (int32_t v : locals) PutConstant(v, at, &at);
    const int32_t start = at;
    Gen(tree, at);
    testsupport::EndShell(end_);
    testsupport::Machine m(testsupport::ImageOfSize());
    m.Run();
    disassembly_ = testsupport::DisassembleCells(start, end_);
    return m;
  }

  // The value that the code of `tree` leaves on top of the locals; the run must halt.
  int32_t Value(const std::string& tree, const std::vector<int32_t>& locals = {}) {
    testsupport::Machine m = RunCode(tree, locals);
    EXPECT_EQ(m.End(), testsupport::RunEnd::Halt) << tree << ": " << m.Report() << "\n" << disassembly_;
    EXPECT_EQ(m.StackDepth(), static_cast<int32_t>(locals.size()) + 1) << tree << "\n" << disassembly_;
    return m.Top();
  }

  testsupport::ImageRun run_;
  Node* pending_ = nullptr;
  int32_t end_ = 0;
  std::string disassembly_;
};

}  // namespace gentest
