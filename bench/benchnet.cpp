/*
 * Builds the text of a gatesim benchmark netlist from a Shape: a random gate CHIP, then Cnt4
 * counter chains, chip instances, Add chains, Mux5 multiplexers with a tree over them, a RAM, a
 * ROM and HEX trace columns. Helper names such as CounterBit tie each block to outputs of earlier
 * ones. One Random seeded from shape.seed makes every choice in a fixed order, and steps changes
 * only the clock line, so texts for different step counts describe the same net.
 */
#include "benchnet.h"

#include "tests/differential/sim_tools.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace benchnet {

namespace {

using simtools::Random;

constexpr int kChipGates = 100;
constexpr int kChipInputs = 4;
constexpr int kChipOutputs = 4;

// The random CHIP "R": gates mostly fed by recent gates and the chip's
// inputs, some by later gates (feedback loops), a few by CLK. Every loop runs
// through a gate that RESET forces to 1 and the outputs are such gates too,
// so the whole net becomes known during the power-on reset; after it the
// loops hold state or oscillate.
void WriteRandomChip(std::ostringstream& out, Random& rnd) {
  // The last kChipOutputs gates, the chip's outputs 96 to 99, are always resettable; every other
  // gate is with chance 25 in 100.
  std::vector<bool> resettable(kChipGates);
  for (int g = 0; g < kChipGates; g++)
    resettable[static_cast<size_t>(g)] = g >= kChipGates - kChipOutputs || rnd.Below(100) < 25;
  out << "R chip " << kChipInputs;
  for (int k = 0; k < kChipOutputs; k++) out << " g" << kChipGates - kChipOutputs + k;
  out << "\n";
  for (int g = 0; g < kChipGates; g++) {
    int pick = rnd.Below(100);
    int n = pick < 10 ? 1 : pick < 55 ? 2 : pick < 90 ? 3 : 4;
    out << "g" << g << " gate";
    if (resettable[static_cast<size_t>(g)]) out << " RESET";
    for (int i = 0; i < n; i++) {
      int kind = rnd.Below(100);
      // Gate 0 has no earlier gate, so for it the 20 to 79 band also picks a chip input; that
      // keeps std::min(g, 16) below from being 0.
      if (kind < 20 || (g == 0 && kind < 80)) {
        out << " R." << rnd.Below(kChipInputs);
      } else if (kind < 80) {
        int back = 1 + rnd.Below(std::min(g, 16));
        out << " g" << g - back;
      } else if (kind < 95) {
        // later starts in g..99 and moves up to the next resettable gate, so each feedback edge
        // ends at a gate RESET controls; if none is left it reads gate 99, which is resettable.
        int later = g + rnd.Below(kChipGates - g);
        while (later < kChipGates && !resettable[static_cast<size_t>(later)]) later++;
        out << " g" << (later < kChipGates ? later : kChipGates - 1);
      } else {
        out << " CLK";
      }
    }
    out << "\n";
  }
  out << "R end\n";
}

// Bit 0..15 of a chain is output bit%4 of Cnt4 stage bit/4: chain 2, bit 7 gives c2_1.3.
std::string CounterBit(int chain, int bit) {
  return "c" + std::to_string(chain) + "_" + std::to_string(bit / 4) + "." + std::to_string(bit % 4);
}

std::string ChipOutput(int chip, int k) { return "r" + std::to_string(chip) + "." + std::to_string(k); }

std::string AdderSum(int chain, int bit) { return "a" + std::to_string(chain) + "_" + std::to_string(bit) + ".1"; }

void WriteHex(std::ostringstream& out, const char* name, const std::vector<std::string>& bits) {
  if (bits.empty()) return;
  out << name << " HEX";
  for (const std::string& b : bits) out << " " << b;
  out << "\n";
}

}  // namespace

std::string NetlistText(const Shape& shape, int64_t steps) {
  Random rnd(shape.seed);
  std::ostringstream out;
  const int chains = std::max(1, shape.counterChains);
  out << "; gatesim benchmark: " << shape.chips << " random chips, " << chains << " counters, " << shape.adderChains
      << " adders, " << shape.muxes << " multiplexers, a RAM and a ROM\n";
  // The clock line opens with whole clock cycles: 2000 steps / (2 * 8) = 125; the integer division
  // drops any steps short of a full cycle.
  out << steps / (2 * kClockRate) << " " << kClockRate << " " << kPowerOnWord << " " << kTraceEvery << " "
      << kTraceEvery << "\n";
  WriteRandomChip(out, rnd);

  // 16-bit ripple counters: each Cnt4 counts on the fall of the bit 3 before it.
  for (int c = 0; c < chains; c++) {
    for (int j = 0; j < 4; j++) {
      // Stage 0 counts CLK; stage j is clocked by bit 4j-1, the top output of stage j-1, so in
      // chain 0 stage 2 reads c0_1.3.
      out << "c" << c << "_" << j << " Cnt4 0 0 0 0 1 " << (j == 0 ? "CLK" : CounterBit(c, 4 * j - 1)) << "\n";
    }
  }
  for (int i = 0; i < shape.chips; i++) {
    // Chip i chains to chip i-1 through outputs 0 and 1 (chip 0 reads CLK and RESET), takes
    // counter bit i % 16, and reads output 2 of chip (i * 37 + 11) % chips, possibly itself; with
    // chips = 0 the loop never runs, so the modulus is never reached.
    out << "r" << i << " R " << (i > 0 ? ChipOutput(i - 1, 0) : "CLK") << " " << CounterBit(i % chains, i % 16) << " "
        << ChipOutput((i * 37 + 11) % shape.chips, 2) << " " << (i > 0 ? ChipOutput(i - 1, 1) : "RESET") << "\n";
  }
  for (int a = 0; a < shape.adderChains; a++) {
    for (int b = 0; b < 8; b++) {
      std::string y =
          shape.chips > 0 ? ChipOutput((a * 8 + b) % shape.chips, 3) : CounterBit((a + 1) % chains, (b + 3) % 16);
      out << "a" << a << "_" << b << " Add " << CounterBit(a % chains, b) << " " << y << " "
          << (b == 0 ? std::string("0") : "a" + std::to_string(a) + "_" + std::to_string(b - 1) + ".0") << "\n";
    }
  }
  // Data sources for the multiplexers.
  std::vector<std::string> pool;
  for (int a = 0; a < shape.adderChains; a++) {
    for (int b = 0; b < 8; b++) pool.push_back(AdderSum(a, b));
  }
  for (int i = 0; i < shape.chips; i++) pool.push_back(ChipOutput(i, i % kChipOutputs));
  // Since chains is at least 1 the pool always holds 16 counter bits or more, so the Below call on
  // its size never gets 0.
  for (int c = 0; c < chains; c++) {
    for (int b = 0; b < 16; b++) pool.push_back(CounterBit(c, b));
  }
  for (int m = 0; m < shape.muxes; m++) {
    out << "m" << m << " Mux5";
    for (int s = 0; s < 5; s++) out << " " << CounterBit(m % chains, 4 + s);
    for (int d = 0; d < 32; d++) out << " " << pool[static_cast<size_t>(rnd.Below(static_cast<int>(pool.size())))];
    out << "\n";
  }
  // One tree Mux5 per started group of 32, selected by counter bits 9..13; slots with no mux read
  // 0, so 40 muxes give mt1 the inputs m32..m39 and 24 zeros.
  for (int t = 0; t * 32 < shape.muxes; t++) {
    out << "mt" << t << " Mux5";
    for (int s = 0; s < 5; s++) out << " " << CounterBit(t % chains, 9 + s);
    for (int d = 0; d < 32; d++) out << " " << (t * 32 + d < shape.muxes ? "m" + std::to_string(t * 32 + d) : "0");
    out << "\n";
  }

  // A RAM addressed by counter bits 11..4, written while counter bits 0-4 are
  // all 1 (one clock cycle in 32),
  // with the sums of the first adder (or counter bits) as its data; a ROM
  // addressed by counter bits 7..0.
  out << "we gate";
  // The gate line makes we a NAND of bits 0..4, so it is 0 exactly when all five are 1.
  for (int b = 0; b < 5; b++) out << " " << CounterBit(0, b);
  out << "\n";
  out << "store RAM 8";
  for (int b = 11; b >= 4; b--) out << " " << CounterBit(0, b);
  out << " we";
  for (int b = 0; b < 8; b++) out << " " << (shape.adderChains > 0 ? AdderSum(0, b) : CounterBit(chains - 1, b));
  out << "\n";
  out << "table ROM 8";
  for (int b = 7; b >= 0; b--) out << " " << CounterBit(0, b);
  out << "\n";
  for (int w = 0; w < 256; w += 16) {
    out << (w == 0 ? std::string("ROM") : std::to_string(w)) << " DATA";
    for (int i = 0; i < 16; i++) out << " " << rnd.Below(256);
    out << "\n";
  }

  // Trace columns.
  std::vector<std::string> bits;
  for (int b = 15; b >= 0; b--) bits.push_back(CounterBit(0, b));
  WriteHex(out, "count", bits);
  bits.clear();
  for (int b = 7; b >= 0 && shape.adderChains > 0; b--) bits.push_back(AdderSum(0, b));
  WriteHex(out, "sum", bits);
  bits.clear();
  for (int b = 7; b >= 0; b--) bits.push_back("store." + std::to_string(b));
  WriteHex(out, "store", bits);
  bits.clear();
  for (int b = 7; b >= 0; b--) bits.push_back("table." + std::to_string(b));
  WriteHex(out, "table", bits);
  bits.clear();
  for (int m = 0; m < shape.muxes && m < 16; m++) bits.push_back("m" + std::to_string(m));
  for (int t = 0; t * 32 < shape.muxes && t < 16; t++) bits.push_back("mt" + std::to_string(t));
  WriteHex(out, "mux", bits);
  bits.clear();
  // Samples up to 32 chips evenly: with 70 chips the stride is 70 / 32 = 2, giving chips 0, 2,
  // ..., 62.
  for (int i = 0; i < shape.chips && i < 32; i++) bits.push_back(ChipOutput(i * std::max(1, shape.chips / 32), 0));
  WriteHex(out, "chips", bits);
  return out.str();
}

}  // namespace benchnet
