/*
 * Checks the listings that a "+DB+" line at the head of a netlist turns on: which appear with the
 * build and which after each batch, how much of a chip the NetIndex listing shows at each level,
 * and which memory lines are listed.
 */
#include <string>

#include "net_fixture.h"

namespace {

using DebugTest = NetTest;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace

TEST_F(DebugTest, SimulationLevelListsAfterEveryBatchOnly) {
  // With "+DB+ 0 1" the Nodes listing is absent from the build's text and appears in each batch's
  // text instead.
  std::string build = Build("+DB+ 0 1\n2 1 0 1 0\na GATE CLK\nh HEX a\n");
  EXPECT_FALSE(Has(build, "Nodes:")) << build;
  for (int batch = 0; batch < 2; batch++) {
    std::string out = Batch();
    EXPECT_TRUE(Has(out, "\n* ")) << out;  // a line per step
    size_t nodes = out.find("\n\nNodes:\n  2 CLK/: ");
    size_t memories = out.find("\n\nMemories: 1");
    ASSERT_NE(nodes, std::string::npos) << out;
    ASSERT_NE(memories, std::string::npos) << out;
    EXPECT_LT(nodes, memories);
    // Each batch's text ends with a rule of tildes, a blank line and then the heading again.
    EXPECT_TRUE(out.ends_with("\n~~~~~~~~\n\nh  #")) << out;
    EXPECT_TRUE(Has(out, "\n  " + std::to_string(NetPos("a")) + " a: ")) << out;
  }
  EXPECT_EQ(HeadingCount, 0);
}

TEST_F(DebugTest, NetIndexListingShowsChipBodiesFromLevelThree) {
  struct Case {
    const char* level;
    bool bodies;
  } cases[] = {{"2", false}, {"3", true}};
  for (const Case& c : cases) {
    std::string out = Build(std::string("+DB+ ") + c.level + "\na Add 1 0 1\nh HEX a.0 a.1\n");
    ASSERT_TRUE(Has(out, "\nNetIndex::\n")) << c.level;
    size_t from = out.find("\nNetIndex::\n");
    std::string listing = out.substr(from, out.find("\n\nNodes:") - from);
    EXPECT_TRUE(Has(listing, " CHIP Add 3 ")) << c.level;
    EXPECT_TRUE(Has(listing, " GATE <" + std::to_string(NetPos("a.Sum")) + "> a.Sum 4 ")) << c.level;
    // The body of the Add macro's Sum gate is listed only at level 3, not at level 2.
    EXPECT_EQ(Has(listing, " GATE- Sum 4 -abc -ao -bo -co"), c.bodies) << c.level << listing.substr(0, 3000);
    EXPECT_TRUE(Has(listing, " HEX h  2 a.0 a.1")) << c.level;
  }
}

TEST_F(DebugTest, MemoryListingSkipsLinesOfUnknownWords) {
  // The RAM has six address inputs, so 64 words of 8 unknown bits; the ROM's DATA at 0 fills its
  // words 0 to 2.
  std::string out = Build("+DB+ 1\nm RAM 8 0 0 0 0 0 0 1 X X X X X X X X\nr ROM 4 0 0 0 0 0 0\n0 DATA 1 2 3\n");
  size_t m = out.find("\nMemories: ");
  ASSERT_NE(m, std::string::npos) << out;
  std::string memories = out.substr(m);
  // The RAM (64 words, all unknown) lists one data line; the ROM lists the
  // line holding its data and the last one.
  int ramLines = 0, romLines = 0;
  bool inRom = false;
  for (const std::string& line : Lines(memories)) {
    if (Has(line, ": r ")) inRom = true;
    // Lines that begin with three blanks are data lines; those after the ROM's ": r " line count
    // for the ROM.
    if (line.rfind("   ", 0) == 0) (inRom ? romLines : ramLines)++;
  }
  EXPECT_EQ(ramLines, 1) << memories;
  EXPECT_EQ(romLines, 2) << memories;
  EXPECT_TRUE(Has(memories, "\n   0:  1 2 3 X X X X X X X X X X X X X\n")) << memories;
  EXPECT_TRUE(Has(memories, ": m  -1 -1 5 ")) << memories;
}
