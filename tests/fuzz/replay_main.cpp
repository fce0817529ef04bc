// Runs the fuzz target once per file named on the command line (or found in the
// directories named, and their subdirectories), for compilers without libFuzzer and as a
// regression test. With --time it prints how long each input took; with --ext=.EXT only
// files ending in .EXT are taken from the directories. The report goes to stderr (a target
// may silence stdout).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  bool timed = false;
  std::string ext;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--time") == 0) {
      timed = true;
      continue;
    }
    if (std::strncmp(argv[i], "--ext=", 6) == 0) {
      ext = argv[i] + 6;
      continue;
    }
    std::filesystem::path p = std::filesystem::absolute(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) files.push_back(e.path());
      }
    } else {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  LLVMFuzzerInitialize(&argc, &argv);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (timed) {
      std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
      std::fprintf(stderr, "%10.3f ms  %s\n", ms.count(), f.c_str());
    }
  }
  std::fprintf(stderr, "replayed %zu inputs\n", files.size());
  return 0;
}
