// One whole compile: the run-time library and the scanner start, the start rule runs,
// the verdict goes into the trace and the run finishes.
#include "yrnc/run.h"

#include <pthread.h>

#include <cstddef>
#include <cstdio>

#include "parser/exactness.h"
#include "parser/parser.h"
#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/streams.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "runtime/writers.h"
#include "scanner/scanner.h"

namespace {

constexpr size_t CompileStackBytes = size_t{512} << 20;

struct CompileJob {
  const char* sourceName;
  int status;
};

void* RunCompile(void* arg) {
  auto* job = static_cast<CompileJob*>(arg);
  job->status = CompileRun(job->sourceName);
  return nullptr;
}

}  // namespace

int CompileRun(const char* sourceName) {
  int status = ExitFailed;
  try {
    try {
      // Without a name the run asks for one, as the first run of a process does.
      if (sourceName != nullptr) {
        SetSourceName(sourceName);
      } else {
        FileNameBuffer[0] = '\0';
      }
      ForgetNotedFacts();
      if (InitRuntime() != 0) {
        OutHeaderDue = true;
        InitScanner();
        int ok = YRNang();
        // A success whose output file was cut short (a full disk) is none.
        CompileSucceeded = ok != 0 && StreamWhole(OutStream);
        TracePrint(CompileSucceeded ? "Success" : "Failed");
        if (CompileSucceeded) {
          status = ExitSuccess;
        } else {
          // A quiet failure, or an output file cut short, leaves no "0" of an earlier run
          // behind in the exit file.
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
  FlushConsole();
  // Files that could not be written whole outweigh the compile's own verdict.
  if (ReportWriteErrors()) status = ExitWriteFailed;
  return status;
}

int CompileRunOnLargeStack(const char* sourceName) {
  CompileJob job{sourceName, ExitFailed};
  pthread_attr_t attr;
  pthread_t worker;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, CompileStackBytes) == 0 &&
              pthread_create(&worker, &attr, RunCompile, &job) == 0;
    pthread_attr_destroy(&attr);
  }
  if (started) {
    pthread_join(worker, nullptr);
  } else {
    RunCompile(&job);
  }
  return job.status;
}

void ReleaseRunMemory() {
  ForgetNotedFacts();
  ForgetKeptLookups();
  ReleaseNodeStorage();
  AllocImage(0);
}
