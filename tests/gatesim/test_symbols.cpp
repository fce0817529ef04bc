/*
 * Checks the name table behind InternName, SymText and SymGet: the reserved names loaded with
 * their ids and net positions, lookup that ignores case but keeps the first spelling, and the "+",
 * "-" and "~" shorthand that makes a name from the number after the last "." of the name interned
 * before it. It also checks the limits on length, table room and id range. The tests read and set
 * the table's counters (SymAt, StrAt, OverflowCount, LastNumber) directly, so each result depends
 * on the order of its own InternName calls.
 */
#include <string>

#include "front_fixture.h"

using SymbolsTest = FrontTest;

TEST_F(SymbolsTest, ReservedNamesHaveTheirIdsAndNetPositions) {
  for (const ReservedName& r : ReservedNames) {
    EXPECT_STREQ(SymText(r.id), r.name);
    // A reserved name with a negative netPosition reads back as 0.
    EXPECT_EQ(SymGet(r.id, SymNetPos), r.netPosition < 0 ? 0 : r.netPosition) << r.name;
  }
  // After startup the next free slot is 68; each new name later advances it by 4.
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
  // Names are not trimmed, so a trailing space makes another name.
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
      // Nothing after the "." counts as 0; the number is written anew, without
      // leading zeros.
      {"q.", {"+"}, {"q.1"}},
      {"q.", {"~"}, {"q.0"}},
      {".", {"+"}, {".1"}},
      {"d.07", {"~"}, {"d.7"}},
      {"d.07", {"-"}, {"d.6"}},
      {"d.07", {"+"}, {"d.8"}},
      {"d.00", {"~"}, {"d.0"}},
      {"d.9", {"+", "+"}, {"d.10", "d.11"}},
      {"d.99", {"+", "-", "-"}, {"d.100", "d.99", "d.98"}},
      {"x.0", {"-"}, {"x.-1"}},
      {"x.-1", {"+"}, {"+"}},
      {"07", {"+"}, {"+"}},
      {"a7", {"~"}, {"~"}},
      {"w.2147483647", {"+", "+"}, {"w.2147483648", "+"}},
      // A number too large for an int is no bus index.
      {"v.99999999999", {"+"}, {"+"}},
  };
  // Each case first interns its name to set the number the shorthand continues, and each made name
  // becomes the next base: "d.99" then "+", "-", "-" gives d.100, d.99, d.98. A shorthand kept as
  // itself means the base had no usable number: no ".", a sign, text after the digits, or a value
  // past int.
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
  // LastNumber -1 means no number is kept, so the next "+" is interned as the plain name "+".
  EXPECT_EQ(LastNumber, -1);
  EXPECT_STREQ(SymText(InternName("+")), "+");
  // A made name may have 99 characters, as a written one; with 100 it is the
  // prefix alone, and the data lost is counted.
  struct Case {
    std::string first;
    const char* sign;
    std::string name;
    int lost;
  } cases[] = {
      {std::string(97, 'm') + ".5", "+", std::string(97, 'm') + ".6", 0},
      {std::string(97, 'm') + ".9", "-", std::string(97, 'm') + ".8", 0},
      {std::string(97, 'm') + ".9", "~", std::string(97, 'm') + ".9", 0},
      {std::string(97, 'm') + ".", "~", std::string(97, 'm') + ".0", 0},
      {std::string(98, 'm') + ".", "~", std::string(98, 'm') + ".", 1},
      {std::string(97, 'm') + ".9", "+", std::string(97, 'm') + ".", 1},
      {std::string(96, 'm') + ".99", "+", std::string(96, 'm') + ".", 1},
      {std::string(97, 'm') + ".0", "-", std::string(97, 'm') + ".", 1},
  };
  // Example: 97 m's and ".9" then "+" would need ".10", which makes 100 characters. The made name
  // is therefore the 98-character prefix ending in ".", and OverflowCount becomes 1.
  for (const Case& c : cases) {
    OverflowCount = 0;
    InternName(c.first.c_str());
    EXPECT_EQ(std::string(SymText(InternName(c.sign))), c.name) << c.first << " then " << c.sign;
    EXPECT_EQ(OverflowCount, c.lost) << c.first << " then " << c.sign;
  }
}

TEST_F(SymbolsTest, EmptyNamesAreNeverFound) {
  // Each empty name gets a fresh nonzero id, so it never matches an earlier one.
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
  // With 4 places left, "abcd" is refused and "abc" fits, so a name takes one place beyond its
  // characters; the refusal returns 0 and counts one overflow.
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
  // A small negative id is not treated as out of range: -IdClk reads 4.
  EXPECT_EQ(SymGet(-IdClk, SymNetPos), 4);
}
