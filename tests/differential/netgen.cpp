/*
 * Builds random NAND nets from a seed and writes each one twice: as netlist text whose name
 * spellings vary, and as a Verilog module that steps the same circuit. Generate draws the whole
 * Net from one Random stream. NetlistText reseeds its own stream from the gate and step counts, so
 * a net's spellings are fixed for that net and take nothing from Generate's stream. VerilogModule
 * draws nothing at random and follows each equate to its final source, so both outputs describe
 * the same wiring.
 */
#include "netgen.h"

#include "sim_tools.h"

#include <sstream>

namespace netgen {

namespace {

using simtools::Random;

// Spellings of the fixed nets; the netlist names are case-insensitive.
const char* const kFixedNames[][2] = {
    {"0", "0"}, {"1", "1"}, {"CLK", "clk"}, {"CLK/", "Clk/"}, {"RESET", "reset"}, {"TRACED", "Traced"}, {"X", "x"},
};
const char* const kFixedVerilog[] = {"1'b0", "1'b1", "clk", "clkn", "rst", "trc", "1'bx"};

// Pick 0-17 (18%) gives one of the 7 fixed nets. Pick 18-27 (10%) gives an equate, but only when
// equates > 0; otherwise those picks also fall through to a gate index below `gates`.
Source RandomSource(Random& rnd, int gates, int equates) {
  int pick = rnd.Below(100);
  if (pick < 18) return {Source::kFixed, rnd.Below(7)};
  if (pick < 28 && equates > 0) return {Source::kEquate, rnd.Below(equates)};
  return {Source::kGate, rnd.Below(gates)};
}

// Gate i is written g<i> or G<i>; the Verilog side always uses the lower-case form.
std::string GateName(int i, bool upper) { return (upper ? "G" : "g") + std::to_string(i); }

// Each call draws from rnd for the letter case, so the same source may be spelt differently at
// each use.
std::string SourceName(const Source& s, Random& rnd) {
  switch (s.kind) {
    case Source::kGate:
      return GateName(s.index, rnd.Chance(20));
    case Source::kEquate:
      return (rnd.Chance(20) ? "E" : "e") + std::to_string(s.index);
    case Source::kFixed:
      return kFixedNames[s.index][rnd.Below(2)];
  }
  return "X";
}

// The Verilog expression of a source: equates are followed to their end.
std::string VerilogSource(const Net& net, Source s) {
  while (s.kind == Source::kEquate) s = net.equates[static_cast<size_t>(s.index)].target;
  // A chain that ends in a fixed net becomes its Verilog constant or signal; any other chain ends
  // at a gate register.
  if (s.kind == Source::kFixed) return kFixedVerilog[s.index];
  return "g" + std::to_string(s.index);
}

}  // namespace

// Every value comes from one Random stream in a fixed order (counts, equates, gates, then timing),
// so the same seed and options always give the same net.
Net Generate(uint64_t seed, const Options& options) {
  Random rnd(seed);
  Net net;
  int gates = rnd.Between(options.minGates, options.maxGates);
  int equates = rnd.Between(0, options.maxEquates);
  // Equate i targets a gate, a fixed net or an earlier equate, so chains end.
  for (int i = 0; i < equates; i++) {
    // Passing i as the equate count lets equate i name only equates 0 to i-1. Equate 0 can never
    // name an equate, so following a chain always terminates.
    Source t = RandomSource(rnd, gates, i);
    net.equates.push_back({t});
  }
  for (int i = 0; i < gates; i++) {
    Gate g;
    // 5% of gates get no inputs; the rest get 1 to maxInputs.
    int n = rnd.Chance(5) ? 0 : rnd.Between(1, options.maxInputs);
    // A further 3% override the count with three times maxInputs; with the default 5 that is 15
    // inputs.
    if (rnd.Chance(3)) n = options.maxInputs * 3;
    for (int k = 0; k < n; k++) g.inputs.push_back(RandomSource(rnd, gates, equates));
    net.gates.push_back(std::move(g));
  }
  net.steps = rnd.Between(options.minSteps, options.maxSteps);
  net.clockRate = rnd.Between(1, 7);
  net.powerOn = rnd.Between(0, 4);
  return net;
}

std::string NetlistText(const Net& net) {
  // The seed depends only on the gate count and steps, so the same net always produces the same
  // text.
  Random rnd(net.gates.size() * 7919u + net.steps);
  std::ostringstream out;
  out << "; random NAND net\n";
  out << net.steps << " " << net.clockRate << " " << net.powerOn << " 1 0\n";
  for (size_t i = 0; i < net.equates.size(); i++) {
    out << (rnd.Chance(50) ? "e" : "E") << i << (rnd.Chance(50) ? " = " : "=") << SourceName(net.equates[i].target, rnd)
        << "\n";
  }
  for (size_t i = 0; i < net.gates.size(); i++) {
    out << GateName(static_cast<int>(i), false) << (rnd.Chance(30) ? " gate" : " GATE");
    const auto& inputs = net.gates[i].inputs;
    // A separator after the first input is a comma 30% of the time and a space otherwise.
    for (size_t k = 0; k < inputs.size(); k++) out << (k > 0 && rnd.Chance(30) ? "," : " ") << SourceName(inputs[k], rnd);
    out << "\n";
  }
  // One trace entry per gate in gate order, each named h; the gate name's case is a coin flip.
  for (size_t i = 0; i < net.gates.size(); i++) out << "h HEX " << GateName(static_cast<int>(i), rnd.Chance(50)) << "\n";
  return out.str();
}

std::string VerilogModule(const Net& net, const std::string& name, const std::string& tag) {
  std::ostringstream v;
  // Example: clockRate 3 and powerOn 2 give pon 8, so rst is 1 from step 8 on.
  int pon = net.clockRate * net.powerOn + 2;
  v << "module " << name << ";\n";
  v << "  reg clk, clkn, rst, trc;\n";
  for (size_t i = 0; i < net.gates.size(); i++) v << "  reg g" << i << ";\n";
  v << "  integer s;\n";
  v << "  initial begin\n";
  v << "    clkn = 1; clk = 0; rst = 0; trc = 1;\n";
  v << "    for (s = 1; s <= " << net.steps << "; s = s + 1) begin\n";
  // The clock rises in step 1 and toggles every clockRate steps; RESET rises
  // in step pon; a trace line in every step makes TRACED 0 in steps 2-4, 9-11, ...
  v << "      clk = ((s - 1) / " << net.clockRate << ") % 2 == 0;\n";
  // With clockRate 3, clk is 1 in steps 1-3, 0 in 4-6, and 1 again in 7-9.
  v << "      clkn = !clk;\n";
  v << "      rst = s >= " << pon << ";\n";
  // (s - 2) % 7 < 3 holds for s = 2-4 and 9-11, making trc 0 there; for s = 5-8 it is 1.
  v << "      trc = !(s >= 2 && (s - 2) % 7 < 3);\n";
  for (size_t i = 0; i < net.gates.size(); i++) {
    const auto& inputs = net.gates[i].inputs;
    // Nonblocking assignment makes every gate in a step read the gate values of the previous step,
    // whatever the gate order. In step 1 those are still x. Clock, reset and trace use blocking
    // assignment, so gates see this step's values of those signals.
    v << "      g" << i << " <= ";
    if (inputs.empty()) {
      v << "1'b0";
    } else {
      v << "~&{";
      for (size_t k = 0; k < inputs.size(); k++) v << (k ? ", " : "") << VerilogSource(net, inputs[k]);
      v << "}";
    }
    v << ";\n";
  }
  // The delay lets the nonblocking updates land before $display prints the step's values.
  v << "      #1;\n";
  v << "      $display(\"" << tag << " %0d ";
  for (size_t i = 0; i < net.gates.size(); i++) v << "%b";
  v << "\", s";
  for (size_t i = 0; i < net.gates.size(); i++) v << ", g" << i;
  v << ");\n";
  v << "    end\n";
  v << "  end\n";
  v << "endmodule\n";
  return v.str();
}

}  // namespace netgen
