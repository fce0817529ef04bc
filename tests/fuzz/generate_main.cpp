// yrngen: writes generated YRN programs, for the fuzz seed corpus, the benchmark and by hand.
//
//   yrngen [OPTIONS] SEED BYTES                 one program of about BYTES bytes on stdout
//   yrngen [OPTIONS] --corpus DIR COUNT BYTES   COUNT programs, seeds 1 to COUNT, as
//                                               DIR/gen-<seed>.yrn
// Options: --comments (a comment before each function), --constants N (up to N named
// constants at the head of each body).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/program_generator.h"

namespace {

yrngen::Options Base;

std::string Program(uint64_t seed, size_t bytes) {
  yrngen::SeededChoices choices(seed);
  yrngen::Options options = Base;
  options.targetBytes = bytes;
  return yrngen::Generate(choices, options);
}

int Usage() {
  std::fprintf(stderr, "usage: yrngen [--comments] [--constants N] SEED BYTES | ... --corpus DIR COUNT BYTES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  while (argc > 1) {
    if (std::strcmp(argv[1], "--comments") == 0) {
      Base.comments = true;
      argv++;
      argc--;
    } else if (std::strcmp(argv[1], "--constants") == 0 && argc > 2) {
      Base.constantsPerFunction = std::atoi(argv[2]);
      argv += 2;
      argc -= 2;
    } else {
      break;
    }
  }
  if (argc == 3) {
    std::string text = Program(std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--corpus") == 0) {
    std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    unsigned long count = std::strtoul(argv[3], nullptr, 10);
    size_t bytes = std::strtoull(argv[4], nullptr, 10);
    for (unsigned long seed = 1; seed <= count; seed++) {
      std::ofstream out(dir / ("gen-" + std::to_string(seed) + ".yrn"), std::ios::binary);
      out << Program(seed, bytes);
    }
    return 0;
  }
  return Usage();
}
