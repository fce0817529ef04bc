#include <string>

#include "net_fixture.h"

namespace {

using BuildTest = NetTest;

std::string Repeat(const std::string& word, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += " " + word;
  return s;
}

}  // namespace

TEST_F(BuildTest, FixedNetsGatesAndEquatesAreLaidOut) {
  std::string out = Build("a GATE b CLK\nb = c\nc = d\nd GATE 1 X\ne GATE\n");
  EXPECT_NE(out.find("\nStr=0/200, Sym=0/50, Net=0/50\n\n #"), std::string::npos) << out;
  // The constants and the fixed nets with their start values.
  const int fixed[kFirstEntry] = {0, 1, 2, 1, 2, 0, 2, 0, 2, 1, 2, -1};
  for (int i = 0; i < kFirstEntry; i++) EXPECT_EQ(NetList[i], fixed[i]) << i;
  const int ids[][2] = {{0, IdZero}, {1, IdOne}, {2, IdClkBar}, {4, IdClk}, {6, IdReset}, {8, IdTraced}, {10, IdX}};
  for (const auto& p : ids) EXPECT_EQ(NetInvert[p[0]], p[1]) << p[0];

  // Entries at their planned positions, inputs resolved through the equates.
  int a = NetPos("a"), d = NetPos("d"), e = NetPos("e");
  EXPECT_EQ(a, kFirstEntry);
  const int* ea = NetList + a;
  EXPECT_EQ(ea[EntLength], 5);
  EXPECT_EQ(ea[EntOld], kValueX);
  EXPECT_EQ(ea[EntCur], kValueX);
  EXPECT_EQ(ea[EntInputs], d);
  EXPECT_EQ(ea[EntInputs + 1], PosClk);
  EXPECT_EQ(NetList[d + EntInputs], PosOne);
  EXPECT_EQ(NetList[d + EntInputs + 1], PosX);
  EXPECT_EQ(NetList[e + EntLength], 3);
  EXPECT_EQ(NetList[e + 3], 0);  // the end of the list
  int id = Id("a");
  EXPECT_EQ(NetInvert[a] | NetInvert[a + 1] << 8 | NetInvert[a + 2] << 16, id);
}

TEST_F(BuildTest, HexColumnsAreCentred) {
  struct Case {
    std::string name;
    std::string inputs;  // most significant first
    std::string heading;
    std::string columns;
  } cases[] = {
      {"pc", Repeat("1", 16), " pc   #", "FFFF"},
      {"counter", "1 0 1 1", "counter  #", "   B   "},
      {"ab", "1 1 1 1 1 1", "ab  #", "3F"},
      {"abcd", "1", "abcd  #", "  1 "},
      {"a", Repeat("0", 7) + " 1", " a  #", "01"},
      {"a", Repeat("0", 12), " a   #", "000"},
      {"nib", "1 X 0 0", "nib  #", " X "},
      {"three", "1 0 1", "three  #", "  5  "},
      {"t", "X 1 1", "t  #", "X"},
  };
  for (const Case& c : cases) {
    std::string out = Build("2 1 0 1 0\n" + c.name + " HEX " + c.inputs + "\n");
    EXPECT_TRUE(out.ends_with("\n" + c.heading)) << c.name << ":\n" << out;
    auto lines = TraceLines(Batch());
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.columns + "  0") << c.name;
  }
}

TEST_F(BuildTest, MemoryRecordsHoldTheirLayout) {
  struct Case {
    int abits, reload;
  } cases[] = {{1, 4}, {2, 4}, {3, 5}, {7, 5}, {8, 8}, {12, 8}, {13, 13}, {16, 13}};
  for (const Case& c : cases) {
    Build("r ROM 8" + Repeat("a", c.abits) + "\na GATE\nw RAM 4 a 1 X a a a a\n");
    int rom = SymGet(Id("r"), SymDefining), ram = SymGet(Id("w"), SymDefining);
    int b = NetWord(rom + MemBase);
    ASSERT_EQ(b, 2);
    EXPECT_EQ(Memory[b - 1], Id("r"));
    const int* r = Memory + b;
    int words = 1 << c.abits;
    EXPECT_EQ(r[MrLength], c.abits + 8 + 9);
    EXPECT_EQ(r[MrAddress], -1);
    EXPECT_EQ(r[MrCountdown], -1);
    EXPECT_EQ(r[MrReload], c.reload) << c.abits;
    EXPECT_EQ(r[MrWords], words);
    EXPECT_EQ(r[MrWidth], 8);
    EXPECT_EQ(r[MrAbits], c.abits);
    EXPECT_EQ(r[MrDataBase], MemSize - words);
    for (int i = 0; i < c.abits; i++) EXPECT_EQ(r[MrInputs + i], NetPos("a"));
    EXPECT_EQ(r[MrInputs + c.abits], PosOne);                                   // a ROM is never written
    for (int i = 0; i < 8; i++) EXPECT_EQ(r[MrInputs + c.abits + 1 + i], PosX);  // nor has data inputs
    for (int i = 0; i < words; i++) ASSERT_EQ(Memory[r[MrDataBase] + i], XWord);
    // The RAM follows: address, control, data bit 0 first; its bits are entries.
    int w = NetWord(ram + MemBase);
    EXPECT_EQ(w, b + r[MrLength] + 1);
    EXPECT_EQ(Memory[w + MrInputs], NetPos("a"));
    EXPECT_EQ(Memory[w + MrInputs + 1], PosOne);
    EXPECT_EQ(Memory[w + MrInputs + 2], PosX);
    EXPECT_EQ(Memory[w + MrInputs + 3], NetPos("a"));
    EXPECT_EQ(Memory[w + MrDataBase], r[MrDataBase] - 4);
    int bit2 = NetPos("w.2");
    EXPECT_EQ(NetList[bit2 + EntLength], kMemBitLength);
    EXPECT_EQ(NetList[bit2 + EntMemBase], -w);
    EXPECT_EQ(NetList[bit2 + EntBit], 2);
    EXPECT_EQ(NetWord(SymGet(Id("w.2"), SymDefining) + MbitNetPos), bit2);
    EXPECT_EQ(Memory[0], MemAt);
    EXPECT_EQ(Memory[MemAt], 0);
    EXPECT_LT(MemAt, MemTop);
  }
}

// The planned size of a ROM had no room for its width: narrow ROMs with many
// data bits overflowed.
TEST_F(BuildTest, WideRomsWithFewAddressBitsFit) {
  struct Case {
    int width, abits;
  } cases[] = {{8, 1}, {32, 1}, {32, 2}, {32, 4}, {5, 1}};
  for (const Case& c : cases) {
    std::string out = Build("r ROM " + std::to_string(c.width) + Repeat("0", c.abits) + "\nROM DATA 1 2\n" +
                            "s ROM 32 0\nROM DATA 3\nh HEX r.1 r.0\n");
    EXPECT_EQ(out.find("***"), std::string::npos) << out;
    EXPECT_LT(MemAt, MemTop) << c.width;
    const int* r = Memory + NetWord(SymGet(Id("r"), SymDefining) + MemBase);
    EXPECT_EQ(Memory[r[MrDataBase]], 1);
    EXPECT_EQ(Memory[r[MrDataBase] + 1], 2);
  }
}

// A DATA value of -1 is data, not the end of its record, and not the marker
// of an unknown word.
TEST_F(BuildTest, DataWordsOfAllOnesStayKnown) {
  Build("8 1 0 1 0\nr ROM 32 0 0\nROM DATA 0xFFFFFFFF -1 5 -1\n3 DATA 7\nh HEX r.3 r.2 r.1 r.0\n");
  const int* r = Memory + NetWord(SymGet(Id("r"), SymDefining) + MemBase);
  const int* data = Memory + r[MrDataBase];
  EXPECT_EQ(data[0], -1);
  EXPECT_EQ(data[1], -1);
  EXPECT_EQ(data[2], 5);
  EXPECT_EQ(data[3], 7);  // the record after one ending in -1 is read too
  EXPECT_NE(XWord, -1);
  int rec = SymGet(Id("r"), SymDefining);
  int dataRec = RecordEnd(rec) + 1;
  while (NetWord(dataRec) == MBIT) dataRec = RecordEnd(dataRec) + 1;
  ASSERT_EQ(NetWord(dataRec), DATA);
  EXPECT_EQ(RecordEnd(dataRec), dataRec + DataValues + 4);
  // The ROM's address is 0: word 0 (all ones) reads back once the countdown ran down.
  auto lines = TraceLines(Batch());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(Columns(lines[4]), "X ");
  EXPECT_EQ(Columns(lines[5]), "F ");
}

// Equate cycles used to loop for ever.
TEST_F(BuildTest, EquateCyclesAreReported) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"a = a\n", "\n*** Equate loop in gate: a"},
      {"a = b\nb = a\n", "\n*** Equate loop in gate: a"},
      {"a = b\nb = c\nc = a\n", "\n*** Equate loop in gate: a"},
  };
  for (const Case& c : cases) {
    ParseOnly(c.text);
    Window();
    EXPECT_EQ(ResolveNet(Id("a"), "gate"), PosX);
    EXPECT_EQ(Window(), c.message);
    EXPECT_EQ(ErrorCount, 1);
  }
}

TEST_F(BuildTest, ResolveNetFollowsEquatesAndReportsNonNets) {
  ParseOnly("a = b\nb = c\nc GATE a\nr ROM 4 a\nk = CLK\nz = 0\n");
  Window();
  struct Case {
    const char* name;
    int position;
    const char* message;
  } cases[] = {
      {"a", NetPos("c"), ""},
      {"k", PosClk, ""},
      {"z", PosZero, ""},
      {"r.3", NetPos("r.3"), ""},
      {"nothing", PosX, "\n*** Undefined gate name in hex: nothing"},
      {"GATE", PosX, "\n*** Oops net (in hex/4): 0=-1"},
      {"=", PosX, "\n*** Oops net (in hex/28): 0=-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveNet(Id(c.name), "hex"), c.position) << c.name;
    EXPECT_EQ(Window(), c.message) << c.name;
  }
  int r = Id("r");
  EXPECT_EQ(ResolveNet(r, "gate"), PosX);
  EXPECT_EQ(Window(), "\n*** Oops net (in gate/" + std::to_string(r) + "): " +
                          std::to_string(SymGet(r, SymDefining)) + "=4");
}

// DATA for a memory that was not built used to write at the wrong place.
TEST_F(BuildTest, DataForAMemoryNotBuiltIsReported) {
  ParseOnly("r ROM 8 0\nROM DATA 1 2\n");
  MemSize = 8;  // too small for the ROM
  ASSERT_TRUE(AllocateTables());
  WriteFixedNets();
  Window();
  BuildNet();
  std::string out = Window();
  EXPECT_NE(out.find("\n*** Memory O'flo\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n*** No memory built for DATA: r\n"), std::string::npos) << out;
  for (int i = 0; i <= MemSize; i++) EXPECT_EQ(Memory[i], 0) << i;
}

TEST_F(BuildTest, WatchedNetIsResolved) {
  Build("5 2 0 w 0\nw = g\ng GATE CLK\nh HEX g\n");
  EXPECT_EQ(Trate, -NetPos("g"));
  Build("5 2 0 0 0\n");  // a trace word that reads as 0: every step
  EXPECT_EQ(Trate, 1);
}

TEST_F(BuildTest, UsageAndNodeCountsFollowTheParse) {
  std::string out = Build("; two gates\n3 1 0 1 0\na GATE a\nb GATE a b\nh HEX a b\n");
  EXPECT_EQ(out,
            "\n5 source lines total\n175 nodes total, for 2 gates\nStr=0/200, Sym=0/50, Net=0/50\n\nh  #");
  EXPECT_EQ(doClox, 3);
  EXPECT_EQ(TraceSize, TraceAt);
}

// From its ";" a comment runs to the line end: a TAB or a byte above 127
// inside it does not start a statement.
TEST_F(BuildTest, CommentsRunToTheLineEnd) {
  const std::string lines[] = {"4 5 2 10 9", "cnt Cnt4 0 0 0 0 1 CLK", "count HEX cnt.3 - - -"};
  auto netlist = [&](const char* comment0, const char* comment1) {
    return lines[0] + comment0 + "\n" + lines[1] + comment1 + "\n" + lines[2] + "\n";
  };
  auto run = [&](const std::string& text) {
    std::string out = Build(text);
    return out + Batch();
  };
  const std::string expected = run(netlist("", ""));
  ASSERT_NE(expected.find("\n  3    4\n"), std::string::npos) << expected;
  const std::string commented[] = {netlist(" ; wait\t3 cycles", ""), netlist("", " ; counts \xC3\xBC" "ber 4 bits")};
  for (const std::string& text : commented) {
    ParseOnly(text);
    EXPECT_EQ(ErrorCount, 0) << text;
    if (ErrorCount != 0) continue;  // a build with errors would end the program
    Window();
    EXPECT_EQ(run(text), expected) << text;
  }
}

// The heading holds 999 characters. The first title that does not fit ends
// it, with a warning that names it: no later title, however narrow, and no
// "#" then stand over a column not their own.
TEST_F(BuildTest, HeadingThatDoesNotFitIsCutAtItsFirstTitleLeftOut) {
  struct Column {
    std::string title, inputs;
  };
  struct Case {
    int titled;                // columns title0001, title0002, ...: 10 characters each in the heading
    std::vector<Column> more;  // the columns after them
    std::string cutBefore;     // the title the warning names, "" for none
    std::string headingEnd;    // the heading after the titled columns
  };
  const std::string wide(99, 'w');
  const Case cases[] = {
      {99, {{"abcde", "1"}}, "", "abcde  #"},           // 998 characters
      {99, {{"abcdef", "1"}}, "", "abcdef  #"},         // 999: the last that fits
      {99, {{"abcdefg", "1"}}, "#", "abcdefg "},        // the titles fit, the "#" not
      {99, {{"abcdefgh", "1"}}, "#", "abcdefgh "},      // 999 without the "#"
      {99, {{"title0100", "1"}, {"a", "1"}}, "title0100", ""},
      {90, {{wide, "1"}, {"a", "1"}}, wide, ""},        // a narrower title after a wide one
      {90, {{"w", Repeat("1", 400)}, {"a", "1"}}, "w", ""},  // 100 digits
  };
  for (const Case& c : cases) {
    std::string netlist = "45 1 0 1 0\n", titled;
    for (int i = 1; i <= c.titled; i++) {
      std::string title = "title" + std::string(i < 10 ? "000" : "00") + std::to_string(i);
      netlist += title + " HEX 1\n";
      titled += title + " ";
    }
    for (const Column& m : c.more) netlist += m.title + " HEX " + m.inputs + "\n";
    std::string out = Build(netlist);
    std::string name = c.more[0].title.substr(0, 12);
    std::string warning = "\n---  Heading too long, cut before: " + c.cutBefore + "\n";
    if (c.cutBefore.empty()) {
      EXPECT_EQ(out.find("---"), std::string::npos) << name << out;
    } else {
      EXPECT_NE(out.find(warning), std::string::npos) << name << out;
    }
    std::string heading = titled + c.headingEnd;
    ASSERT_LE(heading.size(), 999u);
    EXPECT_TRUE(out.ends_with("\n\n" + heading)) << name << ":\n" << out.substr(out.size() - 60);
    // The heading comes back whole after 41 trace lines.
    std::string batch = Batch();
    auto lines = TraceLines(batch);
    ASSERT_EQ(lines.size(), 45u) << name;
    EXPECT_NE(batch.find(lines[40] + "\n\n" + heading + "\n" + lines[41] + "\n"), std::string::npos) << name;
  }
}
