#include <string>

#include "front_fixture.h"

using SymbolsTest = FrontTest;

TEST_F(SymbolsTest, ReservedNamesHaveTheirIdsAndNetPositions) {
  for (const ReservedName& r : ReservedNames) {
    EXPECT_STREQ(SymText(r.id), r.name);
    EXPECT_EQ(SymGet(r.id, SymNetPos), r.netPosition < 0 ? 0 : r.netPosition) << r.name;
  }
  EXPECT_EQ(SymAt, 68);
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(SymbolsTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  EXPECT_EQ(InternName("Clk"), IdClk);
  EXPECT_STREQ(SymText(IdClk), "CLK");
  int a = InternName("Bus.Q");
  EXPECT_GT(a, kLastReservedId);
  EXPECT_EQ(InternName("bus.q"), a);
  EXPECT_EQ(InternName("BUS.Q"), a);
  EXPECT_STREQ(SymText(a), "Bus.Q");
  EXPECT_NE(InternName("bus.q "), a);
}

TEST_F(SymbolsTest, ShorthandContinuesTheLastNumber) {
  struct Case {
    const char* first;
    std::vector<const char*> shorthand;
    std::vector<const char*> names;
  } cases[] = {
      {"bus.7", {"+", "+", "-", "~"}, {"bus.8", "bus.9", "bus.8", "bus.8"}},
      {"a.b.3", {"+"}, {"a.b.4"}},
      {"a.3b", {"+"}, {"+"}},
      {"ab", {"+"}, {"+"}},
      {"q.", {"+"}, {"q.1"}},
      {"x.0", {"-"}, {"x.-1"}},
      {"x.-1", {"+"}, {"+"}},
      {"w.2147483647", {"+"}, {"w.2147483648"}},
      // A number too large for an int is no bus index.
      {"v.99999999999", {"+"}, {"+"}},
  };
  for (const Case& c : cases) {
    InternName(c.first);
    for (size_t i = 0; i < c.shorthand.size(); i++) {
      int id = InternName(c.shorthand[i]);
      EXPECT_STREQ(SymText(id), c.names[i]) << c.first << " then " << c.shorthand[i];
    }
  }
}

TEST_F(SymbolsTest, LongNamesKeepTheShorthandBounded) {
  // The last "." at index 99 or later: no shorthand.
  std::string far = std::string(99, 'n') + ".5";
  InternName(far.c_str());
  EXPECT_EQ(LastNumber, -1);
  EXPECT_STREQ(SymText(InternName("+")), "+");
  // A prefix that leaves no room for the number: the name is the prefix alone.
  std::string near = std::string(97, 'm') + ".5";
  InternName(near.c_str());
  EXPECT_EQ(LastNumber, 5);
  int id = InternName("+");
  EXPECT_EQ(std::string(SymText(id)), std::string(97, 'm') + ".");
  EXPECT_EQ(OverflowCount, 1);
}

TEST_F(SymbolsTest, EmptyNamesAreNeverFound) {
  int a = InternName("");
  int b = InternName("");
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
}

TEST_F(SymbolsTest, ManyNamesAreFoundAgain) {
  std::vector<int> ids;
  for (int i = 0; i < 20000; i++) ids.push_back(InternName(("n" + std::to_string(i)).c_str()));
  for (int i = 0; i < 20000; i++) ASSERT_EQ(InternName(("N" + std::to_string(i)).c_str()), ids[static_cast<size_t>(i)]);
  EXPECT_EQ(SymAt, 68 + 4 * 20000);
}

TEST_F(SymbolsTest, FullTablesReturnZeroAndCount) {
  StrAt = kStringTableSize - 4;
  EXPECT_EQ(InternName("abcd"), 0);
  EXPECT_EQ(OverflowCount, 1);
  EXPECT_NE(InternName("abc"), 0);
  StrAt = 1000;
  SymAt = kSymbolTableSize;
  EXPECT_EQ(InternName("fresh"), 0);
  EXPECT_EQ(OverflowCount, 2);
}

TEST_F(SymbolsTest, OutOfRangeIdsReadZero) {
  EXPECT_EQ(SymGet(SymAt, SymDefining), 0);
  EXPECT_EQ(SymGet(-1000000, SymNetPos), 0);
  SymSet(kSymbolTableSize + 8, SymDefining, 5);
  EXPECT_STREQ(SymText(SymAt + 400), "");
  EXPECT_EQ(SymGet(-IdClk, SymNetPos), 4);
}
