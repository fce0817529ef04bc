// Runs one whole YRN program: compiles it with yrnc in a scratch directory, then runs the
// image on the test machine, and checks both against the expectation written in the
// program's own comment lines (anywhere in the file, usually a block at its end):
//
//   //> text          one line of the program's output: text, then a line feed (10)
//   //>               an empty output line
//   //$ text          output text without a line feed (the end of an unfinished line)
//   //end: halt       how the run ends: halt (the default), "error at line N", a
//                     run-time error (a failed null or index check) at source line N, or
//                     "fault", an operation that the test machine does not perform (task
//                     transfer, semaphores, files)
//   //steps: N        the step limit of the run (default 1,000,000)
//   //live: N         the heap blocks still allocated when the run ends (unchecked when
//                     absent); 0 says that every object and array made was released
//   //message: text   the compile fails with this message: the output file ends with
//                     CR LF, the text, CR LF and "Nested error"
//   //fatal:text      the compile fails with this fatal message, written exactly after the
//                     colon: "//fatal: syntax error" is " syntax error"
//   //failed          the compile fails quietly: no message, no image, "Failed"
//
// A program without //message, //fatal or //failed must compile ("Success", exit status 0,
// exit file "0") and run to its expected end with exactly the expected output.
//
//   run_program YRNC PROGRAM.yrn
//
// Exit status 0 when every expectation holds; otherwise 1 with a report on stdout.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/streams.h"
#include "tests/support/code_image.h"
#include "tests/support/disassembler.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using testsupport::Machine;
using testsupport::RunEnd;

namespace {

enum class Outcome { Runs, Message, Fatal, Failed };

struct Expectation {
  Outcome outcome = Outcome::Runs;
  std::string ending;   // the message or fatal text
  std::string output;   // the program's output
  RunEnd end = RunEnd::Halt;
  int32_t errorLine = 0;
  int64_t steps = Machine::DefaultSteps;
  int32_t live = -1;  // -1: not checked
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The lines of a source as yrnc reads them: a CR, an LF and a CR LF each end a line, and the
// bytes that yrnc drops are dropped.
std::vector<std::string> SourceLines(const std::string& source) {
  std::vector<std::string> lines(1);
  int previous = -1;
  for (const char ch : source) {
    const int raw = static_cast<unsigned char>(ch);
    const uint8_t b = SourceByte(raw, previous);
    previous = raw;
    if (b == '\r') {
      lines.emplace_back();
    } else if (b != 0) {
      lines.back() += static_cast<char>(b);
    }
  }
  return lines;
}

// The expectation lines of a source; false with a reason on a line it cannot read.
bool ReadExpectation(const std::string& source, Expectation* e, std::string* why) {
  for (const std::string& line : SourceLines(source)) {
    if (StartsWith(line, "//>") || StartsWith(line, "//$")) {
      std::string text = line.substr(3);
      if (StartsWith(text, " ")) text.erase(0, 1);
      e->output += text;
      if (line[2] == '>') e->output += "\n";
    } else if (StartsWith(line, "//end:")) {
      std::string how = line.substr(6);
      while (StartsWith(how, " ")) how.erase(0, 1);
      int lineNo = 0;
      if (how == "halt") {
        e->end = RunEnd::Halt;
      } else if (how == "fault") {
        e->end = RunEnd::Fault;
      } else if (std::sscanf(how.c_str(), "error at line %d", &lineNo) == 1) {
        e->end = RunEnd::RunError;
        e->errorLine = lineNo;
      } else {
        *why = "unknown run end: " + line;
        return false;
      }
    } else if (StartsWith(line, "//steps:")) {
      e->steps = std::atoll(line.c_str() + 8);
    } else if (StartsWith(line, "//live:")) {
      e->live = std::atoi(line.c_str() + 7);
    } else if (StartsWith(line, "//message:")) {
      e->outcome = Outcome::Message;
      e->ending = line.substr(10);
      if (StartsWith(e->ending, " ")) e->ending.erase(0, 1);
    } else if (StartsWith(line, "//fatal:")) {
      e->outcome = Outcome::Fatal;
      e->ending = line.substr(8);
    } else if (line == "//failed") {
      e->outcome = Outcome::Failed;
    }
  }
  return true;
}

// Runs yrnc on p.yrn in dir; the exit status, or -1 when it did not exit normally.
int Compile(const std::string& yrnc, const fs::path& dir) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (std::freopen("console.txt", "w", stdout) == nullptr) _exit(127);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(127);
    setenv("YRNC_TICK_MS", "0", 1);
    execl(yrnc.c_str(), yrnc.c_str(), "p.yrn", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Tail(const std::string& text, size_t n) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TEST_TMPDIR");
    fs::path root = base != nullptr && *base != '\0' ? base : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "program-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: run_program YRNC PROGRAM.yrn\n";
    return 2;
  }
  const std::string yrnc = fs::absolute(argv[1]).string();
  const std::string source = ReadFile(argv[2]);
  Expectation expect;
  std::string why;
  if (!ReadExpectation(source, &expect, &why)) {
    std::cout << "FAIL: " << why << "\n";
    return 1;
  }
  Scratch scratch;
  if (scratch.Dir().empty()) {
    std::cout << "FAIL: no scratch directory\n";
    return 1;
  }
  {
    std::ofstream out(scratch.Dir() / "p.yrn", std::ios::binary);
    out << source;
  }
  const int status = Compile(yrnc, scratch.Dir());
  const std::string ftx = ReadFile(scratch.Dir() / "p.ftx");
  const std::string exitFile = ReadFile(scratch.Dir() / "KIVexit.txt");
  const std::string console = ReadFile(scratch.Dir() / "console.txt");
  const std::string trace = ReadFile(scratch.Dir() / "KIVdbg.txt");

  std::ostringstream failures;
  auto fail = [&](const std::string& what) { failures << "FAIL: " << what << "\n"; };
  const std::string header = "Text Floppy Disk Image\r\n";

  if (expect.outcome == Outcome::Runs) {
    if (status != 0) fail("compile exit status " + std::to_string(status) + ", expected 0");
    if (exitFile != "0\r\n") fail("exit file \"" + Visible(exitFile) + "\", expected \"0\"");
    const testsupport::Bytes image = testsupport::ParseFtx(ftx);
    if (image.size() < 2 || image[0] * 256 + image[1] != static_cast<int>(image.size())) {
      fail("the output holds no image of the size its size word gives");
    }
    if (failures.str().empty()) {
      Machine machine(image);
      machine.Run(expect.steps);
      const bool endOk = machine.End() == expect.end &&
                         (expect.end != RunEnd::RunError || machine.ErrorLine() == expect.errorLine);
      if (!endOk) fail("the run ended " + machine.Report());
      if (expect.live >= 0 && machine.LiveBlocks() != expect.live) {
        fail(std::to_string(machine.LiveBlocks()) + " heap blocks live at the end, expected " +
             std::to_string(expect.live));
      }
      if (machine.Output() != expect.output) {
        fail("output differs\n--- expected:\n" + Visible(expect.output) + "\n--- actual:\n" +
             Visible(machine.Output()));
      }
      if (!failures.str().empty()) {
        failures << "--- image:\n" << testsupport::DisassembleImage(image);
      }
    }
  } else {
    if (status != 1) fail("compile exit status " + std::to_string(status) + ", expected 1");
    if (exitFile == "0\r\n") fail("the exit file says the compile succeeded");
    if (!StartsWith(ftx, header)) fail("the output does not start with its header line");
    std::string ending;
    if (expect.outcome == Outcome::Message) ending = "\r\n" + expect.ending + "\r\nNested error";
    if (expect.outcome == Outcome::Fatal) ending = "\r\n" + expect.ending;
    if (expect.outcome == Outcome::Failed) {
      if (ftx.find("Nested error") != std::string::npos || !testsupport::ParseFtx(ftx).empty() ||
          ftx.size() < 2 || ftx.compare(ftx.size() - 2, 2, "\r\n") != 0) {
        fail("a quiet failure writes no message and no image");
      }
      if (trace.find("Failed") == std::string::npos) fail("the trace holds no \"Failed\"");
    } else if (ftx.size() < ending.size() ||
               ftx.compare(ftx.size() - ending.size(), ending.size(), ending) != 0) {
      fail("the output does not end with \"" + Visible(ending) + "\"");
    }
  }

  if (failures.str().empty()) return 0;
  std::cout << failures.str() << "--- console:\n"
            << Tail(console, 2000) << "\n--- output file:\n"
            << Visible(Tail(ftx, 3000)) << "\n";
  return 1;
}
