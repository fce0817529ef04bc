// Fuzz target: load + build + a few batches of gatesim on arbitrary text.
//
// Ending the program (a build with errors, the 100th error) is turned into an
// exception by wrapping exit() (link with -Wl,--wrap=exit), so one process
// runs every input; the stack unwinds normally.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gatesim/build.h"
#include "gatesim/load.h"
#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"

namespace {

struct ProgramEnded {
  int status;
};

bool insideTarget = false;

// A stream that drops everything without a system call.
FILE* NullStream() {
  static FILE* sink = [] {
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t n) -> ssize_t { return static_cast<ssize_t>(n); };
    return fopencookie(nullptr, "w", io);
  }();
  return sink;
}

// A template use line ("N *") repeats its template N + 1 times: a large N
// makes millions of statements, which is slow rather than wrong.
bool AsksForHugeTemplate(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && text[i] == ' ') i++;
    uint64_t number = 0;
    bool digits = false;
    while (i < n && text[i] >= '0' && text[i] <= '9' && number < 100000000) {
      number = number * 10 + static_cast<uint64_t>(text[i++] - '0');
      digits = true;
    }
    bool star = false;
    while (i < n && static_cast<unsigned char>(text[i]) >= 32 && static_cast<unsigned char>(text[i]) < 128) star |= text[i++] == '*';
    if (digits && star && number >= 10000) return true;
    i++;
  }
  return false;
}

}  // namespace

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (insideTarget) throw ProgramEnded{status};
  __real_exit(status);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory dumps are built on the description shipped beside this target.
  if (const char* path = std::getenv("GATESIM_FUZZ_DESCRIPTION")) SetDefaultDescriptionPath(path);
  // Tables of a few megabytes at most keep every input fast.
  MaxTableInts = 1 << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (AsksForHugeTemplate(text)) return 0;
  ResetOutput();
  LogFile = nullptr;
  WindowStream = NullStream();
  insideTarget = true;
  try {
    BuildNetwork(nullptr, text.c_str(), static_cast<int>(size));
    // Keep the batches short: a netlist may ask for any number of steps, and
    // the debug levels write lines per step and entry.
    int most = SimDebug > 0 ? 2 : 20;
    if (doClox > most) doClox = most;
    if (ClockRate > most) ClockRate = most;
    for (int batch = 0; batch < 3; batch++) Simulate();
  } catch (const ProgramEnded&) {
  }
  insideTarget = false;
  return 0;
}
