// gatesim: reads a netlist (or a memory dump) named on the command line,
// builds it, and runs one batch of simulation steps per byte read from
// standard input until a NUL byte; after end of input the batches run on
// until the program is interrupted.
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "gatesim/load.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"

namespace {

void OnSignal(int) { StopFlag = 1; }

void InstallSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocked read returns so the loop can end
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGPIPE, &sa, nullptr);
  // A write past the file size limit fails like any other write error.
  std::signal(SIGXFSZ, SIG_IGN);
}

// Standard input and error closed by the caller are opened on /dev/null, so
// that no file gatesim opens takes their place (the log would get the
// messages). A closed standard output cannot be written.
void CheckStandardStreams() {
  if (::fcntl(1, F_GETFD) < 0) WriteFailed("the output", nullptr, EBADF);
  if (::fcntl(0, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
  if (::fcntl(2, F_GETFD) < 0) ::open("/dev/null", O_WRONLY);
}

int Usage() {
  std::fprintf(stderr, "usage: gatesim [--default-description PATH] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    const char* opt = "--default-description";
    size_t optLen = std::strlen(opt);
    if (std::strcmp(arg, opt) == 0) {
      if (i + 1 >= argc) return Usage();
      SetDefaultDescriptionPath(argv[++i]);
    } else if (std::strncmp(arg, opt, optLen) == 0 && arg[optLen] == '=') {
      SetDefaultDescriptionPath(arg + optLen + 1);
    } else if (file == nullptr && (arg[0] != '-' || arg[1] == 0)) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();

  CheckStandardStreams();
  InstallSignals();
  LoadNetlist(file);
  RunBatches(Simulate, stdin, StopRequested);
  if (StopRequested()) EndOnStop();
  FlushOut();
  CloseLog();
  return 0;
}
