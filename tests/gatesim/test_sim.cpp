#include <climits>
#include <string>

#include "net_fixture.h"

namespace {

using SimTest = NetTest;

// Each trace column of one bit, in order, as a string per trace line.
std::string Bits(const std::string& line) {
  std::string bits;
  std::string cols = line.substr(0, line.rfind(' '));
  for (char c : cols)
    if (c != ' ') bits += c;
  return bits;
}

std::string Column(const std::vector<std::string>& lines, size_t column) {
  std::string s;
  for (const std::string& l : lines) s += Bits(l)[column];
  return s;
}

// A RAM of one address bit whose control is the constant 0 and whose data
// inputs are the constants of value (bit 0 first).
std::string RamWriting(int32_t value) {
  std::string text = "6 1 0 1 0\nm RAM 32 0 0";
  uint32_t u = static_cast<uint32_t>(value);
  for (int bit = 0; bit < 32; bit++) text += (u >> bit) & 1 ? " 1" : " 0";
  return text + "\n";
}

}  // namespace

TEST_F(SimTest, NandOfZeroOneAndUnknown) {
  struct Case {
    const char* inputs;
    char value;
  } cases[] = {{"0 X", '1'}, {"1 X", 'X'}, {"1 1", '0'}, {"", '0'}, {"X X", 'X'},
               {"0 0", '1'}, {"1", '0'},   {"X", 'X'},   {"1 1 X 0", '1'}};
  std::string text = "2 1 0 1 0\n", expected;
  for (size_t i = 0; i < std::size(cases); i++) {
    text += "g" + std::to_string(i) + " GATE " + cases[i].inputs + "\n";
    text += "h HEX g" + std::to_string(i) + "\n";
    expected += cases[i].value;
  }
  Build(text);
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Bits(lines[0]), expected);
  EXPECT_EQ(Bits(lines[1]), expected);
}

// Every gate reads the values of the step before, whatever the order of the entries.
TEST_F(SimTest, UnitDelayThroughAChainInEitherOrder) {
  const char* orders[] = {
      "in GATE CLK\ni1 GATE in\ni2 GATE i1\ni3 GATE i2\n",
      "i3 GATE i2\ni2 GATE i1\ni1 GATE in\nin GATE CLK\n",
  };
  for (const char* order : orders) {
    Build(std::string("16 4 0 1 0\n") + order + "h HEX in\nh HEX i3\nh HEX CLK\n");
    auto lines = TraceLines(Batch());
    ASSERT_EQ(lines.size(), 16u);
    // in follows CLK in the same step (the fixed nets are this step's); i3 is
    // in inverted three steps later.
    EXPECT_EQ(Column(lines, 2), "1111000011110000");
    EXPECT_EQ(Column(lines, 0), "0000111100001111");
    EXPECT_EQ(Column(lines, 1), "XXX1111000011110");
  }
}

TEST_F(SimTest, CrossCoupledPairHoldsItsState) {
  Build("6 1 0 1 0\na GATE b s\nb GATE a r\ns GATE 0\nr GATE 1\nh HEX a b\n");
  // s is 1 from step 1 and r 0: b settles to 1 and a to 0.
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Columns(lines[5]), "1 ");
  Build("6 1 0 1 0\na GATE b 1\nb GATE a 1\nh HEX a b\n");
  lines = TraceLines(Batch());
  EXPECT_EQ(Columns(lines[5]), "X ");  // from X both stay X
}

TEST_F(SimTest, ClockResetAndTracedFollowTheirCounters) {
  Build("30 5 3 1 0\nh HEX CLK\nh HEX CLK/\nh HEX RESET\nh HEX TRACED\n");
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(Column(lines, 0), "111110000011111000001111100000");
  EXPECT_EQ(Column(lines, 1), "000001111100000111110000011111");
  EXPECT_EQ(Column(lines, 2), "000000000000000011111111111111");  // RESET from step 17
  EXPECT_EQ(Column(lines, 3), "100011110001111000111100011110");  // 0 in 2-4, 9-11, 16-18, ...
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(CycleOf(lines[i]), static_cast<long>(i));
  // The next batch goes on where this one stopped.
  lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(CycleOf(lines[0]), 30);
  EXPECT_EQ(Column(lines, 0).substr(0, 10), "1111100000");
}

TEST_F(SimTest, CycleModeCountsFallingClockEdges) {
  // Trate 10 above ClockRate 5: batches of 3 cycles (30 steps), trace lines in
  // steps 1, 10, 20 and 30; the clock falls in steps 6, 16 and 26.
  Build("3 5 0 10 0\nh HEX CLK\n");
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 4u);
  const long cycles[] = {0, 1, 2, 3};
  const char clk[] = "1000";
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(CycleOf(lines[i]), cycles[i]) << i;
    EXPECT_EQ(Bits(lines[i])[0], clk[i]) << i;
  }
  EXPECT_TRUE(CycleMode());
  EXPECT_EQ(BatchLength(), 30);
}

TEST_F(SimTest, WatchedNetTracesEverySevenStepsWhileOne) {
  Build("20 2 0 w 0\nw GATE 0\nh HEX TRACED\n");
  auto lines = TraceLines(Batch());  // 80 steps: lines in steps 1, 8, 15, ... 78
  ASSERT_EQ(lines.size(), 12u);
  for (size_t i = 0; i < lines.size(); i++) {
    long step = 1 + 7 * static_cast<long>(i);
    EXPECT_EQ(CycleOf(lines[i]), (step + 1) / 4) << step;  // falls in steps 3, 7, 11, ...
  }
  Build("20 2 0 w 0\nw GATE 1\nh HEX TRACED\n");  // never 1: no lines at all
  EXPECT_TRUE(TraceLines(Batch()).empty());
}

TEST_F(SimTest, HeadingComesBackEvery41TraceLines) {
  Build("90 1 0 1 0\ncol HEX CLK\n");
  auto lines = Lines(Batch());
  std::vector<size_t> headings;
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i] == "col  #") headings.push_back(i);
  ASSERT_EQ(headings.size(), 2u);
  // line 0 is the end of the build's heading line; 41 trace lines, an empty line, the heading.
  EXPECT_EQ(headings[0], 1u + 41 + 1);
  EXPECT_EQ(lines[headings[0] - 1], "");
  EXPECT_EQ(headings[1], headings[0] + 41 + 2);
}

TEST_F(SimTest, WithoutAClockLineBatchesHaveNoSteps) {
  Build("a GATE CLK\nh HEX a\n");
  EXPECT_EQ(BatchLength(), 0);
  EXPECT_EQ(Batch(), "\n");
  EXPECT_EQ(Batch(), "\n");
  EXPECT_EQ(NetList[NetPos("a") + EntCur], kValueX);
}

TEST_F(SimTest, MemoryWriteLinesShowDecimalAndHexadecimal) {
  struct Case {
    int32_t value;
    const char* line;
  } cases[] = {
      {255, "--- m[0] = 255 = 0xFF"},
      {7, "--- m[0] = 7"},
      {-100, "--- m[0] = -100 = -0x64"},
      {31, "--- m[0] = 31"},
      {32, "--- m[0] = 32 = 0x20"},
      {-31, "--- m[0] = -31"},
      {-32, "--- m[0] = -32 = -0x20"},
      {-268435456, "--- m[0] = -268435456 = -0x10000000"},
      {-268435457, "--- m[0] = -268435457 = -0x10000001"},
      {INT_MIN, "--- m[0] = -2147483648 = -0x80000000"},
      {INT_MAX, "--- m[0] = 2147483647 = 0x7FFFFFFF"},
  };
  for (const Case& c : cases) {
    Build(RamWriting(c.value));
    // Step 1 takes the address while the control is 0; the write follows
    // once the countdown (4 for one address bit) has run down.
    auto lines = Lines(Batch());
    std::vector<std::string> writes;
    for (const auto& l : lines)
      if (l.rfind("--- ", 0) == 0) writes.push_back(l);
    ASSERT_EQ(writes.size(), 2u) << c.value;
    EXPECT_EQ(writes[0], "--- m[0] = ??");
    EXPECT_EQ(writes[1], c.line);
    const int* r = Memory + NetWord(SymGet(Id("m"), SymDefining) + MemBase);
    EXPECT_EQ(Memory[r[MrDataBase]], c.value);
  }
}

TEST_F(SimTest, WritingTheUnknownMarkerChoosesANewOne) {
  Build(RamWriting(-1) + "h HEX m.3 m.2 m.1 m.0\n");
  auto out = Batch();
  EXPECT_NE(out.find("\n--- m[0] = -1\n"), std::string::npos) << out;
  EXPECT_NE(XWord, -1);
  const int* r = Memory + NetWord(SymGet(Id("m"), SymDefining) + MemBase);
  EXPECT_EQ(Memory[r[MrDataBase]], -1);
  EXPECT_EQ(Memory[r[MrDataBase] + 1], XWord);  // the other word is still unknown
  // The marker is drawn from the fixed-seed source: the same every run.
  int first = XWord;
  Build(RamWriting(-1));
  Batch();
  EXPECT_EQ(XWord, first);
}

TEST_F(SimTest, RamReadsItsWordOnceTheCountdownRanDown) {
  // Ten address bits (countdown 8), address 1 from step 1, never written.
  Build("12 1 0 1 0\nm RAM 8 0 0 0 0 0 0 0 0 0 1 1 X X X X X X X X\nRAM DATA 5 9\n"
        "h HEX m.7 m.6 m.5 m.4 m.3 m.2 m.1 m.0\n");
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 12u);
  for (size_t i = 0; i < 9; i++) EXPECT_EQ(Bits(lines[i]), "XX") << i;
  for (size_t i = 9; i < 12; i++) EXPECT_EQ(Bits(lines[i]), "09") << i;
}

TEST_F(SimTest, WriteWhileTheAddressChangesDestroysBothWords) {
  // The address bit follows CLK (ClockRate 3); the control is 0 throughout.
  Build("8 3 0 1 0\nm RAM 4 CLK 0 0 0 0 0\nRAM DATA 1 2\n");
  auto lines = Lines(Batch());
  std::vector<std::string> writes;
  for (const auto& l : lines)
    if (l.rfind("--- ", 0) == 0) writes.push_back(l);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0], "--- m[1] = ??");
  EXPECT_EQ(writes[1], "--- m[1/0] = ??");
  EXPECT_EQ(writes[2], "--- m[0/1] = ??");
  const int* r = Memory + NetWord(SymGet(Id("m"), SymDefining) + MemBase);
  EXPECT_EQ(Memory[r[MrDataBase]], XWord);
  EXPECT_EQ(Memory[r[MrDataBase] + 1], XWord);
}

TEST_F(SimTest, UnknownAddressesAreRandomButRepeatable) {
  const std::string net = "10 1 0 1 0\nm RAM 4 X X 0 0 0 0 0\n";
  Build(net);
  std::string first = Batch();
  int count = 0;
  for (const auto& l : Lines(first)) {
    if (l.rfind("--- m[", 0) != 0) continue;
    count++;
    for (char c : l.substr(6, l.find(']') - 6)) EXPECT_TRUE(c == '/' || (c >= '0' && c <= '3')) << l;
  }
  EXPECT_GT(count, 1);
  Build(net);
  EXPECT_EQ(Batch(), first);
}

// Counters that run down every step stop at the bottom; the batch length of
// the largest netlist parameters is exact.
TEST_F(SimTest, CountersDoNotOverflow) {
  // A watched net that never rises: no trace line resets the counters.
  Build("2 1 0 w 0\nw GATE 1\nm RAM 4 0 1 0 0 0 0\n");
  TracedCount = INT_MIN;
  TraPh = INT_MIN;
  NxC = INT_MIN;
  int* r = Memory + NetWord(SymGet(Id("m"), SymDefining) + MemBase);
  r[MrAddress] = 0;
  r[MrCountdown] = INT_MIN;
  EXPECT_EQ(BatchLength(), 4);
  Batch();
  EXPECT_EQ(TracedCount, INT_MIN);
  EXPECT_EQ(TraPh, INT_MIN);
  EXPECT_EQ(NxC, INT_MIN);
  EXPECT_EQ(r[MrCountdown], INT_MIN);
  ClockRate = INT_MAX;
  doClox = INT_MAX;
  EXPECT_EQ(BatchLength(), int64_t{INT_MAX} * INT_MAX * 2);
  Trate = 1;
  EXPECT_EQ(BatchLength(), INT_MAX);
}
