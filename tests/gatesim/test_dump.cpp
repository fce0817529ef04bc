/*
 * Checks IsMemoryDump and ConvertMemoryDump, which read a dump of bracketed hexadecimal addresses
 * followed by words and turn it into DATA statements. Text-segment words become ROM DATA and
 * data-segment words RAM DATA, each later run prefixed by its word offset and separated by a CR.
 * The statements also appear in the window, one per line under a "; ROM DATA at" or "; RAM DATA
 * at" heading. Refused lines, addresses out of range, unaligned or repeated, and dumps without
 * their segments are reported with "***", counted in ErrorCount, and make the conversion return
 * false.
 */
#include <string>

#include "net_fixture.h"

namespace {

using DumpTest = NetTest;

// A dump line: the address in brackets, padded so that an entry's text does
// not reach into the next line.
std::string TextEntry(uint32_t address, const char* word) {
  char buf[128];
  // The word stands seven blanks after the address and is followed by a comment, which the
  // conversion must skip.
  std::snprintf(buf, sizeof buf, "[0x%08x]       %s  ; instruction\n", address, word);
  return buf;
}

std::string DataEntry(uint32_t address, const char* words) {
  char buf[128];
  // %-80s pads the words with blanks to 80 columns, so every data line ends in a run of trailing
  // blanks.
  std::snprintf(buf, sizeof buf, "[0x%08x]    %-80s\n", address, words);
  return buf;
}

// Text words at 0x00400000 to 0x00400010 and one at 0x00401000; data words at 0x10010000, a "..."
// line at 0x10010010 that yields no statement, and four more at 0x10010030.
std::string SampleDump() {
  std::string d = "Text Segment\n";
  const char* words[] = {"0x00000010", "0x00000011", "0x00000012", "0x00000013", "0x00000014"};
  for (uint32_t i = 0; i < 5; i++) d += TextEntry(0x00400000 + 4 * i, words[i]);
  d += TextEntry(0x00401000, "0x00000099");
  d += "\nData Segment\n";
  d += DataEntry(0x10010000, "0x00000001  0x00000002  0xffffffff  0x00000004");
  d += DataEntry(0x10010010, "...[0x10010020]  0x00000000");
  d += DataEntry(0x10010030, "0x00000005  0x00000006  0x00000007  0x00000008");
  return d;
}

}  // namespace

TEST_F(DumpTest, DumpBecomesDataStatements) {
  std::string dump = SampleDump();
  ASSERT_TRUE(IsMemoryDump(dump.c_str(), static_cast<int>(dump.size())));
  std::string data;
  ASSERT_TRUE(ConvertMemoryDump(dump.c_str(), static_cast<int>(dump.size()), data));
  // A statement holds at most four words: the fifth text word starts "4 DATA", the far one (0x1000
  // / 4) starts "1024 DATA", and the data at 0x10010030 starts at word 0x30 / 4 = 12.
  EXPECT_EQ(data,
            "\r\rROM DATA 0x00000010  0x00000011  0x00000012  0x00000013 \r"
            "4 DATA 0x00000014 \r"
            "1024 DATA 0x00000099 "
            "\rRAM DATA 0x00000001 0x00000002 0xffffffff 0x00000004 \r"
            "12 DATA 0x00000005 0x00000006 0x00000007 0x00000008 \r");
  // In the window the CRs become line ends, each segment gets a heading with its first address,
  // and its first statement reads "0 DATA".
  EXPECT_EQ(Window(),
            "\n; ROM DATA at 0x00400000..\n"
            "0 DATA 0x00000010  0x00000011  0x00000012  0x00000013 \n"
            "4 DATA 0x00000014 \n"
            "1024 DATA 0x00000099 \n"
            "; RAM DATA at 0x10010000..\n"
            "0 DATA 0x00000001 0x00000002 0xffffffff 0x00000004 \n"
            "12 DATA 0x00000005 0x00000006 0x00000007 0x00000008 ");
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(DumpTest, AFarEntryStartsAtItsWordAddress) {
  std::string d = "Text Segment\n";
  for (uint32_t i = 0; i < 4; i++) d += TextEntry(0x00400000 + 4 * i, "0x00000001");
  // The four words at 0x00400000 to 0x0040000c fill one statement, so this word, 0x1000 / 4 = 1024
  // words on, starts the next.
  d += TextEntry(0x00401000, "0x00000002");
  d += "Data Segment\n";
  std::string data;
  ASSERT_TRUE(ConvertMemoryDump(d.c_str(), static_cast<int>(d.size()), data));
  EXPECT_NE(data.find("\r1024 DATA 0x00000002 "), std::string::npos) << data;
}

TEST_F(DumpTest, NetlistTextIsNotADump) {
  const std::string texts[] = {"a GATE b\n", "[0x00400004] 0x1\n", "[0x0040000]\n", ""};
  for (const std::string& t : texts) EXPECT_FALSE(IsMemoryDump(t.c_str(), static_cast<int>(t.size()))) << t;
  // Though a netlist, this text is taken for a dump, with [0x00400000] standing only in its
  // comment.
  std::string t = "x GATE y\n; [0x00400000] in a comment\n";
  EXPECT_TRUE(IsMemoryDump(t.c_str(), static_cast<int>(t.size())));
}

// A malformed dump used to build nothing without a word; every offset into
// the text is checked.
TEST_F(DumpTest, MalformedDumpsAreReported) {
  const std::string entry = TextEntry(0x00400000, "0x00000001");
  struct Case {
    std::string dump;
    std::string message;
  } cases[] = {
      {entry + "Data Segment\n", "*** Malformed memory dump at 0"},
      {std::string(60, ' ') + "Text Segment" + std::string(24, ' ') + entry + "Data Segment\n", ""},
      {std::string(60, ' ') + "Text Segment" + std::string(40, ' ') + entry + "Data Segment\n",
       "*** Malformed memory dump at 112"},
      {"Text Segment\n" + entry, "*** Malformed memory dump at "},
      {"Text Segment\n[0x00400000]", "*** Malformed memory dump line: [0x00400000]"},
      {"Text Segment\n" + entry + "Data Segment\n[0x10010000]", "*** Malformed memory dump line: [0x10010000]"},
      {"Text Segment\n" + entry + "Data Segment\n" + DataEntry(0x10010000, "0x1") + "[0x1001",
       "*** Malformed memory dump line: [0x1001"},
      // An address with a digit that is no hexadecimal digit.
      {"Text Segment\n" + entry + "[0x0040001G]       0x00000002  ; instruction\n" +
           "Data Segment\n",
       "*** Malformed memory dump line: [0x0040001G]       0x00000002  ; instruction"},
      {"Text Segment\n" + entry + "Data Segment\n" + DataEntry(0x10010000, "0x1") + "[0x1001001G]    0x2\n",
       "*** Malformed memory dump line: [0x1001001G]    0x2"},
  };
  // With 60 blanks, the 12-character heading and 24 blanks the first entry is accepted; with 40
  // blanks it is refused, and the offset reported, 60 + 12 + 40 = 112, is where that entry begins.
  for (const Case& c : cases) {
    // Resetting the output and draining the window first leaves only this case's report in out.
    ResetOutput();
    Window();
    std::string data;
    bool ok = ConvertMemoryDump(c.dump.c_str(), static_cast<int>(c.dump.size()), data);
    std::string out = Window();
    if (c.message.empty()) {
      EXPECT_TRUE(ok) << c.dump;
      EXPECT_EQ(out.find("***"), std::string::npos) << out;
    } else {
      EXPECT_FALSE(ok) << c.dump;
      EXPECT_NE(out.find("\n" + c.message), std::string::npos) << out;
      EXPECT_EQ(ErrorCount, 1);
    }
  }
}

TEST_F(DumpTest, OverlongDataIsReportedAsLost) {
  std::string d = "Text Segment\n";
  // 9000 one-word text lines overflow the statement text; the conversion still succeeds, keeps the
  // text under 99999 characters and counts the overflow.
  for (uint32_t i = 0; i < 9000; i++) d += TextEntry(0x00400000 + 4 * i, "0x00000001");
  d += "Data Segment\n";
  std::string data;
  ASSERT_TRUE(ConvertMemoryDump(d.c_str(), static_cast<int>(d.size()), data));
  EXPECT_LT(data.size(), 99999u);
  EXPECT_GT(OverflowCount, 0);
}

// Unpadded data lines: each entry is read to its own line end, and the RAM's
// DATA starts at the first data line even when that line is skipped.
TEST_F(DumpTest, DataLinesAreReadToTheirLineEnd) {
  const std::string text = "Text Segment\n" + TextEntry(0x00400000, "0x00000010") + "Data Segment\n";
  struct Case {
    std::string lines;
    std::string data;
  } cases[] = {
      {"[0x10010000] 0x00000005\n"
       "[0x10010010] 0x00000001 0x00000002 0x00000003 0x00000004\n"
       "[0x10010020]..[0x1001002c] 0x00000000\n"
       "[0x10010030] 0x00000006 0x00000007 0x00000008 0x00000009\n"
       "[0x10010040] ...[0x10010050] 0x00000000\n"
       "[0x10010060] 0x0000000a\n",
       "\rRAM DATA 0x00000005    \r"
       "4 DATA 0x00000001 0x00000002 0x00000003 0x00000004 \r"
       "8 DATA 0x00000000    \r"
       "12 DATA 0x00000006 0x00000007 0x00000008 0x00000009 \r"
       "24 DATA 0x0000000a    \r"},
      {"[0x10010000] ...[0x10010010] 0x00000000\n"
       "[0x10010020] 0x00000001\n",
       "\rRAM DATA\r"
       "8 DATA 0x00000001    \r"},
  };
  for (const Case& c : cases) {
    // In the first case the data words land at 0x10 / 4 = 4, 0x20 / 4 = 8, 0x30 / 4 = 12 and 0x60
    // / 4 = 24; the "..." line at 0x10010040 yields nothing, and a line of one word still ends in
    // four blanks.
    std::string dump = text + c.lines;
    std::string data;
    ASSERT_TRUE(ConvertMemoryDump(dump.c_str(), static_cast<int>(dump.size()), data));
    // In the second case the first data line is a "..." line, yet "RAM DATA" still opens the
    // segment, empty, before "8 DATA".
    EXPECT_EQ(data, "\r\rROM DATA 0x00000010 " + c.data) << c.lines;
    EXPECT_EQ(ErrorCount, 0);
  }
}

// Each word reaches the word its own address names, whatever the layout of its
// line, the order of the lines or the first address of a segment.
TEST_F(DumpTest, EveryWordReachesItsAddress) {
  const std::string data = "Data Segment\n[0x10010000] 0x00000009\n";
  const std::string ram = "\rRAM DATA 0x00000009    \r";
  // Offsets count words from each segment's first address, 0x00400000 or 0x10010000: 0x00410000
  // gives 0x10000 / 4 = 16384, 0x0040000C gives 3, and a first word at 0x10010004 leaves "RAM
  // DATA" empty and starts "1 DATA".
  struct Case {
    const char* what;
    std::string dump;
    std::string statements;
  } cases[] = {
      {"data segment not starting at its first word",
       "Text Segment\n[0x00400000] 0x00000001\nData Segment\n[0x10010004]    0x00000011  0x00000012\n",
       "\r\rROM DATA 0x00000001 \rRAM DATA\r1 DATA 0x00000011 0x00000012   \r"},
      {"text segment not starting at its first word", "Text Segment [0x00400000]..[0x00440000]\n[0x00400004]       0x00000001  nop\n" + data,
       "\r\rROM DATA\r1 DATA 0x00000001 " + ram},
      {"text words off the fixed columns",
       "Text Segment\n[0x00400000] 0x0000abc\n[0x00400004]    0x12345678\n[0x00400008] 0x00000077 nop\n" + data,
       "\r\rROM DATA 0x0000abc  0x12345678  0x00000077 " + ram},
      {"gaps and lines out of order",
       "Text Segment\n[0x00400000] 0x1\n[0x00400020] 0x2\n[0x00400024] 0x3\n[0x00400010] 0x4\n" + data,
       "\r\rROM DATA 0x1 \r8 DATA 0x2  0x3 \r4 DATA 0x4 " + ram},
      {"text beyond the low 16 address bits", "Text Segment [0x00400000]..[0x00440000]\n[0x00410000] 0x5\n" + data,
       "\r\rROM DATA\r16384 DATA 0x5 " + ram},
      {"five words on a data line", "Text Segment [0x00400000]\nData Segment\n[0x10010000] 0x1 0x2 0x3 0x4 0x5\n",
       "\r\rROM DATA\rRAM DATA 0x1 0x2 0x3 0x4 \r4 DATA 0x5    \r"},
      {"a range with two words",
       "Text Segment [0x00400000]\nData Segment\n[0x10010010]..[0x1001001f]  0x00000055 0x00000056\n",
       "\r\rROM DATA\rRAM DATA\r4 DATA 0x00000055 0x00000056   \r"},
      {"tabs, uppercase and CR line ends",
       "Text Segment\r[0x0040000C]\t0X0000ABCD\tnop\r[0x00400000] 0x0\rData Segment\r[0x10010000]\t0x1\t0x2\r",
       "\r\rROM DATA\r3 DATA 0X0000ABCD \r0 DATA 0x0 \rRAM DATA 0x1 0x2   \r"},
      {"data before text, headings with addresses, comments and other lines",
       "; a comment: [0x00400008] 0x9\nUser Data Segment [0x10000000]..[0x10040000]\n"
       "[0x10010000]    0x00000007\n\nUser Text Segment [0x00400000]..[0x00440000]\nx GATE y\n"
       "  [0x00400000]       0x00000001  nop\n",
       "\r\rROM DATA 0x00000001 \rRAM DATA 0x00000007    \r"},
  };
  for (const Case& c : cases) {
    ResetOutput();
    Window();
    std::string statements;
    ASSERT_TRUE(IsMemoryDump(c.dump.c_str(), static_cast<int>(c.dump.size()))) << c.what;
    EXPECT_TRUE(ConvertMemoryDump(c.dump.c_str(), static_cast<int>(c.dump.size()), statements)) << c.what;
    EXPECT_EQ(statements, c.statements) << c.what;
    EXPECT_EQ(ErrorCount, 0) << c.what << Window();
  }
}

// A line that starts with "[" but cannot be read as written is refused with
// the line; nothing is converted then.
TEST_F(DumpTest, LinesThatCannotBeReadAreRefused) {
  // Words must be 0x and at most eight hexadecimal digits, and a data line may hold nothing after
  // its words; addresses below 0x00400000, or from 0x10000000 to 0x1000fffc below the data
  // segment's 0x10010000, are out of range.
  const char* const malformed = "Malformed memory dump line: ";
  const char* const range = "Memory dump address out of range: ";
  const char* const unaligned = "Memory dump address not a multiple of 4: ";
  const char* const repeated = "Memory dump address repeated: ";
  struct Case {
    std::string lines;  // after the text entry at 0x00400000
    const char* message;
    std::string shown;  // the refused line
  } cases[] = {
      {"[0x00400004] 12345678", malformed, ""},
      {"[0x00400004] 3c011001  lui $1, 4097", malformed, ""},
      {"[0x10010000] 0x00000001 17", malformed, ""},
      {"[00400004] 0x00000001", malformed, ""},
      {"[0x0040000G] 0x00000001", malformed, ""},
      {"[0x00400004] 0x0000000G", malformed, ""},
      {"[0x00400004] 0x123456789", malformed, ""},
      {"[0x00400004]    nop", malformed, ""},
      {"[0x10010000]", malformed, ""},
      {"[0x10010000] 0x1 ; a comment", malformed, ""},
      {"[0x10010000]..0x1", malformed, ""},
      {"[0x10010000] 0x1 [0x10010004] 0x2", malformed, ""},
      {"  [0x1001000", malformed, ""},
      {"[0x00400006] 0x00000001", unaligned, ""},
      {"[0x10010003] 0x00000001", unaligned, ""},
      {"[0x003ffffc] 0x00000001", range, ""},
      {"[0x10000000] 0x00000001", range, ""},
      {"[0x1000fffc] 0x00000001", range, ""},
      {"[0x00400000] 0x00000002", repeated, ""},
      {"[0x10010000] 0x1 0x2 0x3 0x4 0x5\n[0x10010010] 0x6", repeated, "[0x10010010] 0x6"},
  };
  for (const Case& c : cases) {
    ResetOutput();
    Window();
    // The lines sit between a valid text entry at 0x00400000 and the Data Segment heading, so a
    // word at 0x00400000 repeats an address.
    std::string dump = "Text Segment\n[0x00400000] 0x00000001\n" + c.lines + "\nData Segment\n";
    std::string statements;
    EXPECT_FALSE(ConvertMemoryDump(dump.c_str(), static_cast<int>(dump.size()), statements)) << c.lines;
    // shown defaults to the whole of lines; in the last case five words at 0x10010000 reach
    // 0x10010010, so only the next line, which repeats that address, is shown.
    std::string shown = c.shown.empty() ? c.lines : c.shown;
    // Each refusal is one report: a line end, "***", the message and the line itself, with no
    // other text.
    EXPECT_EQ(Window(), "\n*** " + std::string(c.message) + shown) << c.lines;
    EXPECT_EQ(ErrorCount, 1) << c.lines;
  }
}

// Every refused line is reported, and only then does the conversion stop.
TEST_F(DumpTest, EveryRefusedLineIsReported) {
  // The text line at 0x00400002 is unaligned and the data line holds no word; both are reported
  // before the conversion fails.
  std::string dump =
      "Text Segment\n[0x00400000] 0x1\n[0x00400002] 0x2\n[0x00400004] 0x3\nData Segment\n[0x10010000] x\n";
  std::string statements;
  EXPECT_FALSE(ConvertMemoryDump(dump.c_str(), static_cast<int>(dump.size()), statements));
  EXPECT_EQ(Window(),
            "\n*** Memory dump address not a multiple of 4: [0x00400002] 0x2"
            "\n*** Malformed memory dump line: [0x10010000] x");
  EXPECT_EQ(ErrorCount, 2);
}
