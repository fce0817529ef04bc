// Random flat NAND netlists for testing and benchmarking gatesim against an
// independent simulator: the netlist in gatesim's language and the same
// circuit as a Verilog testbench with the same step semantics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netgen {

// A source a gate input can name.
enum class Fixed { Zero, One, Clk, ClkBar, Reset, Traced, X };

struct Source {
  enum Kind { kGate, kEquate, kFixed } kind;
  int index;  // gate or equate number, or the Fixed value
};

struct Gate {
  std::vector<Source> inputs;
};

// name = target; targets never form a cycle.
struct Equate {
  Source target;
};

struct Net {
  std::vector<Gate> gates;
  std::vector<Equate> equates;
  int steps = 0;       // steps to simulate (one batch)
  int clockRate = 1;   // half clock period in steps
  int powerOn = 0;     // power-on delay word: RESET rises in step clockRate * powerOn + 2
};

struct Options {
  int minGates = 1;
  int maxGates = 40;
  int maxInputs = 5;
  int maxEquates = 6;
  int minSteps = 20;
  int maxSteps = 80;
};

// Deterministic random net for a seed.
Net Generate(uint64_t seed, const Options& options = Options());

// The netlist: a clock line (one batch of `steps` steps, a trace line every
// step), the gates and equates, and one 1-bit trace column per gate in gate
// order, all named "h". Gate and equate names vary in letter case.
std::string NetlistText(const Net& net);

// A Verilog module `name` that simulates the same steps and prints, after
// each step s, the line "<tag> <s> <values>" with one character 0, 1 or x
// per gate in gate order.
std::string VerilogModule(const Net& net, const std::string& name, const std::string& tag);

}  // namespace netgen
