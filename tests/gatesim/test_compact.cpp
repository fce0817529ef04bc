// The compact gate pass against the walk over NetList (which the simulator
// takes while it lists the gate pass, at debug level 3): the same values in
// NetList and Memory after every batch, also when the two take turns.
#include <string>
#include <vector>

#include "net_fixture.h"

namespace {

struct Snapshot {
  std::vector<int> netList, memory;
  int64_t cycles;
  int xword;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  return {std::vector<int>(NetList, NetList + NetSize + 1), std::vector<int>(Memory, Memory + MemSize + 1), Cycles,
          XWord};
}

// Counters, adders, a 32-way multiplexer (gates of 6 and 32 inputs), a RAM
// that is written and a ROM, an oscillator held by RESET, a latch that stays X.
const char* const kLibraryNet =
    "64 4 2 1 0\n"
    "c0 Cnt4 0 0 0 0 1 CLK\n"
    "c1 Cnt4 0 0 0 0 1 c0.3\n"
    "a0 Add c0.0 c1.1 0\n"
    "a1 Add c0.1 c1.2 a0.0\n"
    "m Mux5 c0.0 c0.1 c0.2 c0.3 c1.0 a0.1 a1.1 a0.0 a1.0 c1.1 c1.2 c1.3 osc X 1 0 c0.0 c0.1 c0.2 c0.3 lx ly\n"
    "we GATE c0.0 c0.1\n"
    "mem RAM 4 c1.1 c1.0 c0.3 c0.2 we a0.1 a1.1 a1.0 m\n"
    "tab ROM 4 c0.3 c0.2 c0.1 c0.0\n"
    "ROM DATA 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0\n"
    "osc GATE osc2 RESET\n"
    "osc2 GATE osc\n"
    "lx GATE ly X\n"
    "ly GATE lx 1\n"
    "h HEX c1.3 c1.2 c1.1 c1.0 c0.3 c0.2 c0.1 c0.0\n"
    "d HEX mem.3 mem.2 mem.1 mem.0 tab.3 tab.2 tab.1 tab.0\n";

// A chain of inverters from CLK toggling at every step (every gate changes:
// whole passes), watched by a trace on one of them.
std::string InverterChain() {
  std::string text = "40 1 1 i7 0\ni0 GATE CLK\n";
  for (int i = 1; i < 60; i++) text += "i" + std::to_string(i) + " GATE i" + std::to_string(i - 1) + "\n";
  return text + "h HEX i0 i1 i2 i3\n";
}

// A slow clock and a long chain: few gates change in a step.
std::string QuietChain() {
  std::string text = "3 20 1 5 0\ng0 GATE CLK RESET\n";
  for (int i = 1; i < 80; i++) text += "g" + std::to_string(i) + " GATE g" + std::to_string(i - 1) + " 1 1 1 1\n";
  return text + "h HEX g79 g40 g1 g0\n";
}

class CompactTest : public NetTest {
 protected:
  // Builds text and runs one batch per level (3 walks NetList, 0 and 1 use
  // the compact copy), taking a snapshot after each.
  std::vector<Snapshot> Run(const std::string& text, const std::vector<int>& levels) {
    Build(text);
    std::vector<Snapshot> snapshots;
    for (int level : levels) {
      SimDebug = level;
      Simulate();
      Window();
      snapshots.push_back(Take());
    }
    return snapshots;
  }
};

}  // namespace

TEST_F(CompactTest, SameStateAsTheNetListWalk) {
  const std::string nets[] = {kLibraryNet, InverterChain(), QuietChain()};
  for (const std::string& net : nets) {
    SCOPED_TRACE(net.substr(0, net.find('\n', net.find('\n') + 1)));
    std::vector<Snapshot> walk = Run(net, {3, 3, 3, 3, 3, 3});
    std::vector<Snapshot> compact = Run(net, {0, 0, 0, 0, 0, 0});
    std::vector<Snapshot> turns = Run(net, {1, 3, 0, 0, 3, 1});
    ASSERT_EQ(walk.size(), compact.size());
    for (size_t i = 0; i < walk.size(); i++) {
      EXPECT_TRUE(walk[i] == compact[i]) << "batch " << i;
      EXPECT_TRUE(walk[i] == turns[i]) << "batch " << i;
    }
    // The nets do change from batch to batch.
    EXPECT_FALSE(walk[0] == walk[1]);
  }
}
