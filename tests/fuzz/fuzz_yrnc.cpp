// Fuzz target over a whole yrnc compile, in process. Each input becomes the source file of a
// scratch directory and is compiled as the program compiles it, on one worker thread with a
// stack as large as the program's compile thread has (made once: a thread per input would
// cost the sanitizers' set-up of its whole stack each time); the run sets every table back
// as in a new process when it starts, and the trees and the image are freed after it, so
// one process runs every input alike.
//
// Built with YRNC_FUZZ_GENERATED the input is not the source: its bytes are the choices of
// the program generator, so that every input is a valid program and mutations reach the
// code generator rather than the parser's error paths. With YRNC_FUZZ_EXPECT_SUCCESS=1 in
// the environment a generated program that does not compile stops the run with its source
// and the output file's last line on stderr.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "yrnc/run.h"
#ifdef YRNC_FUZZ_GENERATED
#include "tests/fuzz/program_generator.h"
#endif

namespace {

#ifdef YRNC_FUZZ_GENERATED
constexpr size_t MaxChoiceBytes = 4096;
#else
// Larger sources compile correctly but slowly under the sanitizers.
constexpr size_t MaxSourceBytes = 16384;
#endif
constexpr char SourceName[] = "fuzz.yrn";

std::filesystem::path ScratchDir;
bool ExpectSuccess = false;

// The worker: takes one source name at a time and compiles it. Plain pthread objects, which
// have no destructor to wait for the worker at exit.
constexpr size_t WorkerStackBytes = size_t{512} << 20;
pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t Wake = PTHREAD_COND_INITIALIZER;
const char* Job = nullptr;
int JobStatus = 0;
bool JobDone = false;

void* Worker(void*) {
  for (;;) {
    pthread_mutex_lock(&Lock);
    while (Job == nullptr) pthread_cond_wait(&Wake, &Lock);
    const char* name = Job;
    pthread_mutex_unlock(&Lock);
    int status = CompileRun(name);
    pthread_mutex_lock(&Lock);
    Job = nullptr;
    JobStatus = status;
    JobDone = true;
    pthread_cond_broadcast(&Wake);
    pthread_mutex_unlock(&Lock);
  }
  return nullptr;
}

void StartWorker() {
  pthread_attr_t attr;
  pthread_t worker;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, WorkerStackBytes) != 0 ||
      pthread_create(&worker, &attr, Worker, nullptr) != 0) {
    std::perror("worker thread");
    std::abort();
  }
  pthread_attr_destroy(&attr);
  pthread_detach(worker);
}

int CompileOnWorker(const char* name) {
  pthread_mutex_lock(&Lock);
  Job = name;
  JobDone = false;
  pthread_cond_broadcast(&Wake);
  while (!JobDone) pthread_cond_wait(&Wake, &Lock);
  int status = JobStatus;
  pthread_mutex_unlock(&Lock);
  return status;
}

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  if (!ScratchDir.empty()) std::filesystem::remove_all(ScratchDir, ec);
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The run writes its output, trace and exit files into the working directory: a memory
  // file system where there is one, since rewriting files on a disk waits for the disk.
  const char* base = std::getenv("YRNC_FUZZ_DIR");
  std::string root = base != nullptr && *base != '\0' ? base : std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = root + "/yrnc-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  ScratchDir = pattern;
  std::filesystem::current_path(ScratchDir);
  std::atexit(RemoveScratch);
  // The console text of each run (statistics, replays) is not wanted; a fixed clock keeps
  // the progress echo the same from run to run.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  SetFixedTick(16);
  const char* expect = std::getenv("YRNC_FUZZ_EXPECT_SUCCESS");
  ExpectSuccess = expect != nullptr && std::string(expect) == "1";
  StartWorker();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source;
#ifdef YRNC_FUZZ_GENERATED
  if (size > MaxChoiceBytes) return 0;
  yrngen::ByteChoices choices(data, size);
  yrngen::Options options;
  options.targetBytes = 200 + choices.Below(3000);
  options.references = choices.Below(8) != 0;
  source = yrngen::Generate(choices, options);
#else
  if (size > MaxSourceBytes) return 0;
  source.assign(reinterpret_cast<const char*>(data), size);
#endif
  {
    std::ofstream out(SourceName, std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
  }
  int status = CompileOnWorker(SourceName);
  ReleaseRunMemory();
  if (ExpectSuccess && status != ExitSuccess) {
    std::string output = ReadFile("fuzz.ftx");
    std::fprintf(stderr, "%s\n---- the compile failed (status %d); its output ends:\n%s\n", source.c_str(), status,
                 output.substr(output.size() > 300 ? output.size() - 300 : 0).c_str());
    std::abort();
  }
  return 0;
}
