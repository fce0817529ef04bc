// yrnc: compiles one YRN source file into a text disk image.
#include <cstdio>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "yrnc/run.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '\0')) {
    std::fprintf(stderr, "usage: yrnc [FILE]\n");
    return ExitCantOpen;
  }
  ApplyTickSetting();
  int status = CompileRunOnLargeStack(argc == 2 ? argv[1] : nullptr);
  std::fflush(stdout);
  return status;
}
