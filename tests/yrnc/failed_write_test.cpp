// Files that cannot be written whole: the program run in a process of its own under a file size
// limit (its default SIGXFSZ action left as it is), with standard output on a full device or
// closed. Each file that could not be written is named on standard error with its reason, the
// exit status is 3, and the exit file never says "0"; the console alone failing leaves the files
// as a run without the failure writes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/program_generator.h"
#include "tests/support/scratch_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchRun;

// How the program is started: its one argument (none: it asks for the name), its standard
// input's text, where its standard output goes, and its file size limit in bytes (-1: none).
struct Launch {
  std::vector<std::string> args{"p.yrn"};
  std::string input;
  enum { Captured, FullDevice, Closed } console = Captured;
  bool closeInput = false;
  long long sizeLimit = -1;
};

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string console;
  std::string errors;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  ::close(fd);
  return text;
}

// Runs yrnc in dir. Standard output and error are pipes, which no size limit cuts short.
Ran RunYrnc(const fs::path& dir, const Launch& setup) {
  Ran ran;
  std::vector<std::string> argv{YRNC_BINARY};
  argv.insert(argv.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  int out[2], err[2], in[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(in) != 0) return ran;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], 0);
    ::dup2(err[1], 2);
    if (setup.console == Launch::Captured) ::dup2(out[1], 1);
    if (setup.console == Launch::FullDevice) ::dup2(::open("/dev/full", O_WRONLY), 1);
    for (int fd = 3; fd < 64; fd++) ::close(fd);
    if (setup.console == Launch::Closed) ::close(1);
    if (setup.closeInput) ::close(0);
    if (setup.sizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setup.sizeLimit), static_cast<rlim_t>(setup.sizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  if (::write(in[1], setup.input.data(), setup.input.size()) < 0) ADD_FAILURE() << "no input";
  ::close(in[1]);
  ran.console = ReadAll(out[0]);
  ran.errors = ReadAll(err[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return ran;
}

// A program whose output file (about 43 KB) is far larger than its trace (under 3 KB).
std::string LargeProgram() {
  yrngen::SeededChoices choices(7);
  yrngen::Options options;
  options.targetBytes = 20000;
  return yrngen::Generate(choices, options);
}

// A program whose trace (level 2 from its first statement, about 45 KB) is far larger than its
// output file (under 300 bytes).
const std::string TracedProgram = "// traced\r\nint a;\r\nvoid main() { ? a = 1; }\r\n";

// The three files as a run in a fresh directory without any limit writes them.
struct Files {
  std::string ftx, trace, exit;
};
Files Read(const ScratchRun& run) { return {run.Read("p.ftx"), run.Read("KIVdbg.txt"), run.Read("KIVexit.txt")}; }
Files Unlimited(const std::string& source) {
  ScratchRun run;
  run.Write("p.yrn", source);
  RunYrnc(run.Dir(), Launch{});
  return Read(run);
}

// The exit file of a run that failed: a value other than 0 and a line end, or nothing at all.
bool SaysFailed(const std::string& exitFile) {
  return exitFile.empty() || (exitFile != "0\r\n" && exitFile.ends_with("\r\n"));
}

TEST(FailedWrite, EachFileCutShortIsNamed) {
  const std::string large = LargeProgram();
  struct Case {
    const char* what;
    std::string source;
    long long limit;
    std::string errors;  // standard error, whole
  };
  const std::vector<Case> cases = {
      {"the output file", large, 4096, "Error: Can't write p.ftx: File too large\n"},
      {"the trace", TracedProgram, 4096, "Error: Can't write KIVdbg.txt: File too large\n"},
      {"every file", large, 1,
       "Error: Can't write p.ftx: File too large\nError: Can't write KIVdbg.txt: File too large\n"
       "Error: Can't write KIVexit.txt: File too large\n"},
      // A compile error: the message goes into the output file too, so the files outweigh it.
      {"after a compile error", "// error\r\nvoid main() { int x = ; }\r\n", 1,
       "Error: Can't write p.ftx: File too large\nError: Can't write KIVdbg.txt: File too large\n"
       "Error: Can't write KIVexit.txt: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files whole = Unlimited(c.source);
    ScratchRun run;
    run.Write("p.yrn", c.source);
    Launch setup;
    setup.sizeLimit = c.limit;
    const Ran ran = RunYrnc(run.Dir(), setup);
    EXPECT_EQ(ran.status, 3);
    EXPECT_EQ(ran.errors, c.errors);
    const Files files = Read(run);
    // The output file as far as the limit allows (so whole when it is shorter), the trace too
    // where the limit cut it, and the exit file empty rather than a part of a value.
    const auto cut = [&](const std::string& full) { return full.substr(0, static_cast<size_t>(c.limit)); };
    EXPECT_EQ(files.ftx, cut(whole.ftx));
    if (whole.trace.size() > static_cast<size_t>(c.limit)) {
      EXPECT_EQ(files.trace, cut(whole.trace));
    }
    EXPECT_TRUE(SaysFailed(files.exit)) << files.exit;
    if (c.limit == 1) {
      EXPECT_EQ(files.exit, "");
    }
    EXPECT_EQ(ran.console.find("Success"), std::string::npos) << ran.console;
    EXPECT_NE(ran.console.find("\nFailed\n"), std::string::npos) << ran.console;
  }
}

// An output file cut short makes the trace's verdict "Failed", written where "Success" stood.
TEST(FailedWrite, TheTraceSaysFailedWhenTheOutputFails) {
  const std::string large = LargeProgram();
  ScratchRun run;
  run.Write("p.yrn", large);
  Launch setup;
  setup.sizeLimit = 4096;
  ASSERT_EQ(RunYrnc(run.Dir(), setup).status, 3);
  const std::string trace = run.Read("KIVdbg.txt");
  EXPECT_NE(trace.find("Failed\r\n\r\n"), std::string::npos) << trace.substr(trace.size() - 200);
  EXPECT_EQ(trace.find("Success"), std::string::npos);
}

TEST(FailedWrite, ThePromptedRunTooReportsIt) {
  ScratchRun run;
  run.Write("p.yrn", LargeProgram());
  Launch setup;
  setup.args = {};
  setup.input = "p.yrn\n";
  setup.sizeLimit = 4096;
  const Ran ran = RunYrnc(run.Dir(), setup);
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.errors, "Source file: Error: Can't write p.ftx: File too large\n");
}

// Standard output that cannot be written: the files are written as without it, the exit status
// is 3 and standard error names it.
TEST(FailedWrite, StandardOutput) {
  const std::string source = "// p\r\nvoid main() { }\r\n";
  const Files whole = Unlimited(source);
  struct Case {
    const char* what;
    decltype(Launch::console) console;
    bool closeInput;
    std::string errors;
  };
  const Case cases[] = {
      {"a full device", Launch::FullDevice, false, "Error: Can't write standard output: No space left on device\n"},
      {"closed", Launch::Closed, false, "Error: Can't write standard output: Bad file descriptor\n"},
      // With standard input closed too, the source would take descriptor 0 and the output
      // file descriptor 1, standard output's.
      {"closed with standard input", Launch::Closed, true,
       "Error: Can't write standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchRun run;
    run.Write("p.yrn", source);
    Launch setup;
    setup.console = c.console;
    setup.closeInput = c.closeInput;
    const Ran ran = RunYrnc(run.Dir(), setup);
    EXPECT_EQ(ran.status, 3);
    EXPECT_EQ(ran.errors, c.errors);
    const Files files = Read(run);
    EXPECT_EQ(files.ftx, whole.ftx);
    EXPECT_EQ(files.exit, "0\r\n");
    EXPECT_EQ(files.trace, whole.trace);
  }
}

}  // namespace
