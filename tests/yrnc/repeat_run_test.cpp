// A run that follows other runs in one process behaves exactly as the first run of a new
// process: the same output, trace and exit files byte for byte, the same console text and
// exit status. Each case is compiled once by the program in a process of its own, then in
// this process after every other case, in two orders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "tests/fuzz/program_generator.h"
#include "tests/support/scratch_run.h"
#include "yrnc/run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ConsoleCapture;

struct Case {
  std::string name;    // the source file's name
  std::string source;  // its text; an empty text means no file at all
};

struct Outcome {
  int status = -1;
  std::string console;
  std::vector<std::string> files;  // output, trace, exit file; "<none>" when missing
};

constexpr const char* TickMs = "1600";

std::string ReadOr(const fs::path& path, const std::string& missing) {
  if (!fs::exists(path)) return missing;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string OutputName(const std::string& source) {
  if (source.size() > 4 && source.compare(source.size() - 4, 4, ".yrn") == 0) {
    return source.substr(0, source.size() - 4) + ".ftx";
  }
  return "KIVout.txt";
}

Outcome Collect(const fs::path& dir, const Case& c, int status, std::string console) {
  Outcome o;
  o.status = status;
  o.console = std::move(console);
  for (const std::string& name : {OutputName(c.name), std::string("KIVdbg.txt"), std::string("KIVexit.txt")}) {
    o.files.push_back(ReadOr(dir / name, "<none>"));
  }
  return o;
}

void Prepare(const fs::path& dir, const Case& c) {
  for (const char* name : {"KIVdbg.txt", "KIVexit.txt", "KIVout.txt"}) fs::remove(dir / name);
  fs::remove(dir / OutputName(c.name));
  if (!c.source.empty()) {
    std::ofstream out(dir / c.name, std::ios::binary);
    out << c.source;
  }
}

// The case compiled by the program, in a new process and a directory of its own.
Outcome Fresh(const Case& c) {
  testsupport::ScratchRun scratch;
  fs::path dir = fs::current_path();
  Prepare(dir, c);
  std::string command = std::string("YRNC_TICK_MS=") + TickMs + " '" + YRNC_BINARY + "' '" + c.name +
                        "' > console.txt 2>/dev/null";
  int raw = std::system(command.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return Collect(dir, c, status, ReadOr(dir / "console.txt", ""));
}

// The case compiled in this process, in the directory the earlier runs used.
Outcome InProcess(const fs::path& dir, const Case& c) {
  Prepare(dir, c);
  ConsoleCapture console;
  int status = CompileRunOnLargeStack(c.name.c_str());
  Outcome o = Collect(dir, c, status, console.Take());
  // As the fuzz target does: the next run's nodes then take the addresses of this run's.
  ReleaseRunMemory();
  return o;
}

std::string Generated(uint64_t seed, size_t bytes) {
  yrngen::SeededChoices choices(seed);
  yrngen::Options options;
  options.targetBytes = bytes;
  return yrngen::Generate(choices, options);
}

std::vector<Case> Cases() {
  return {
      {"first.yrn", Generated(1, 3000)},
      // A syntax error, then a message of a rule, each after output was written.
      {"syntax.yrn", "// x\r\nint a;\r\nvoid main() { a = ; }\r\n"},
      {"nested.yrn", "// x\r\nclass A { int x; }\r\nclass A { int y; }\r\n"},
      // Ctrl-D bytes switch the trace to level 2 and back: the trace state must not leak.
      {"traced.yrn", "// x\r\n\x04int a;\x04\r\nvoid main() { ? a = 1; ! a = 2; }\r\n0x10\r\n"},
      // A source that cannot be opened, and one whose declaration starts on line 1.
      {"missing.yrn", ""},
      // Deep nesting: a rule stack high water above 1K, which a run that cannot open its
      // source must not show in its statistics (run backward, it comes just before).
      {"deep.yrn", "// x\r\nint a;\r\nvoid main() { a = " + std::string(300, '(') + "1" +
                       std::string(300, ')') + "; }\r\n"},
      {"line1.yrn", "void main() { }\r\n"},
      {"second.yrn", Generated(2, 6000)},
      // A name that does not end in ".yrn": the output is KIVout.txt.
      {"plain.txt", Generated(3, 1500)},
  };
}

void ExpectSame(const Outcome& fresh, const Outcome& again, const std::string& what) {
  EXPECT_EQ(again.status, fresh.status) << what;
  EXPECT_EQ(again.console, fresh.console) << what;
  ASSERT_EQ(again.files.size(), fresh.files.size());
  const char* names[] = {"output", "trace", "exit file"};
  for (size_t i = 0; i < fresh.files.size(); i++) EXPECT_EQ(again.files[i], fresh.files[i]) << what << ": " << names[i];
}

}  // namespace

TEST(RepeatedRuns, EachRunInOneProcessIsAsTheFirstOfANewProcess) {
  std::vector<Case> cases = Cases();
  std::vector<Outcome> fresh;
  for (const Case& c : cases) fresh.push_back(Fresh(c));
  // Compiles that succeed, fail with a message and cannot open their source must all be
  // among the cases, or the comparison shows little.
  EXPECT_EQ(fresh[0].status, ExitSuccess);
  EXPECT_EQ(fresh[1].status, ExitFailed);
  EXPECT_EQ(fresh[2].status, ExitFailed);
  EXPECT_EQ(fresh[4].status, ExitCantOpen);
  EXPECT_EQ(fresh[5].status, ExitSuccess);
  EXPECT_EQ(fresh[7].status, ExitSuccess);

  testsupport::ScratchRun scratch;
  fs::path dir = fs::current_path();
  SetFixedTick(std::atoi(TickMs));
  for (int round = 0; round < 2; round++) {
    for (size_t k = 0; k < cases.size(); k++) {
      size_t i = round == 0 ? k : cases.size() - 1 - k;
      ExpectSame(fresh[i], InProcess(dir, cases[i]), cases[i].name + (round == 0 ? " (forward)" : " (backward)"));
    }
  }
  SetFixedTick(-1);
}
