// A run for code-generation tests: a scratch run on a one-line source with its streams
// open and a fresh, all-zero code image of 32768 cells.
//
//   testsupport::ImageRun run;                       // streams open, image allocated
//   PutConstant(300, 100, &next);
//   EXPECT_EQ(testsupport::ImageHex(100, next), "01 01 2C");
//   std::string out = run.Failure([] { PutBy(1, 32768, &next); });
//   EXPECT_EQ(out, "\r\nToo much code @32768\r\nNested error");
//   std::string trace = run.Trace();                 // after Finish() or a failure
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/driver.h"
#include "runtime/trace.h"
#include "tests/support/scratch_run.h"

namespace testsupport {

class ImageRun {
 public:
  ImageRun() {
    if (!run_.Start("t.yrn", "\r")) ADD_FAILURE() << "the run did not start";
    if (AllocImage(32768) != 1) ADD_FAILURE() << "no image";
    TraceLevel = 0;
  }
  ImageRun(const ImageRun&) = delete;
  ImageRun& operator=(const ImageRun&) = delete;
  ~ImageRun() {
    TraceLevel = 0;
    ConsoleCapture console;
    run_.Finish();
    console.Take();
  }

  // Runs f, which must end the compile, and gives the output file's text after it (the
  // message and the fatal message, each after a line end). The console is captured.
  template <class F>
  std::string Failure(F&& f) {
    ConsoleCapture console;
    const bool finished = run_.Run(f);
    console.Take();
    if (finished) {
      ADD_FAILURE() << "the compile did not end";
      return "";
    }
    return run_.Read("t.ftx");
  }

  // Runs f, which must not end the compile; false when it did.
  template <class F>
  bool Runs(F&& f) {
    ConsoleCapture console;
    const bool finished = run_.Run(f);
    console.Take();
    return finished;
  }

  // Finishes the run (files closed) and gives the trace file's text.
  std::string Trace() {
    ConsoleCapture console;
    run_.Finish();
    console.Take();
    return run_.Read("KIVdbg.txt");
  }

  ScratchRun& Scratch() { return run_; }

 private:
  ScratchRun run_;
};

}  // namespace testsupport
