// Differential test: random NAND nets simulated by gatesim and by Icarus
// Verilog, compared step by step and net by net (0, 1 and X).
//
//   gatesim_differential --gatesim PATH [--count N] [--seed S] [--group G] [--workdir DIR]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "netgen.h"
#include "sim_tools.h"

namespace fs = std::filesystem;

namespace {

// Defaults: 300 nets from seed 1, in groups of 60. An empty workdir means a temporary directory,
// removed only when every net agrees.
struct Config {
  std::string gatesim;
  int count = 300;
  uint64_t seed = 1;
  int group = 60;
  std::string workdir;
};

using simtools::ReadFile;
using simtools::WriteFile;

// Wraps the path in single quotes for the shell commands built with std::system.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// gatesim's trace lines: one value per gate and the cycle count.
bool ParseTraceLine(const std::string& line, size_t gates, std::string& values, long& cycle) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  // A trace line needs exactly one token per gate plus the cycle. Other lines are rejected here
  // and skipped by RunGroup.
  if (tokens.size() != gates + 1) return false;
  values.clear();
  for (size_t i = 0; i < gates; i++) {
    const std::string& t = tokens[i];
    if (t.size() != 1 || (t[0] != '0' && t[0] != '1' && t[0] != 'X')) return false;
    values += t[0];
  }
  char* end = nullptr;
  // The cycle token must be consumed to its end, so "12a" is rejected.
  cycle = std::strtol(tokens[gates].c_str(), &end, 10);
  return end && *end == 0;
}

std::string Upper(std::string s) {
  // Only lowercase x changes, so Verilog's unknowns compare equal to gatesim's X.
  for (char& c : s) c = c == 'x' ? 'X' : c;
  return s;
}

// One random net with its seed, and the per-step value strings each simulator printed for it.
struct Case {
  uint64_t seed;
  netgen::Net net;
  std::vector<std::string> gatesim;   // per step
  std::vector<std::string> verilog;   // per step
};

// Runs gatesim once per net, then compiles every net of the group into one Verilog file for a
// single iverilog and vvp run. It keeps going after a mismatch and returns false if anything
// failed.
bool RunGroup(const Config& cfg, const fs::path& dir, std::vector<Case>& cases) {
  bool ok = true;
  const fs::path nul = dir / "nul.bin";
  // A one-byte file of a zero byte, given to each gatesim run as its standard input.
  WriteFile(nul, std::string(1, '\0'));
  std::string verilog;
  for (size_t c = 0; c < cases.size(); c++) {
    Case& k = cases[c];
    const fs::path net = dir / ("net" + std::to_string(k.seed) + ".txt");
    const fs::path out = dir / ("net" + std::to_string(k.seed) + ".out");
    WriteFile(net, netgen::NetlistText(k.net));
    std::string cmd = Quote(cfg.gatesim) + " " + Quote(net) + " < " + Quote(nul) + " > " + Quote(out);
    // A failing gatesim is reported, but its output is still parsed below.
    if (std::system(cmd.c_str()) != 0) {
      std::cerr << "seed " << k.seed << ": gatesim failed\n" << ReadFile(out) << "\n";
      ok = false;
    }
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
      std::string values;
      long cycle = 0;
      if (!ParseTraceLine(line, k.net.gates.size(), values, cycle)) continue;
      // gatesim counts cycles from 0, so the nth trace line must show cycle n - 1.
      if (cycle != static_cast<long>(k.gatesim.size())) {
        std::cerr << "seed " << k.seed << ": trace line " << k.gatesim.size() + 1 << " shows cycle " << cycle << "\n";
        ok = false;
      }
      k.gatesim.push_back(values);
    }
    // Modules and their output tags are numbered by the net's place in the group, not by its seed;
    // the N tag maps Verilog lines back to cases.
    verilog += netgen::VerilogModule(k.net, "net" + std::to_string(c), "N" + std::to_string(c));
  }

  const fs::path v = dir / "group.v", vvp = dir / "group.vvp", vout = dir / "group.out";
  WriteFile(v, verilog);
  std::string cmd = "iverilog -o " + Quote(vvp) + " " + Quote(v) + " && vvp -n " + Quote(vvp) + " > " + Quote(vout);
  // If the compile or the run fails, the whole group is given up without comparison.
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "iverilog/vvp failed on " << v << "\n";
    return false;
  }
  std::istringstream lines(ReadFile(vout));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string tag, values;
    int step = 0;
    if (!(in >> tag >> step) || tag.size() < 2 || tag[0] != 'N') continue;
    in >> values;  // empty for a net without gates
    size_t c = std::stoul(tag.substr(1));
    if (c >= cases.size()) continue;
    // Verilog steps count from 1, and each net's lines must arrive in order.
    if (step != static_cast<int>(cases[c].verilog.size()) + 1) {
      std::cerr << "seed " << cases[c].seed << ": Verilog step " << step << " out of order\n";
      ok = false;
    }
    cases[c].verilog.push_back(Upper(values));
  }

  for (const Case& k : cases) {
    size_t steps = static_cast<size_t>(k.net.steps);
    // Each net needs exactly net.steps results from both simulators before they are compared.
    if (k.gatesim.size() != steps || k.verilog.size() != steps) {
      std::cerr << "seed " << k.seed << ": " << k.gatesim.size() << " gatesim steps, " << k.verilog.size()
                << " Verilog steps, expected " << steps << "\n";
      ok = false;
      continue;
    }
    // Only the first differing step of a net is reported, with the first differing gate and the
    // netlist, and then the loop stops.
    for (size_t s = 0; s < steps; s++) {
      if (k.gatesim[s] == k.verilog[s]) continue;
      size_t g = 0;
      while (g < k.gatesim[s].size() && k.gatesim[s][g] == k.verilog[s][g]) g++;
      std::cerr << "seed " << k.seed << ": step " << s + 1 << ", gate g" << g << ": gatesim " << k.gatesim[s]
                << ", Verilog " << k.verilog[s] << "\n"
                << netgen::NetlistText(k.net) << "\n";
      ok = false;
      break;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Config cfg;
  // Options are read in pairs, so a trailing argument without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i], val = argv[i + 1];
    if (opt == "--gatesim") cfg.gatesim = val;
    else if (opt == "--count") cfg.count = std::atoi(val.c_str());
    else if (opt == "--seed") cfg.seed = std::strtoull(val.c_str(), nullptr, 10);
    else if (opt == "--group") cfg.group = std::atoi(val.c_str());
    else if (opt == "--workdir") cfg.workdir = val;
    else {
      std::cerr << "unknown option " << opt << "\n";
      return 2;
    }
  }
  if (cfg.gatesim.empty() || cfg.group < 1) {
    std::cerr << "usage: gatesim_differential --gatesim PATH [--count N] [--seed S] [--group G] [--workdir DIR]\n";
    return 2;
  }
  // The default directory is named after the process id, so runs in parallel do not share files.
  fs::path dir = cfg.workdir.empty() ? fs::temp_directory_path() / ("gatesim-diff-" + std::to_string(::getpid()))
                                     : fs::path(cfg.workdir);
  fs::create_directories(dir);

  bool ok = true;
  int done = 0;
  while (done < cfg.count) {
    std::vector<Case> cases;
    // Seeds run cfg.seed, cfg.seed + 1 and so on; for example, 300 nets in groups of 60 make 5
    // groups.
    for (int i = 0; i < cfg.group && done < cfg.count; i++, done++) {
      uint64_t seed = cfg.seed + static_cast<uint64_t>(done);
      cases.push_back({seed, netgen::Generate(seed), {}, {}});
    }
    // RunGroup is called before the && so that every group runs even after an earlier failure.
    ok = RunGroup(cfg, dir, cases) && ok;
  }
  // A given workdir, or any run with a disagreement, keeps its files for inspection.
  if (cfg.workdir.empty() && ok) fs::remove_all(dir);
  std::cout << (ok ? "all " : "NOT all ") << cfg.count << " random nets agree with Icarus Verilog\n";
  // Exit 0 when every net agrees, 1 when one does not; bad options exit with 2 above.
  return ok ? 0 : 1;
}
