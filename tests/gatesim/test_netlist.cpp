#include <cstdio>
#include <string>
#include <vector>

#include "front_fixture.h"
#include "gatesim/load.h"

using NetlistTest = FrontTest;

namespace {
std::vector<int> Gate(int name, std::vector<int> inputs) {
  std::vector<int> r{GATE, name, static_cast<int>(inputs.size())};
  r.insert(r.end(), inputs.begin(), inputs.end());
  r.push_back(-1);
  return r;
}
}  // namespace

TEST_F(NetlistTest, EquatesAndGatesInAnySpelling) {
  Parse("a=b\nc = d\ng GATE a,b\nY gate\n");
  EXPECT_EQ(Record(Defining("a")), (std::vector<int>{EQU, Id("a"), Id("b"), -1}));
  EXPECT_EQ(Record(Defining("c")), (std::vector<int>{EQU, Id("c"), Id("d"), -1}));
  EXPECT_EQ(Record(Defining("g")), Gate(Id("g"), Ids({"a", "b"})));
  EXPECT_EQ(Record(Defining("y")), Gate(Id("y"), {}));
  // Net positions are planned from 12 on, n + 3 per gate.
  EXPECT_EQ(NetPos("g"), 12);
  EXPECT_EQ(NetPos("y"), 17);
  EXPECT_EQ(NetSize, 20);
  EXPECT_EQ(Window(), "");
}

TEST_F(NetlistTest, TemplateRepeatsCountingDown) {
  Parse("s.* GATE a.* b.*\n3 *  ignored after the star\nt GATE s.0\n");
  int pos = 1;
  for (const char* n : {"3", "2", "1", "0"}) {
    std::string s = std::string("s.") + n, a = std::string("a.") + n, b = std::string("b.") + n;
    ASSERT_EQ(Defining(s.c_str()), pos) << s;
    EXPECT_EQ(Record(pos), Gate(Id(s.c_str()), Ids({a.c_str(), b.c_str()})));
    pos += 6;
  }
  EXPECT_EQ(Record(Defining("t")), Gate(Id("t"), Ids({"s.0"})));
  EXPECT_EQ(ErrorCount, 0);
  // The template is used up: a second use has none.
  Parse("u.* GATE v\n0 *\n1 *\n");
  EXPECT_NE(Defining("u.0"), 0);
  EXPECT_EQ(Defining("u.1"), 0);
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Window(), "\n*** No template for this line: 1 *");
}

// Template uses that make nothing define nothing (the messages are in
// MessagesQuoteTheLastLine); a template that replaces an unused one runs.
TEST_F(NetlistTest, TemplatesThatMakeNothingDefineNothing) {
  Parse("s GATE 0 *\ns.* GATE a\ns GATE 0 *\ns.* GATE a\nt.* GATE b\n1 *\n");
  EXPECT_EQ(Defining("s"), 0);
  EXPECT_EQ(Defining("s.0"), 0);
  EXPECT_NE(Defining("t.1"), 0);
  EXPECT_NE(Defining("t.0"), 0);
  EXPECT_EQ(ErrorCount, 2);
}

TEST_F(NetlistTest, BackslashJoinsLinesAndCommentsEndThem) {
  Parse("g GATE a \\\r\n b ; c d\n");
  EXPECT_EQ(Record(Defining("g")), Gate(Id("g"), Ids({"a", "b"})));
  // A blank after the backslash ends the joining.
  Parse("y GATE p \\ \nq GATE r ; \\\nz GATE s\n");
  EXPECT_EQ(Record(Defining("y")), Gate(Id("y"), Ids({"p"})));
  EXPECT_EQ(Record(Defining("q")), Gate(Id("q"), Ids({"r"})));
  EXPECT_NE(Defining("z"), 0);
}

namespace {
// The text that the input reader makes of a file's bytes.
std::string AsRead(const std::string& bytes) {
  std::string file = bytes;
  FILE* in = fmemopen(file.data(), file.size(), "r");
  std::string text(kTextBufferSize, '\0');
  InputProblems problems;
  int length = in ? ReadInputText(in, text.data(), kTextBufferSize, problems) : 0;
  if (in) std::fclose(in);
  return text.substr(0, static_cast<size_t>(length));
}
}  // namespace

// A backslash joins the next line only when its line ends right after it;
// elsewhere it is a blank, and the bytes after it end the statement as they do
// anywhere. Each file is parsed as it is (a default description is) and as
// the input reader lays it out (a netlist is).
TEST_F(NetlistTest, BackslashJoinsOnlyTheNextLineAndOnlyAtItsEnd) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<const char*> inputs;  // of the gate y
    int errors;                       // b alone is "Missing part type"
  } cases[] = {
      {"before LF", "y GATE a \\\nb\n", {"a", "b"}, 0},
      {"before CR LF", "y GATE a \\\r\nb\r\n", {"a", "b"}, 0},
      {"before CR", "y GATE a \\\rb\r", {"a", "b"}, 0},
      {"joins in a row", "y GATE \\\na \\\n\\\nb\n", {"a", "b"}, 0},
      {"last byte of the file", "y GATE a \\", {"a"}, 0},
      {"before a TAB", "y GATE a \\\tb\n", {"a"}, 1},
      {"before a NUL", std::string("y GATE a \\\0b\n", 13), {"a"}, 1},
      {"before a byte above 127", "y GATE a \\\xe9 b\n", {"a"}, 1},
      {"before a byte below 32", "y GATE a \\\x1f b\n", {"a"}, 1},
      {"before a NUL and the line end", std::string("y GATE a \\\0\nb\n", 14), {"a"}, 1},
      {"joined line starts with a TAB", "y GATE a \\\n\tb\n", {"a"}, 1},
      {"joined line starts with a NUL", std::string("y GATE a \\\n\0b\n", 14), {"a"}, 1},
      {"joined line is empty (LF)", "y GATE a \\\n\nb\n", {"a"}, 1},
      {"joined line is empty (CR LF)", "y GATE a \\\r\n\r\nb\r\n", {"a"}, 1},
      {"joined line is empty (CR)", "y GATE a \\\r\rb\r", {"a"}, 1},
      {"joined line is empty, ended by CR", "y GATE a \\\n\rb\n", {"a"}, 1},
      {"joined line holds blanks", "y GATE a \\\n  \nb\n", {"a"}, 1},
  };
  for (const Case& c : cases) {
    for (bool read : {false, true}) {
      Fresh();
      if (read) {
        std::string text = AsRead(c.file);
        ParseNetlist(text.c_str(), static_cast<int>(text.size()), LineLayout::Pieces);
      } else {
        Parse(c.file);
      }
      std::vector<int> inputs;
      for (const char* name : c.inputs) inputs.push_back(Id(name));
      EXPECT_EQ(Record(Defining("y")), Gate(Id("y"), inputs)) << c.name << (read ? ", as read" : "");
      EXPECT_EQ(ErrorCount, c.errors) << c.name << (read ? ", as read" : "");
    }
  }
}

// A line longer than a piece keeps its first piece: a backslash that ends the
// piece is not at the end of its line, and joins nothing.
TEST_F(NetlistTest, BackslashEndingACutPieceJoinsNothing) {
  std::string head = "y GATE a";
  head += std::string(kLineSize - 1 - head.size(), ' ') + "\\";
  for (const char* end : {"\n", "\r\n", "\r"}) {
    Fresh();
    std::string text = AsRead(head + "rest" + end + "z GATE b" + end);
    ParseNetlist(text.c_str(), static_cast<int>(text.size()), LineLayout::Pieces);
    EXPECT_EQ(Record(Defining("y")), Gate(Id("y"), Ids({"a"})));
    EXPECT_EQ(Record(Defining("z")), Gate(Id("z"), Ids({"b"})));
    EXPECT_EQ(ErrorCount, 0);
  }
}

// Empty lines only separate lines (like the CR LF that the loader puts
// between pieces); a comment-only line is a source line.
TEST_F(NetlistTest, EmptyLinesAreNotSourceLines) {
  struct Case {
    const char* text;
    int lines;
  } cases[] = {
      {"a GATE b\n\n\nc GATE d\n", 2},
      {"; comment\n\r\n\r\n", 1},
      {"a GATE b\n\r\n\nc GATE d", 2},
      {"\n\n\n", 0},
      {"s.* GATE a\n2 *\n", 3},
  };
  for (const Case& c : cases) {
    Fresh();
    CountProgress(1000, "");
    Parse(c.text);
    EXPECT_EQ(ProgressCount, c.lines) << c.text;
  }
}

TEST_F(NetlistTest, MessagesQuoteTheLastLine) {
  struct Case {
    const char* text;
    const char* shown;
    int errors;
  } cases[] = {
      {"g\n", "\n*** Missing part type", 1},
      {"g FOO y ; why\n", "\n*** Unknown part type: g FOO y ; why", 1},
      {"X GATE a\n", "\n*** Name is reserved: X GATE a", 1},
      {"CLK GATE a\n", "\n*** Name is reserved: CLK GATE a", 1},
      {"0 5 1 1\n", "\n*** Name is reserved: 0 5 1 1", 1},
      {"3000000000 1 0 1 0\n", "\n*** Number too large: 3000000000 1 0 1 0", 1},
      {"16 4294967297 2 10 9 ; half period\n", "\n*** Number too large: 16 4294967297 2 10 9 ; half period", 1},
      {"a GATE b\na = c\n", "\n*** Name already defined: a = c", 1},
      {"a = b c\n", "\n---  Excess inputs ignored: a = b c", 0},
      {"=a b\n", "\n*** Unknown part type: =a b", 1},
      {"r RAM 8 a\n", "\n*** No address bits r RAM 8 a", 1},
      {"r ROM 0 a\n", "\n*** Invalid address or data size: r ROM 0 a", 1},
      {"0 DATA 1\n", "\n*** No ROM for this DATA: 0 DATA 1", 1},
      {"RAM DATA 1\n", "\n*** No ROM for this DATA: RAM DATA 1", 1},
      {"c CHIP 1 o\nc END\nc CHIP 1 o\n", "\n*** Name already defined: c CHIP 1 o", 1},
      {"c CHIP 1 o\nr ROM 8 a\nc END\n", "\n*** Invalid CHIP component: r ROM 8 a", 1},
      {"c CHIP 1 o\n", "\n*** Missing CHIP END", 1},
      {"c CHIP 1 o\nd END\n", "\n*** Name mismatch in CHIP END c/d END", 1},
      // Every word that must be a number is read whole or refused.
      {"20 3 abc 1 0\n", "\n*** Invalid number: 20 3 abc 1 0", 1},
      {"06 2 1O 1 0\n", "\n*** Invalid number: 06 2 1O 1 0", 1},
      {"06 1 x 1 0\n", "\n*** Invalid number: 06 1 x 1 0", 1},
      {"2 1 0 1 3O\n", "\n*** Invalid number: 2 1 0 1 3O", 1},
      {"b 5 2 10 9\n", "\n*** Invalid number: b 5 2 10 9", 1},
      {"4 3 1431655765 1 0\n", "\n*** Number too large: 4 3 1431655765 1 0", 1},
      {"4 4 1073741824 1 0\n", "\n*** Number too large: 4 4 1073741824 1 0", 1},
      {"r ROM 4294967300 0\n", "\n*** Number too large: r ROM 4294967300 0", 1},
      {"r RAM 4294967297 a c d\n", "\n*** Number too large: r RAM 4294967297 a c d", 1},
      {"r ROM 4 a\n4294967296 DATA 5\n", "\n*** Number too large: 4294967296 DATA 5", 1},
      {"r ROM 4 a\n-4294967295 DATA 6\n", "\n*** Number too large: -4294967295 DATA 6", 1},
      {"r ROM 4 a.5 - - - - -\n0x1G DATA 5\n", "\n*** DATA out of address space: 0x1G DATA 5", 1},
      {"C CHIP 4294967297 o\no GATE 1\nC END\n", "\n*** Number too large: C CHIP 4294967297 o", 1},
      {"C CHIP 1x o\no GATE 1\nC END\n", "\n*** Invalid number: C CHIP 1x o", 1},
      {"+DB+ 4294967297\n", "\n*** Number too large: +DB+ 4294967297", 1},
      {"s.* GATE 1\n4294967296 * ; copies\n", "\n*** Number too large: 4294967296 * ; copies", 1},
      {"c CHIP 1 o\nd c 1\nc END\n", "\n*** Invalid CHIP component: d c 1", 1},
      // A template use that makes nothing is an error at its line; a template
      // that no line uses is a warning at the template's line.
      {"s GATE 0 *\n", "\n*** No template for this line: s GATE 0 *", 1},
      {"s.* GATE a\ns GATE 0 * ; c\n", "\n*** Invalid template count: s GATE 0 * ; c", 1},
      {"s.* GATE a\nn *\n0 *\n", "\n*** Invalid template count: n *\n*** No template for this line: 0 *", 2},
      {"s.* GATE a\n-1 *\n", "\n*** Invalid template count: -1 *", 1},
      {"s GATE b*c\n", "\n---  Template not used: s GATE b*c", 0},
      {"s.* GATE a ; one\n; 3 *\n", "\n---  Template not used: s.* GATE a ; one", 0},
      {"s.* GATE a\nt.* GATE b\n1 *\n", "\n---  Template not used: s.* GATE a", 0},
      {"c CHIP 1 o\nc END o\n", "\n---  Excess inputs ignored: c END o", 0},
      {"2 1 0 1 0 5\n", "\n---  Excess inputs ignored: 2 1 0 1 0 5", 0},
      {"+DB+ 0 0 0\n", "\n---  Excess inputs ignored: +DB+ 0 0 0", 0},
      {"r ROM 4 a.2 - -\n3 DATA ; none\n", "\n---  No DATA values: 3 DATA ; none", 0},
      {"r ROM 4 a.2 - -\nROM DATA\n3 DATA 1\n", "", 0},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(Shown([&] { Parse(c.text); }), c.shown) << c.text;
    EXPECT_EQ(ErrorCount, c.errors) << c.text;
  }
}

// A memory's bit name defined before, in any case and as anything, keeps its
// definition; the memory is reported and its other bits are defined.
TEST_F(NetlistTest, MemoryBitNamesAreDefinedOnce) {
  struct Case {
    const char* text;
    const char* shown;
    int kind;  // of r.1
  } cases[] = {
      {"r.1 = 1\nr ROM 4 a\n", "\n*** Name already defined: r ROM 4 a", EQU},
      {"R.1 = 1\nr ROM 4 a\n", "\n*** Name already defined: r ROM 4 a", EQU},
      {"r.1 GATE 1\nr ROM 4 a\n", "\n*** Name already defined: r ROM 4 a", GATE},
      {"r.1 ROM 2 a\nR RAM 4 a w d.0 + + +\n", "\n*** Name already defined: R RAM 4 a w d.0 + + +", ROM},
      {"r.1 Inv a\nr ROM 4 a\n", "\n*** Name already defined: r ROM 4 a", EQU},
      {"r ROM 4 a\nr.1 GATE 1\n", "\n*** Name already defined: r.1 GATE 1", MBIT},
  };
  for (const Case& c : cases) {
    Fresh();
    Parse("Inv CHIP 1 o\no GATE Inv.0\nInv END\n");
    EXPECT_EQ(Shown([&] { Parse(c.text); }), c.shown) << c.text;
    EXPECT_EQ(ErrorCount, 1) << c.text;
    int first = Defining("r.1");
    EXPECT_EQ(NetWord(first), c.kind) << c.text;
    EXPECT_EQ(NetWord(first + RecName), Id("r.1")) << c.text;
    // The other bits are the memory's, at their planned places.
    int mem = Defining("r");
    ASSERT_TRUE(NetWord(mem) == ROM || NetWord(mem) == RAM) << c.text;
    int bits = mem + RecordLength(mem);
    for (int bit : {0, 2, 3}) {
      std::string name = "r." + std::to_string(bit);
      EXPECT_EQ(Defining(name.c_str()), bits + 5 * bit) << c.text << name;
    }
    EXPECT_EQ(NetPos("r.2") - NetPos("r.0"), 10) << c.text;
  }
  // A gate defined first keeps its planned position.
  Fresh();
  Parse("r.1 GATE 1\nr ROM 4 a\n");
  EXPECT_EQ(NetPos("r.1"), 12);
  EXPECT_EQ(NetPos("r.0"), 16);
}

TEST_F(NetlistTest, HexColumnsAreNotNets) {
  Parse("acc HEX d.7 - - - - - - -\nacc GATE x\nacc HEX q\n");
  int hex = 1;
  EXPECT_EQ(Record(hex), (std::vector<int>{HEX, Id("acc "), 8, Id("d.7"), Id("d.6"), Id("d.5"), Id("d.4"), Id("d.3"),
                                           Id("d.2"), Id("d.1"), Id("d.0"), -1}));
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_NE(Defining("acc"), 0);
  // Two digits (4 x 2) and the name one longer than the digits: 8 + 1 + 1;
  // one digit under three characters: 4 + 2 + 1.
  EXPECT_EQ(TraceSize, 10 + 7);
}

TEST_F(NetlistTest, RomPlansBitsAndDataFindsItsAddresses) {
  Parse("r ROM 8 a.9 - - - - - - - - -\n0 DATA 1 2\n0100 DATA 0x1F\n100 DATA 11110000\n");
  int rom = Defining("r");
  ASSERT_EQ(rom, 1);
  std::vector<int> expected{ROM, Id("r"), 0, 0, 8, 10};
  for (int k = 9; k >= 0; k--) expected.push_back(Id(("a." + std::to_string(k)).c_str()));
  expected.push_back(-1);
  EXPECT_EQ(Record(rom), expected);
  int pos = rom + RecordLength(rom);
  for (int bit = 0; bit < 8; bit++) {
    std::string name = "r." + std::to_string(bit);
    EXPECT_EQ(Defining(name.c_str()), pos);
    EXPECT_EQ(Record(pos), (std::vector<int>{MBIT, Id(name.c_str()), rom, 0, -1}));
    EXPECT_EQ(NetPos(name.c_str()), 12 + 5 * bit);
    pos += 5;
  }
  EXPECT_EQ(NetSize, 12 + 40);
  EXPECT_EQ(MemSize, 2 + 2 * 1024 + 13 + 8);
  EXPECT_EQ(MemHead, rom);
  EXPECT_EQ(RomHead, Id("r"));
  EXPECT_EQ(Record(pos), (std::vector<int>{DATA, Id("r"), 0, 2, 1, 2, -1}));
  pos += 7;
  EXPECT_EQ(Record(pos), (std::vector<int>{DATA, Id("r"), 256, 1, 31, -1}));
  pos += 6;
  // Eight characters for an 8-bit memory: binary.
  EXPECT_EQ(Record(pos), (std::vector<int>{DATA, Id("r"), 100, 1, 0xF0, -1}));
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(NetlistTest, DataMustFitTheAddressSpace) {
  Parse("r ROM 4 a.9 - - - - - - - - -\n1020 DATA 1 2 3 4\n");
  EXPECT_EQ(ErrorCount, 0);
  Parse("r2 ROM 4 a.9 - - - - - - - - -\n1021 DATA 1 2 3 4\n");
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Window(), "\n*** DATA out of address space: 1021 DATA 1 2 3 4");
}

TEST_F(NetlistTest, RomDataAndRamDataFillTheFirstMemories) {
  Parse("m RAM 4 a1 a0 w d.0 + + +\nr ROM 4 b\nr2 ROM 4 c\nRAM DATA 5 6\nROM DATA 7\nROM DATA 8\n");
  int ram = Defining("m");
  EXPECT_EQ(Record(ram), (std::vector<int>{RAM, Id("m"), Defining("r"), 0, 4, 2, Id("a1"), Id("a0"), Id("w"), Id("d.0"),
                                           Id("d.1"), Id("d.2"), Id("d.3"), -1}));
  EXPECT_EQ(NetWord(Defining("r") + MemNext), Defining("r2"));
  EXPECT_EQ(MemSize, 2 + (4 + 10 + 7) + (4 + 4 + 8) + (4 + 4 + 8));
  // The second "ROM DATA" reads "ROM" as an address.
  EXPECT_EQ(Window(), "\n*** DATA out of address space: ROM DATA 8");
  int pos = Defining("r2") + RecordLength(Defining("r2")) + 4 * 5;
  EXPECT_EQ(Record(pos), (std::vector<int>{DATA, Id("m"), 0, 2, 5, 6, -1}));
  EXPECT_EQ(Record(pos + 7), (std::vector<int>{DATA, Id("r"), 0, 1, 7, -1}));
}

// Each DATA word against the value it stores, cut to the memory's width, or
// the message that refuses it.
TEST_F(NetlistTest, DataWordsAreReadAsWrittenOrRefused) {
  struct Case {
    int width;
    const char* word;
    uint32_t stored;
    const char* message;
  } cases[] = {
      {16, "0x2A", 0x2A, ""},
      {16, "0X2A", 0x2A, ""},
      {16, "02a", 0x2A, ""},
      {16, "42", 42, ""},
      {16, "-5", 0xFFFB, ""},
      {16, "-1", 0xFFFF, ""},
      {32, "-1", 0xFFFFFFFF, ""},
      {32, "-2147483648", 0x80000000, ""},
      {16, "0x12345", 0x2345, ""},
      {4, "1010", 0xA, ""},
      {4, "1234", 2, ""},
      {4, "0x0A", 0xA, ""},
      {32, "0xFFFFFFFF", 0xFFFFFFFF, ""},
      {32, "4294967295", 0xFFFFFFFF, ""},
      {32, "0x0000000000000007", 7, ""},
      {32, "4294967296", 0, "\n*** Number too large: 0 DATA 4294967296"},
      {32, "0x100000000", 0, "\n*** Number too large: 0 DATA 0x100000000"},
      {16, "-2147483649", 0, "\n*** Number too large: 0 DATA -2147483649"},
      {16, "12a", 0, "\n*** Invalid DATA value: 0 DATA 12a"},
      {16, "0x2G", 0, "\n*** Invalid DATA value: 0 DATA 0x2G"},
      {16, "-", 0, "\n*** Invalid DATA value: 0 DATA -"},
      {16, "-0x5", 0, "\n*** Invalid DATA value: 0 DATA -0x5"},
      {4, "12-4", 0, "\n*** Invalid DATA value: 0 DATA 12-4"},
  };
  for (const Case& c : cases) {
    Fresh();
    std::string text = "r ROM " + std::to_string(c.width) + " a\n0 DATA " + c.word + "\n";
    EXPECT_EQ(Shown([&] { Parse(text); }), c.message) << c.word;
    int data = Defining("r") + RecordLength(Defining("r")) + 5 * c.width;
    if (*c.message) {
      EXPECT_EQ(ErrorCount, 1) << c.word;
      EXPECT_EQ(NextNetx, data) << c.word;  // no DATA record
      continue;
    }
    ASSERT_EQ(NetWord(data), DATA) << c.word;
    uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1;
    EXPECT_EQ(static_cast<uint32_t>(NetWord(data + DataValues)) & mask, c.stored) << c.word;
    EXPECT_EQ(ErrorCount, 0) << c.word;
  }
  // An address reads a capital X the same way.
  Fresh();
  Parse("r ROM 8 a b\n0X2 DATA 7\n");
  int data = Defining("r") + RecordLength(Defining("r")) + 5 * 8;
  EXPECT_EQ(Record(data), (std::vector<int>{DATA, Id("r"), 2, 1, 7, -1}));
}

// An oversized memory is refused before it writes records or plans words.
TEST_F(NetlistTest, OversizedMemoriesWriteNothing) {
  std::string wideRam = "w RAM 33 a x";
  for (int i = 0; i < 33; i++) wideRam += " d" + std::to_string(i);
  std::string deepRom = "d ROM 8 a.16";
  for (int i = 0; i < 16; i++) deepRom += " -";
  for (const std::string& text : {std::string("r ROM 33 a"), deepRom, wideRam, std::string("n ROM x a")}) {
    ResetNetIndex();
    ErrorCount = 0;
    Parse(text + "\n0 DATA 1\n");
    EXPECT_EQ(NextNetx, 1) << text;
    EXPECT_EQ(MemSize, 2) << text;
    EXPECT_EQ(NetSize, 12) << text;
    EXPECT_EQ(MemHead, 0) << text;
    EXPECT_EQ(ErrorCount, 2) << text;  // the size, then DATA without a memory
  }
  EXPECT_NE(Window().find("Invalid address or data size: r ROM 33 a"), std::string::npos);
}

TEST_F(NetlistTest, ClockLineSetsTheRunParameters) {
  Parse("10 5 3 1 2\n");
  EXPECT_EQ(doClox, -10);
  EXPECT_EQ(ClockRate, 5);
  EXPECT_EQ(PonDelay, 17);
  EXPECT_EQ(Trate, 1);
  EXPECT_EQ(TraPh, 2);
  Parse("00 7 0 watch\n");
  EXPECT_EQ(doClox, -1);
  EXPECT_EQ(ClockRate, 7);
  EXPECT_EQ(PonDelay, 2);
  EXPECT_EQ(Trate, -1);
  EXPECT_EQ(TraceNetSym, Id("watch"));
  EXPECT_EQ(TraPh, 0);
  EXPECT_EQ(ErrorCount, 0);
}

// A clock-line number that does not fit an int is refused, not wrapped
// (the messages are in MessagesQuoteTheLastLine).
TEST_F(NetlistTest, ClockLineNumbersTooLargeLeaveTheRunParameters) {
  Parse("3000000000 1 0 1 0\n16 4294967297 2 10 9\n");
  EXPECT_EQ(ErrorCount, 2);
  EXPECT_EQ(doClox, 0);
  EXPECT_EQ(ClockRate, 0);
  Parse("2147483647 2147483647 0 2147483647 2147483647\n");
  EXPECT_EQ(ErrorCount, 2);
  EXPECT_EQ(ClockRate, INT32_MAX);
  // The power-on countdown H x P + 2 is computed whole: the largest that fits
  // is taken, one more is refused.
  Parse("2 1 2147483645 1 0\n");
  EXPECT_EQ(PonDelay, INT32_MAX);
  Parse("2 65536 65536 1 0\n2 2 1073741823 1 0\n");
  EXPECT_EQ(ErrorCount, 4);
  EXPECT_EQ(PonDelay, INT32_MAX);
}

TEST_F(NetlistTest, DebugStatementSetsLevels) {
  Parse("+DB+ 0 3\n");
  EXPECT_EQ(DebugLevel, 0);
  EXPECT_EQ(SimDebug, 3);
  // A level not read whole is refused and changes neither level.
  Parse("+db+ x 0\n+DB+ 4294967297\n+DB+ 1 2x\n");
  EXPECT_EQ(DebugLevel, 0);
  EXPECT_EQ(SimDebug, 3);
  EXPECT_EQ(ErrorCount, 3);
  EXPECT_NE(Window().find("\n*** Invalid number: +db+ x 0\n*** Number too large: +DB+ 4294967297\n*** Invalid number: +DB+ 1 2x"),
            std::string::npos)
      << Window();
}

TEST_F(NetlistTest, OverlongStatementIsAnError) {
  std::string line = "x GATE";
  while (line.size() < 990) line += " abcdefgh";
  Parse(line + " \\\n a b c\ny GATE z\n");
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Defining("x"), 0);
  EXPECT_NE(Defining("y"), 0);
  EXPECT_EQ(Window().rfind("\n*** Statement longer than 998 characters: x GATE abcdefgh", 0), 0u);
}

TEST_F(NetlistTest, LostDataEndsTheProgram) {
  std::string word(150, 'w');
  EXPECT_EXIT(Parse("a GATE " + word + "\nb GATE c\n"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(Parse("a GATE " + word + "\n"), ::testing::ExitedWithCode(1), "");
  NextNetx = kNetIndexSize - 3;
  EXPECT_EXIT(Parse("a GATE b\nc GATE d\n"), ::testing::ExitedWithCode(1), "");
}

TEST_F(NetlistTest, LostDataMessage) {
  NextNetx = kNetIndexSize - 3;
  EXPECT_EXIT(
      {
        WindowStream = stderr;
        LogFile = nullptr;
        Parse("a GATE b\nc GATE d\n");
      },
      ::testing::ExitedWithCode(1), "\n\\*\\*\\* Some data was lost: a GATE b\n\\*\\*\\* NetIndex filled to 100% full.");
}

// A sign may make a name of 99 characters, as long as a written one; one of
// 100 stops the parse as a written one does.
TEST_F(NetlistTest, SignsMakeNamesAsLongAsWrittenOnes) {
  const std::string bus = std::string(97, 'b') + ".";
  Parse("h HEX " + bus + "9 - ~\n");
  EXPECT_EQ(Record(1), (std::vector<int>{HEX, Id("h "), 3, Id((bus + "9").c_str()), Id((bus + "8").c_str()),
                                         Id((bus + "8").c_str()), -1}));
  EXPECT_EQ(Window(), "");
  const std::string longWord(100, 'w');
  const struct {
    std::string line, shown;  // shown as a pattern: "+" escaped
  } stops[] = {{"h HEX " + bus + "9 +", "h HEX " + bus + "9 \\+"}, {"h HEX " + longWord, "h HEX " + longWord}};
  for (const auto& stop : stops) {
    EXPECT_EXIT(
        {
          WindowStream = stderr;
          LogFile = nullptr;
          Parse(stop.line + "\nx GATE 1\n");
        },
        ::testing::ExitedWithCode(1), "\n\\*\\*\\* Some data was lost: " + stop.shown + "\n$");
  }
}

// The part type is read first: a sign there has no name before it in its
// statement and never continues the statement before (here to the chip c.2).
TEST_F(NetlistTest, SignsNeverContinueTheStatementBefore) {
  Parse("c.1 GATE 1\nc.2 CHIP 1 o\no GATE c.2.0\nc.2 END\ny GATE c.1\ni + y\n");
  EXPECT_EQ(Defining("i"), 0);
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Window(), "\n*** Unknown part type: i + y");
}

TEST_F(NetlistTest, DebugLevelTwoEchoesStatements) {
  Parse("+DB+ 2\na GATE b\ns.* GATE a\n0 *\nr ROM 4 a b\n0 DATA 1 2\nq = a\n5 5 0 1\n");
  EXPECT_EQ(Window(),
            "\n*: 7-15.3 'a GATE b' 4 GATE 1 - 12"
            "\ns.* GATE a"
            "\n*: 27-30.3 's.0 GATE a' 4 GATE 6 - 16"
            "\n*: 31-42.5 'r ROM 4 a b' 16 ROM 4,4"
            "\n*: 43-53.4 '0 DATA 1 2' 24 DATA 4,0\n  -- r[0/4] 1 2"
            "\n*: 54-59.3 'q = a' 28 Equate "
            "\n*: 60-67.4 '5 5 0 1' 108 doClox=-5 ClockRate=5\n PonDelay=2 Trate=1=1 TraPh=0");
}

// A warning about ignored words comes on its own line after the statement's
// debug echo, not inside it.
TEST_F(NetlistTest, WarningsFollowTheDebugEcho) {
  Parse("+DB+ 2\n5 5 0 1 0 7\nr ROM 4 a\n1 DATA\n");
  EXPECT_EQ(Window(),
            "\n*: 7-18.6 '5 5 0 1 0 7' 72 doClox=-5 ClockRate=5\n PonDelay=2 Trate=1=1 TraPh=0"
            "\n---  Excess inputs ignored: 5 5 0 1 0 7"
            "\n*: 19-28.4 'r ROM 4 a' 16 ROM 4,2"
            "\n*: 29-35.2 '1 DATA' 24 DATA 2,1\n  -- r[1/2]"
            "\n---  No DATA values: 1 DATA");
}
