// Runs the fuzz target once per file named on the command line (or in the
// directories named), for compilers without libFuzzer and as a regression test.
// With --time it prints how long each input took.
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
  LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  bool timed = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--time") == 0) {
      timed = true;
      continue;
    }
    std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p)) files.push_back(e.path());
    } else {
      files.push_back(p);
    }
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (timed) {
      std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
      std::printf("%10.3f ms  %s\n", ms.count(), f.c_str());
    }
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
