// One whole compile: the run-time library and the scanner start, the start rule runs,
// the verdict goes into the trace and the run finishes.
#include "yrnc/run.h"

#include <cstdio>

#include "parser/parser.h"
#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "scanner/scanner.h"

int CompileRun(const char* sourceName) {
  int status = ExitFailed;
  try {
    try {
      if (sourceName != nullptr) SetSourceName(sourceName);
      if (InitRuntime() != 0) {
        InitScanner();
        int ok = YRNang();
        CompileSucceeded = ok != 0;
        TracePrint(ok != 0 ? "Success" : "Failed");
        if (ok != 0) {
          status = ExitSuccess;
        } else {
          // A quiet failure leaves no "0" of an earlier run behind in the exit file.
          WriteExitFile(true);
        }
      }
    } catch (const AbortRun& abort) {
      status = abort.status;
    }
    FinishRuntime();
  } catch (const AbortRun& abort) {
    // A fatal error inside the finish (a runaway trace) ends the run as failed.
    status = abort.status;
  }
  std::fflush(stdout);
  return status;
}
