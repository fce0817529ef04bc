// yrnc_bench: the compile speed of yrnc on generated programs (tests/fuzz/program_generator),
// at trace level 0, from 10 KB of source up to the largest program that compiles.
//
// Two series of programs from the same generator:
//   code          functions full of statements: about 1.5 source bytes per image byte, so
//                 the 32,768-byte image ends the series near 50 KB of source;
//   declarations  the same, with a comment before each function and up to 300 named
//                 constants of folded expressions at the head of each body, which make no
//                 code: this series reaches the 999,999-byte input budget.
// For each size: source bytes, image bytes, the best wall time of --repeat runs of the
// program (a process each, start-up included), its CPU time and its peak memory. The largest
// size of a series is found by halving the gap between the last size that compiles and the
// first that does not. Then two checks: the time per source byte at the largest declarations
// program is within 1.5 times that at 100 KB, and the largest code program (the largest the
// image allows) compiles in under 50 ms.
//
//   yrnc_bench --yrnc PATH --workdir DIR [--repeat N] [--seed S]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/program_generator.h"

namespace fs = std::filesystem;

namespace {

struct Settings {
  std::string yrnc;
  fs::path workdir = "bench-work";
  int repeat = 5;
  uint64_t seed = 1;
};

struct Series {
  const char* name;
  bool declarations;
  std::vector<size_t> sizes;  // target source bytes before the search for the largest
  size_t ceiling;             // no program above this many bytes is tried
};

struct Result {
  size_t sourceBytes = 0;
  long imageBytes = -1;  // -1: the compile failed
  std::string failure;   // the message that ended a failed compile
  double wallMs = 0;
  double cpuMs = 0;
  long peakKb = 0;
};

constexpr size_t InputBudget = 999999;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Program(const Settings& s, bool declarations, size_t target) {
  yrngen::SeededChoices choices(s.seed);
  yrngen::Options options;
  options.targetBytes = target;
  if (declarations) {
    options.comments = true;
    options.constantsPerFunction = 300;
  }
  return yrngen::Generate(choices, options);
}

// The image bytes that the output file lists after its header and listings, or -1 with the
// last line of the output (the message) when the compile failed.
long ImageBytes(const std::string& output, std::string* failure) {
  std::istringstream in(output);
  std::string line, last;
  long count = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
    if (line.empty() || line[0] != ' ') continue;
    bool numbers = line.find_first_not_of(" 0123456789") == std::string::npos;
    if (!numbers) continue;
    std::istringstream values(line);
    long v;
    while (values >> v) count++;
  }
  if (last == "Nested error" || count == 0) {
    std::string message;
    std::istringstream again(output);
    std::string prev;
    while (std::getline(again, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "Nested error") message = prev;
      if (!line.empty()) prev = line;
    }
    *failure = message.empty() ? last : message;
    return -1;
  }
  return count;
}

// One run of the program on source; false when it could not be started.
bool RunOnce(const Settings& s, const fs::path& source, double* wallMs, double* cpuMs, long* peakKb, int* status) {
  std::fflush(stdout);  // a child must not inherit unwritten output
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(s.workdir.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(s.yrnc.c_str(), s.yrnc.c_str(), source.filename().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  struct rusage usage {};
  if (wait4(pid, &raw, 0, &usage) < 0) return false;
  std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
  *wallMs = wall.count();
  *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  *peakKb = usage.ru_maxrss;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

Result Measure(const Settings& s, bool declarations, size_t target) {
  Result r;
  std::string text = Program(s, declarations, target);
  r.sourceBytes = text.size();
  fs::path source = s.workdir / "bench.yrn";
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out << text;
  }
  for (int i = 0; i < s.repeat; i++) {
    double wall = 0, cpu = 0;
    long peak = 0;
    int status = -1;
    if (!RunOnce(s, source, &wall, &cpu, &peak, &status)) {
      std::fprintf(stderr, "cannot run %s\n", s.yrnc.c_str());
      std::exit(1);
    }
    if (i == 0 || wall < r.wallMs) {
      r.wallMs = wall;
      r.cpuMs = cpu;
    }
    r.peakKb = std::max(r.peakKb, peak);
    if (i == 0) {
      r.imageBytes = ImageBytes(ReadFile(s.workdir / "bench.ftx"), &r.failure);
      if (status != 0 && r.imageBytes >= 0) r.imageBytes = -1;
      if (r.imageBytes < 0) break;  // a failed compile is not timed further
    }
  }
  return r;
}

std::string Grouped(long v) {
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void Print(FILE* f, const char* series, const Result& r) {
  if (r.imageBytes < 0) {
    std::fprintf(f, "| %s | %s | (fails: %s) | | | | |\n", series, Grouped(static_cast<long>(r.sourceBytes)).c_str(),
                 r.failure.c_str());
    return;
  }
  std::fprintf(f, "| %s | %s | %s | %.1f ms | %.1f ms | %.2f us | %s KB |\n", series,
               Grouped(static_cast<long>(r.sourceBytes)).c_str(), Grouped(r.imageBytes).c_str(), r.wallMs,
               r.cpuMs, r.wallMs * 1000.0 / static_cast<double>(r.sourceBytes), Grouped(r.peakKb).c_str());
}

// The results of a series: its sizes, then the largest that compiles.
std::vector<Result> RunSeries(const Settings& s, const Series& series, FILE* log) {
  std::vector<Result> results;
  size_t good = 0, bad = series.ceiling + 1;
  Result best;
  for (size_t size : series.sizes) {
    Result r = Measure(s, series.declarations, size);
    Print(stdout, series.name, r);
    Print(log, series.name, r);
    if (r.imageBytes < 0) {
      bad = size;
      break;
    }
    results.push_back(r);
    good = size;
    best = r;
  }
  // The largest: halve the gap between the last target that compiles and the first that
  // does not (or the ceiling), down to 1% of it.
  while (bad - good > std::max<size_t>(good / 100, 500)) {
    size_t mid = good + (bad - good) / 2;
    Result r = Measure(s, series.declarations, mid);
    if (r.imageBytes >= 0 && r.sourceBytes <= InputBudget) {
      good = mid;
      best = r;
    } else {
      bad = mid;
    }
  }
  if (best.imageBytes >= 0 && (results.empty() || best.sourceBytes != results.back().sourceBytes)) {
    results.push_back(best);
    Print(stdout, series.name, best);
    Print(log, series.name, best);
  }
  // What ends the series: the compile just above the largest.
  Result above = Measure(s, series.declarations, bad);
  std::string why = above.sourceBytes > InputBudget ? "the input budget" : above.failure;
  std::printf("%s: largest %s source bytes; above it: %s\n", series.name, Grouped(static_cast<long>(best.sourceBytes)).c_str(),
              why.c_str());
  std::fprintf(log, "%s: largest %s source bytes; above it: %s\n", series.name,
               Grouped(static_cast<long>(best.sourceBytes)).c_str(), why.c_str());
  return results;
}

int Usage() {
  std::fprintf(stderr, "usage: yrnc_bench --yrnc PATH [--workdir DIR] [--repeat N] [--seed S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--yrnc" && i + 1 < argc) {
      s.yrnc = fs::absolute(argv[++i]).string();
    } else if (a == "--workdir" && i + 1 < argc) {
      s.workdir = argv[++i];
    } else if (a == "--repeat" && i + 1 < argc) {
      s.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seed" && i + 1 < argc) {
      s.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (s.yrnc.empty()) return Usage();
  fs::create_directories(s.workdir);
  s.workdir = fs::absolute(s.workdir);
  FILE* log = std::fopen((s.workdir / "results.txt").c_str(), "w");
  if (log == nullptr) return 1;

  const char* header =
      "| series | source bytes | image bytes | wall time (best) | CPU time | wall time per source byte | peak memory |\n"
      "|---|---|---|---|---|---|---|\n";
  std::fputs(header, stdout);
  std::fputs(header, log);
  Series code{"code", false, {10000, 20000, 30000, 40000}, 200000};
  Series decls{"declarations", true, {10000, 30000, 100000, 300000, 600000, 900000}, InputBudget};
  std::vector<Result> a = RunSeries(s, code, log);
  std::vector<Result> b = RunSeries(s, decls, log);

  int failed = 0;
  auto check = [&](bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fprintf(log, "%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    if (!ok) failed++;
  };
  auto near100k = std::find_if(b.begin(), b.end(), [](const Result& r) { return r.sourceBytes >= 95000; });
  if (near100k != b.end() && b.size() >= 2) {
    double at100k = near100k->wallMs / static_cast<double>(near100k->sourceBytes);
    double atLargest = b.back().wallMs / static_cast<double>(b.back().sourceBytes);
    char text[200];
    std::snprintf(text, sizeof text, "time per byte at %s bytes is %.2f times that at %s bytes (at most 1.5)",
                  Grouped(static_cast<long>(b.back().sourceBytes)).c_str(), atLargest / at100k,
                  Grouped(static_cast<long>(near100k->sourceBytes)).c_str());
    check(atLargest <= 1.5 * at100k, text);
  }
  if (!a.empty()) {
    char text[200];
    std::snprintf(text, sizeof text, "the largest program the image allows (%s bytes, image %s bytes) compiles in %.1f ms (under 50)",
                  Grouped(static_cast<long>(a.back().sourceBytes)).c_str(), Grouped(a.back().imageBytes).c_str(),
                  a.back().wallMs);
    check(a.back().wallMs < 50.0, text);
  }
  std::fclose(log);
  return failed == 0 ? 0 : 1;
}
