// gatesim benchmark: builds benchmark nets of about 1k, 10k and the largest
// number of gates the tables hold, times gatesim on them (gate evaluations per
// second and peak memory), translates the built net into a Verilog testbench
// with the same step semantics, times Icarus Verilog (and Verilator where it
// builds) on it, and checks that Icarus prints the same trace and
// memory-write lines as gatesim.
//
//   gatesim_bench --gatesim PATH [--workdir DIR] [--sizes small,medium,large]
//                 [--seconds S] [--verilator-timeout S] [--check-steps N]
//                 [--no-icarus] [--no-verilator] [--verilator-max-gates N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "benchnet.h"
#include "gatesim/load.h"
#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"
#include "tests/differential/sim_tools.h"
#include "verilog_net.h"

namespace fs = std::filesystem;

namespace {

struct Config {
  std::string gatesim;
  fs::path workdir;
  std::vector<std::string> sizes{"small", "medium", "large"};
  double seconds = 3.0;
  int verilatorTimeout = 900;
  // Verilator needs far more than half an hour for the largest net.
  int verilatorMaxGates = 20000;
  long long checkSteps = 2000;
  bool verilator = true;
  bool icarus = true;
};

using simtools::ReadFile;
using simtools::WriteFile;

// Writes text to path unless it holds it already (so that what was built
// from it stays up to date).
void WriteIfChanged(const fs::path& path, const std::string& text) {
  if (fs::exists(path) && ReadFile(path) == text) return;
  WriteFile(path, text);
}

// True when an executable of this name is in a directory of PATH, as execvp finds it.
bool Installed(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / tool;
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return true;
  }
  return false;
}

// The note for a simulator that is not installed, with the way the README gives to get it.
std::string NotInstalled(const std::string& tools, const std::string& package) {
  return "not installed (" + tools + " not found on PATH; install it with `apt-get install " + package +
         "`, see the README's Benchmark section)";
}

// True when target exists and is newer than source.
bool UpToDate(const fs::path& target, const fs::path& source) {
  std::error_code ec;
  return fs::exists(target) && fs::last_write_time(target, ec) > fs::last_write_time(source, ec);
}

struct RunResult {
  int status = -1;
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs argv with stdin and stdout redirected (empty paths: inherited),
// measuring wall time and the child's peak resident memory.
RunResult Run(const std::vector<std::string>& argv, const std::string& in, const std::string& out, int timeout = 0,
              bool mergeStderr = false) {
  RunResult result;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!in.empty() && !std::freopen(in.c_str(), "rb", stdin)) _exit(126);
    if (!out.empty() && !std::freopen(out.c_str(), "wb", stdout)) _exit(126);
    if (mergeStderr) dup2(1, 2);
    setpgid(0, 0);  // its own process group, so that a timeout ends its children too
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  if (timeout > 0) {
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeout)) {
        kill(-pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
      }
      usleep(100000);
    }
  } else {
    wait4(pid, &status, 0, &usage);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

// What a build of a netlist gives (done in a child, since a failed build ends
// the process).
struct BuildInfo {
  bool ok = false;
  int entries = 0;  // NetList entries: gates and memory bits
  int gates = 0;
  int netIndex = 0, symbols = 0, strings = 0, textLength = 0;
};

// Builds netlist in a child process; when verilog is not empty, writes the
// testbench there; when render is not empty, renders that Verilog output
// into renderOut.
BuildInfo BuildInChild(const fs::path& netlist, const fs::path& infoFile, const fs::path& verilog = {},
                       const fs::path& vout = {}, const fs::path& renderOut = {}, const fs::path& clockedVerilog = {}) {
  fs::remove(infoFile);
  pid_t pid = fork();
  if (pid == 0) {
    FILE* devnull = std::fopen("/dev/null", "w");
    WindowStream = devnull;
    LoadNetlist(netlist.c_str());
    if (NetList == nullptr) _exit(3);
    int entries = 0, gates = 0;
    for (int p = kFirstEntry; p < NetSize && NetList[p] > 0; p += NetList[p]) {
      entries++;
      if (!(NetList[p] == kMemBitLength && NetList[p + EntMemBase] < 0)) gates++;
    }
    std::ofstream info(infoFile);
    info << entries << " " << gates << " " << NextNetx << " " << SymAt / 4 << " " << StrAt << " " << DataLen << "\n";
    info.close();
    if (!verilog.empty()) WriteIfChanged(verilog, verilog_net::Testbench(1000, false));
    if (!clockedVerilog.empty()) WriteIfChanged(clockedVerilog, verilog_net::Testbench(1000, true));
    if (!renderOut.empty()) WriteFile(renderOut, verilog_net::RenderLines(ReadFile(vout)));
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  BuildInfo b;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return b;
  std::istringstream in(ReadFile(infoFile));
  b.ok = static_cast<bool>(in >> b.entries >> b.gates >> b.netIndex >> b.symbols >> b.strings >> b.textLength);
  return b;
}

benchnet::Shape ShapeFor(const std::string& size, int chips) {
  benchnet::Shape s;
  if (size == "small") {
    s.chips = 5, s.counterChains = 1, s.adderChains = 2, s.muxes = 4;
  } else if (size == "medium") {
    s.chips = 70, s.counterChains = 4, s.adderChains = 12, s.muxes = 32;
  } else {
    s.chips = chips, s.counterChains = 8, s.adderChains = 24, s.muxes = 64;
  }
  return s;
}

// The largest number of random chips whose net the tables hold.
int LargestChips(const fs::path& dir) {
  int lo = 1, hi = 2000;  // lo builds, hi does not
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    fs::path net = dir / "probe.txt";
    WriteFile(net, benchnet::NetlistText(ShapeFor("large", mid), benchnet::kStepQuantum));
    (BuildInChild(net, dir / "probe.info").ok ? lo : hi) = mid;
  }
  return lo;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// gatesim's trace and memory-write lines: those after the first heading,
// without the repeated headings and empty lines.
std::vector<std::string> SimLines(const std::string& output) {
  std::vector<std::string> all = Lines(output), lines;
  std::string heading;
  for (const std::string& l : all) {
    if (heading.empty()) {
      if (l.size() >= 2 && l.compare(l.size() - 2, 2, " #") == 0) heading = l;
      continue;
    }
    if (l.empty() || l == heading) continue;
    lines.push_back(l);
  }
  return lines;
}

long long RoundSteps(double steps, long long quantum) {
  long long q = static_cast<long long>(std::ceil(steps / static_cast<double>(quantum)));
  return std::max(1LL, q) * quantum;
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

struct Timing {
  bool ok = false;
  long long steps = 0;
  double seconds = 0;  // of the timed run
  double rate = 0;     // gate evaluations per second (difference of two runs)
  long maxRssKb = 0;
  std::string note;
};

std::ostringstream report;

void Say(const std::string& line) {
  std::cout << line << std::endl;
  report << line << "\n";
}

// Times a simulation by difference: a run of `base` steps and a longer one (doubled
// until the two differ by a good part of a second) give the time per step, which
// excludes start-up and build; then one run of about `seconds` is measured the same
// way. runSteps(steps, timed) runs that many steps; timed is true for the last run.
template <class RunSteps>
Timing TimeByDifference(double seconds, long long base, long long firstProbe, long long minSteps, long long entries,
                        const char* failure, RunSteps runSteps) {
  Timing t;
  RunResult r0 = runSteps(base, false);
  long long probe = firstProbe;
  RunResult r1 = runSteps(probe, false);
  while (r0.status == 0 && r1.status == 0 && r1.seconds - r0.seconds < 0.3 && probe < (1LL << 40)) {
    probe *= 2;
    r1 = runSteps(probe, false);
  }
  if (r0.status != 0 || r1.status != 0) {
    t.note = failure;
    return t;
  }
  double perStep = std::max(1e-9, (r1.seconds - r0.seconds) / static_cast<double>(probe - base));
  long long steps = std::max(minSteps, RoundSteps(seconds / perStep, base) + base);
  RunResult r2 = runSteps(steps, true);
  if (r2.status != 0) {
    t.note = failure;
    return t;
  }
  t.ok = true;
  t.steps = steps;
  t.seconds = r2.seconds;
  t.maxRssKb = r2.maxRssKb;
  t.rate = static_cast<double>(entries) * static_cast<double>(steps - base) / std::max(1e-9, r2.seconds - r0.seconds);
  return t;
}

Timing TimeGatesim(const Config& cfg, const fs::path& dir, const benchnet::Shape& shape, const BuildInfo& info,
                   fs::path& longestOutput) {
  fs::path nul = dir / "nul.bin";
  WriteFile(nul, std::string(1, '\0'));
  const long long base = benchnet::kStepQuantum;
  return TimeByDifference(cfg.seconds, base, 2 * base, 0, info.entries, "gatesim failed",
                          [&](long long steps, bool) {
                            fs::path net = dir / ("gatesim-" + std::to_string(steps) + ".txt");
                            fs::path out = dir / ("gatesim-" + std::to_string(steps) + ".out");
                            WriteFile(net, benchnet::NetlistText(shape, steps));
                            RunResult r = Run({cfg.gatesim, net.string()}, nul.string(), out.string());
                            longestOutput = out;
                            return r;
                          });
}

Timing TimeVerilog(const Config& cfg, const std::vector<std::string>& runner, const BuildInfo& info, long long minSteps,
                   const fs::path& out) {
  const long long base = 10;
  return TimeByDifference(cfg.seconds, base, 4 * base, minSteps, info.entries, "run failed",
                          [&](long long steps, bool timed) {
                            std::vector<std::string> argv = runner;
                            argv.push_back("+steps=" + std::to_string(steps));
                            return Run(argv, "", timed ? out.string() : "/dev/null");
                          });
}

std::string Mega(double rate) { return Fixed(rate / 1e6, 1) + " M/s"; }

void BenchSize(const Config& cfg, const std::string& size) {
  fs::path dir = cfg.workdir / size;
  fs::create_directories(dir);
  int chips = size == "large" ? LargestChips(dir) : 0;
  benchnet::Shape shape = ShapeFor(size, chips);
  fs::path net = dir / "net.txt";
  WriteFile(net, benchnet::NetlistText(shape, benchnet::kStepQuantum));
  fs::path verilog = dir / "bench.v";
  fs::path clockedVerilog = dir / "bench-clocked.v";
  BuildInfo info = BuildInChild(net, dir / "net.info", verilog, {}, {}, cfg.verilator ? clockedVerilog : fs::path());
  if (!info.ok) {
    Say("== " + size + ": the net does not build (" + net.string() + ")");
    return;
  }
  Say("== " + size + ": " + std::to_string(info.entries) + " gates (" + std::to_string(info.gates) + " NAND gates, " +
      std::to_string(info.entries - info.gates) + " memory bits), " + std::to_string(shape.chips) +
      " random chips; text " + std::to_string(info.textLength) + "/100000 bytes, NetIndex " +
      std::to_string(info.netIndex) + "/500000, symbols " + std::to_string(info.symbols) + "/125000");

  fs::path simOut;
  Timing g = TimeGatesim(cfg, dir, shape, info, simOut);
  if (!g.ok) {
    Say("   gatesim: " + g.note);
    return;
  }
  Say("   gatesim : " + std::to_string(g.steps) + " steps in " + Fixed(g.seconds, 2) + " s, " + Mega(g.rate) +
      " gate evaluations, peak memory " + std::to_string(g.maxRssKb / 1024) + " MB");
  std::vector<std::string> simLines = SimLines(ReadFile(simOut));

  // Icarus Verilog.
  fs::path vvp = dir / "bench.vvp";
  // A build is kept while its source is unchanged; its time is kept beside it.
  auto timedBuild = [&](const std::vector<std::string>& argv, const fs::path& target, const fs::path& source,
                        const std::string& log, int timeout) {
    fs::path seconds = target.string() + ".seconds";
    RunResult r;
    if (UpToDate(target, source) && fs::exists(seconds)) {
      r.status = 0;
      r.seconds = std::atof(ReadFile(seconds).c_str());
      return r;
    }
    r = Run(argv, "", log, timeout, !log.empty());
    if (r.status == 0) WriteFile(seconds, std::to_string(r.seconds));
    return r;
  };
  RunResult compile;
  const bool icarusInstalled = Installed("iverilog") && Installed("vvp");
  if (cfg.icarus && icarusInstalled) {
    compile = timedBuild({"iverilog", "-o", vvp.string(), verilog.string()}, vvp, verilog, "", 0);
  }
  if (!cfg.icarus) {
  } else if (!icarusInstalled) {
    Say("   icarus  : " + NotInstalled("iverilog or vvp", "iverilog"));
  } else if (compile.status != 0) {
    Say("   icarus  : iverilog failed");
  } else {
    fs::path vout = dir / "icarus.out";
    Timing iv = TimeVerilog(cfg, {"vvp", "-n", vvp.string()}, info, cfg.checkSteps, vout);
    if (!iv.ok) {
      Say("   icarus  : " + iv.note);
    } else {
      // The same lines as gatesim's for the steps Icarus ran.
      fs::path rendered = dir / "icarus.lines";
      BuildInChild(net, dir / "render.info", {}, vout, rendered);
      std::vector<std::string> vlines = Lines(ReadFile(rendered));
      size_t same = 0;
      while (same < vlines.size() && same < simLines.size() && vlines[same] == simLines[same]) same++;
      std::string check = same == vlines.size() ? "same " + std::to_string(same) + " trace/write lines as gatesim"
                                                : "DIFFERS from gatesim at line " + std::to_string(same + 1) +
                                                      " (see " + rendered.string() + ")";
      Say("   icarus  : compile " + Fixed(compile.seconds, 1) + " s; " + std::to_string(iv.steps) + " steps in " +
          Fixed(iv.seconds, 2) + " s, " + Mega(iv.rate) + ", peak memory " + std::to_string(iv.maxRssKb / 1024) +
          " MB; " + check);
      Say("   gatesim / icarus = " + Fixed(g.rate / iv.rate, 1));
    }
  }

  // Verilator: two-state, so unknown values become 0 or 1.
  if (!cfg.verilator) return;
  if (info.entries > cfg.verilatorMaxGates) {
    Say("   verilator: not tried above " + std::to_string(cfg.verilatorMaxGates) +
        " gates (--verilator-max-gates; its build takes too long)");
    return;
  }
  if (!Installed("verilator")) {
    Say("   verilator: " + NotInstalled("verilator", "verilator"));
    return;
  }
  fs::path vdir = dir / "verilator";
  RunResult vb =
      timedBuild({"verilator", "--binary", "--timing", "-O3", "-Wno-fatal", "-Wno-lint", "-Wno-style", "-j", "4",
                  "--Mdir", vdir.string(), "-o", "bench", "--top-module", "bench", clockedVerilog.string()},
                 vdir / "bench", clockedVerilog, (dir / "verilator-build.log").string(), cfg.verilatorTimeout);
  if (vb.status != 0) {
    Say("   verilator: no build within " + std::to_string(cfg.verilatorTimeout) + " s (status " +
        std::to_string(vb.status) + ", " + Fixed(vb.seconds, 0) + " s)");
    return;
  }
  Timing vt = TimeVerilog(cfg, {(vdir / "bench").string()}, info, 0, dir / "verilator.out");
  if (!vt.ok) {
    Say("   verilator: " + vt.note);
    return;
  }
  Say("   verilator: build " + Fixed(vb.seconds, 0) + " s; " + std::to_string(vt.steps) + " steps in " +
      Fixed(vt.seconds, 2) + " s, " + Mega(vt.rate) + " (two-state), peak memory " +
      std::to_string(vt.maxRssKb / 1024) + " MB");
  Say("   gatesim / verilator = " + Fixed(g.rate / vt.rate, 2));
}

int Usage() {
  std::cerr << "usage: gatesim_bench --gatesim PATH [--workdir DIR] [--sizes small,medium,large] [--seconds S]\n"
               "                     [--verilator-timeout S] [--verilator-max-gates N] [--no-verilator] [--no-icarus]\n"
               "                     [--check-steps N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Config cfg;
  for (int i = 1; i < argc; i++) {
    std::string opt = argv[i];
    if (opt == "--no-verilator" || opt == "--no-icarus") {
      (opt == "--no-icarus" ? cfg.icarus : cfg.verilator) = false;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string val = argv[++i];
    if (opt == "--gatesim")
      cfg.gatesim = fs::absolute(val).string();
    else if (opt == "--workdir")
      cfg.workdir = val;
    else if (opt == "--seconds")
      cfg.seconds = std::atof(val.c_str());
    else if (opt == "--verilator-max-gates")
      cfg.verilatorMaxGates = std::atoi(val.c_str());
    else if (opt == "--verilator-timeout")
      cfg.verilatorTimeout = std::atoi(val.c_str());
    else if (opt == "--check-steps")
      cfg.checkSteps = std::atoll(val.c_str());
    else if (opt == "--sizes") {
      cfg.sizes.clear();
      std::istringstream in(val);
      for (std::string s; std::getline(in, s, ',');) cfg.sizes.push_back(s);
    } else {
      return Usage();
    }
  }
  if (cfg.gatesim.empty()) return Usage();
  if (cfg.workdir.empty()) cfg.workdir = fs::temp_directory_path() / ("gatesim-bench-" + std::to_string(getpid()));
  fs::create_directories(cfg.workdir);
  Say("gatesim benchmark (work files in " + cfg.workdir.string() + ")");
  for (const std::string& size : cfg.sizes) BenchSize(cfg, size);
  WriteFile(cfg.workdir / "results.txt", report.str());
  return 0;
}
