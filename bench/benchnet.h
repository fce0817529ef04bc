// Benchmark netlists for gatesim: many instances of one CHIP of random NAND
// gates with feedback, ripple counters of the library's Cnt4, ripple-carry
// adders of Add, Mux5 trees, a RAM and a ROM, with HEX columns and a clock
// line that writes a trace line every 1,000 steps.
#pragma once

#include <cstdint>
#include <string>

namespace benchnet {

struct Shape {
  int chips = 0;          // instances of the random CHIP
  int counterChains = 1;  // 16-bit ripple counters (four Cnt4 each)
  int adderChains = 1;    // 8-bit ripple-carry adders (eight Add each)
  int muxes = 1;          // Mux5 instances (every 32 of them feed one more)
  uint64_t seed = 1;
};

constexpr int kClockRate = 8;      // half clock period in steps
constexpr int kPowerOnWord = 4;    // RESET rises in step 8 * 4 + 2
constexpr int kTraceEvery = 1000;  // steps between trace lines
// Steps must be a multiple of this: whole clock cycles and whole trace intervals.
constexpr int kStepQuantum = 2000;

// The netlist text of shape, simulating `steps` steps in one batch.
std::string NetlistText(const Shape& shape, int64_t steps);

}  // namespace benchnet
