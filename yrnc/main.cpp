// yrnc: compiles one YRN source file into a text disk image.
#include <pthread.h>

#include <cstdio>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "yrnc/run.h"

namespace {

// The compile recurses once per grammar rule; deep nesting in a source must end with
// the rule stack's own message, never with an overflow of the machine stack, so the
// compile runs on a thread of its own with a stack far larger than the rule stack needs.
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

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '\0')) {
    std::fprintf(stderr, "usage: yrnc [FILE]\n");
    return ExitCantOpen;
  }
  ApplyTickSetting();
  CompileJob job{argc == 2 ? argv[1] : nullptr, ExitFailed};
  pthread_attr_t attr;
  pthread_t worker;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, CompileStackBytes) == 0 &&
      pthread_create(&worker, &attr, RunCompile, &job) == 0) {
    pthread_join(worker, nullptr);
  } else {
    RunCompile(&job);  // no worker thread to be had: compile on the main thread
  }
  std::fflush(stdout);
  return job.status;
}
