// yrnc: compiles one YRN source file into a text disk image.
#include <cstdio>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '\0')) {
    std::fprintf(stderr, "usage: yrnc [FILE]\n");
    return ExitCantOpen;
  }
  ApplyTickSetting();
  return CompileRun(argc == 2 ? argv[1] : nullptr);
}
