// A test that starts with fresh global tables: a scratch run on a one-line source with the
// run-time library and the scanner started, as a compile starts them. String tables, sets,
// the rule stack, watch slots and the keyword words (interned first, as in a compile) are
// new; the trace level is 0. Everything of rtlibtest::LibRun is at hand: Traced(level, f)
// gives the trace text of f, FatalOf(f) the message that ended it, run_ the scratch run.
//
//   class DecorateTest : public testsupport::FreshRun {};
//   TEST_F(DecorateTest, ...) {
//     Node* t = testsupport::ParseTree("wh(-, -)");
//     EXPECT_FALSE(Runs([&] { Decorate(1, nullptr); }));
//     EXPECT_EQ(Output(), "\r\nOops (Decorate)\r\nNested error");
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/treeprint.h"
#include "scanner/scanner.h"
#include "tests/runtime/test_tree_support.h"

namespace testsupport {

class FreshRun : public rtlibtest::LibRun {
 protected:
  void SetUp() override {
    LibRun::SetUp();
    ScopesOpened = 0;  // symbol-list cells print without levels until a scope is opened
    ASSERT_TRUE(run_.Run([] { InitScanner(); }));
  }

  // Runs f; false when it ended the compile (a fatal error).
  // The console (the replay of a fatal end) is captured and dropped.
  template <class F>
  bool Runs(F&& f) {
    ConsoleCapture console;
    return run_.Run(f);
  }

  // The trace text of f at the given level (see LibRun), the console captured.
  std::string Traced(int32_t level, auto&& f) {
    ConsoleCapture console;
    return LibRun::Traced(level, f);
  }

  // Finishes the run and gives the whole output file.
  std::string Output() {
    ConsoleCapture console;
    run_.Finish();
    return run_.Read("t.ftx");
  }
};

}  // namespace testsupport
