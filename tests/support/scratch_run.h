// Helpers for compiler tests: a fresh scratch directory as the working directory,
// source files written into it, runs of code that may abort, the console captured,
// and files read back as bytes.
//
//   ScratchRun run;                        // fresh directory, now the working directory
//   run.Write("p.yrn", "void main() {}\r\n");
//   run.UseSource("p.yrn");                // FileNameBuffer
//   ASSERT_TRUE(run.Init());               // InitRuntime; false when it aborted
//   bool finished = run.Run([] { ... });   // false when the code aborted (AbortRun)
//   run.Finish();                          // FinishRuntime, aborts caught
//   std::string trace = run.Read("KIVdbg.txt");
//   auto result = run.Compile("p.yrn");    // a whole run: exit status and console text
//
// Each ScratchRun starts from the run-time state of a new process (FreshRuntimeState). The
// destructor restores the working directory and removes the scratch directory.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/streams.h"
#include "yrnc/run.h"

namespace testsupport {

// The run-time library as a new process has it, whatever an earlier test in this process
// left behind (an aborted run, a trace still open, a fixed tick): every file closed, every
// table empty, the trace off, the clock running, no run begun or finished.
inline void FreshRuntimeState() {
  ResetRuntime();
  SetFixedTick(-1);
}

// Redirects standard output into a file until Take() (or destruction).
class ConsoleCapture {
 public:
  ConsoleCapture() {
    std::fflush(stdout);
    char path[] = "/tmp/yrnc-console-XXXXXX";
    fd_ = ::mkstemp(path);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    path_ = path;
    saved_ = ::dup(1);
    ::dup2(fd_, 1);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  ~ConsoleCapture() { Stop(); }

  // Ends the capture and returns everything written to standard output.
  std::string Take() {
    Stop();
    return text_;
  }

 private:
  void Stop() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
    std::ifstream in(path_, std::ios::binary);
    text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  int fd_ = -1;
  int saved_ = -1;
  std::string path_;
  std::string text_;
};

class ScratchRun {
 public:
  ScratchRun() {
    const char* base = std::getenv("TEST_TMPDIR");
    std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "yrnc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    FreshRuntimeState();
  }
  ScratchRun(const ScratchRun&) = delete;
  ScratchRun& operator=(const ScratchRun&) = delete;
  ~ScratchRun() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  const std::filesystem::path& Dir() const { return dir_; }

  // Writes bytes exactly as given (no line-end translation).
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // Names the source file of the next run.
  void UseSource(const std::string& name) const {
    std::strncpy(FileNameBuffer, name.c_str(), sizeof FileNameBuffer - 1);
    FileNameBuffer[sizeof FileNameBuffer - 1] = '\0';
  }

  // Runs code that may end the compile; false when it aborted to main.
  template <class F>
  bool Run(F&& f) {
    try {
      f();
      return true;
    } catch (const AbortRun& abort) {
      aborted_ = true;
      lastAbort_ = abort;
      return false;
    }
  }

  // InitRuntime; false when a file could not be opened.
  bool Init() {
    return Run([] { InitRuntime(); });
  }

  // Writes the source file, makes it the source and starts the run.
  bool Start(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    UseSource(name);
    return Init();
  }

  // FinishRuntime as main calls it; a fatal error inside it is caught.
  void Finish() {
    Run([] { FinishRuntime(); });
  }

  // A whole run as main makes it, with the console captured.
  struct Result {
    int status;
    std::string console;
  };
  Result Compile(const std::string& source) {
    ConsoleCapture capture;
    int status = CompileRun(source.c_str());
    return Result{status, capture.Take()};
  }

  bool Aborted() const { return aborted_; }
  const AbortRun& LastAbort() const { return lastAbort_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
  bool aborted_ = false;
  AbortRun lastAbort_{};
};

// A whole program compiled as p.yrn in a scratch directory of its own: the exit status and
// the text of the output file.
struct CompiledProgram {
  int status;
  std::string ftx;
};
inline CompiledProgram CompileProgram(const std::string& source) {
  ScratchRun run;
  run.Write("p.yrn", source);
  const int status = run.Compile("p.yrn").status;
  return CompiledProgram{status, run.Read("p.ftx")};
}

// The output file of a compile that a message ended: it ends with CR LF, the message, CR LF
// and "Nested error".
inline bool EndsWithMessage(const std::string& ftx, const std::string& message) {
  return ftx.ends_with("\r\n" + message + "\r\nNested error");
}

}  // namespace testsupport
