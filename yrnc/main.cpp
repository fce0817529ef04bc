// yrnc: compiles one YRN source file into a text disk image.
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/streams.h"
#include "yrnc/run.h"

namespace {

// A standard stream that the caller closed is opened on /dev/null, so that no file the compile
// opens takes its number (the console's text would go into the output file). True when that
// was standard output, whose text is then lost.
bool OpenClosedStandardStreams() {
  const bool closedOutput = ::fcntl(1, F_GETFD) < 0;
  for (int fd = 0; fd <= 2; fd++) {
    if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  return closedOutput;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '\0')) {
    std::fprintf(stderr, "usage: yrnc [FILE]\n");
    return ExitCantOpen;
  }
  const bool consoleClosed = OpenClosedStandardStreams();
  // A write past the file size limit, or into a pipe that nobody reads, fails with its error
  // instead of ending the process with the files half written.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  ApplyTickSetting();
  int status = CompileRunOnLargeStack(argc == 2 ? argv[1] : nullptr);
  FlushConsole();
  // What the console showed was lost (the files are reported on their own).
  const int consoleError = consoleClosed ? EBADF : ConsoleError;
  if (consoleError != 0) {
    ShowWriteError("standard output", consoleError);
    status = ExitWriteFailed;
  }
  return status;
}
