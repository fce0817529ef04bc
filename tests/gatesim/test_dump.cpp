#include <string>

#include "net_fixture.h"

namespace {

using DumpTest = NetTest;

// A dump line: the address in brackets, padded so that an entry's text does
// not reach into the next line.
std::string TextEntry(uint32_t address, const char* word) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "[0x%08x]       %s  ; instruction\n", address, word);
  return buf;
}

std::string DataEntry(uint32_t address, const char* words) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "[0x%08x]    %-80s\n", address, words);
  return buf;
}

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
  EXPECT_EQ(data,
            "\r\rROM DATA 0x00000010  0x00000011  0x00000012  0x00000013 \r"
            "4 DATA 0x00000014  0x00000099 "
            "\rRAM DATA 0x00000001 0x00000002 0xffffffff 0x00000004 \r"
            "12 DATA 0x00000005 0x00000006 0x00000007 0x00000008 \r");
  EXPECT_EQ(Window(),
            "\n; ROM DATA at 0x00400000..\n"
            "0 DATA 0x00000010  0x00000011  0x00000012  0x00000013 \n"
            "4 DATA 0x00000014  0x00000099 \n"
            "; RAM DATA at 0x10010000..\n"
            "0 DATA 0x00000001 0x00000002 0xffffffff 0x00000004 \n"
            "12 DATA 0x00000005 0x00000006 0x00000007 0x00000008 ");
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(DumpTest, AFarEntryStartsAtItsWordAddress) {
  std::string d = "Text Segment\n";
  for (uint32_t i = 0; i < 4; i++) d += TextEntry(0x00400000 + 4 * i, "0x00000001");
  d += TextEntry(0x00401000, "0x00000002");
  d += "Data Segment\n";
  std::string data;
  ASSERT_TRUE(ConvertMemoryDump(d.c_str(), static_cast<int>(d.size()), data));
  EXPECT_NE(data.find("\r1024 DATA 0x00000002 "), std::string::npos) << data;
}

TEST_F(DumpTest, NetlistTextIsNotADump) {
  const std::string texts[] = {"a GATE b\n", "[0x00400004] 0x1\n", "[0x0040000]\n", ""};
  for (const std::string& t : texts) EXPECT_FALSE(IsMemoryDump(t.c_str(), static_cast<int>(t.size()))) << t;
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
      {"Text Segment\n[0x00400000]       0x0001", "*** Malformed memory dump at 13"},
      {"Text Segment\n" + entry + "Data Segment\n[0x10010000]", ""},
      {"Text Segment\n" + entry + "Data Segment\n" + DataEntry(0x10010000, "0x1") + "[0x1001",
       "*** Malformed memory dump at 168"},
      // An address with a digit that is no hexadecimal digit.
      {"Text Segment\n" + entry + entry + entry + entry + "[0x0040001G]       0x00000002  ; instruction\n" +
           "Data Segment\n",
       "*** Malformed memory dump at 193"},
      {"Text Segment\n" + entry + "Data Segment\n" + DataEntry(0x10010000, "0x1") + "[0x1001001G]    0x2\n",
       "*** Malformed memory dump at 168"},
  };
  for (const Case& c : cases) {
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
    std::string dump = text + c.lines;
    std::string data;
    ASSERT_TRUE(ConvertMemoryDump(dump.c_str(), static_cast<int>(dump.size()), data));
    EXPECT_EQ(data, "\r\rROM DATA 0x00000010 " + c.data) << c.lines;
    EXPECT_EQ(ErrorCount, 0);
  }
}
