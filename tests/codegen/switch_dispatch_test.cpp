// The switch dispatch: the summary of a switch's case groups and the table entries of their
// labels, read from pending lists built by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "runtime/sets.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/image_run.h"
#include "tests/support/tree_notation.h"

using testsupport::ImageHex;
using testsupport::ImageRun;
using testsupport::ParseTree;

namespace {

// Holds CaseRange's outputs. Each field starts at -1 or null, so a field the call never writes
// shows up as that value when an assertion fails.
struct Summary {
  int result = -1;
  Node* dflt = nullptr;
  int32_t count = -1, min = -1, max = -1;
  Node* labels = nullptr;
};

// Passes the address of each Summary field to CaseRange and keeps its return value in result: 1
// for a list it accepts, 0 for one it refuses.
Summary RangeOf(Node* list) {
  Summary s;
  s.result = CaseRange(&s.dflt, &s.count, &s.min, &s.max, &s.labels, list);
  return s;
}

// Probes each value from `from` to `to` inclusive with InSet, so members come out in ascending
// order. Members outside the range are not seen, which is why 70000 is checked on its own.
std::vector<int32_t> Members(Node* labels, int32_t from, int32_t to) {
  std::vector<int32_t> out;
  for (int32_t v = from; v <= to; ++v) {
    if (InSet(v, labels)) out.push_back(v);
  }
  return out;
}

// The empty list shows the start values, min 65536 and max -65536. A lone label 70000 therefore
// raises max but leaves min at 65536. One label in two groups counts twice (count 2) but is a
// single set member.
TEST(CaseRange, Summaries) {
  ImageRun run;
  struct Case {
    const char* name;
    const char* list;
    int32_t count, min, max;
    std::vector<int32_t> labels;  // within -10..10 and 70000
    bool hasDefault;
  };
  const std::vector<Case> cases = {
      {"empty list", "-", 0, 65536, -65536, {}, false},
      {"only a default group", "cs{cs{7}(-, -, -)}(-, -)", 0, 65536, -65536, {}, true},
      {"labels 1 and 3", "cs{cs{102}(-, cn{3}(), -)}(cs{cs{102}(-, cn{1}(), -)}(-, cn{1}()), cn{3}())",
       2, 1, 3, {1, 3}, false},
      {"holes are passed over",
       "cs{cs{9}(-, cn{-2}(), -)}(no(ex{wh()}(-, cn{4}()), no(nx{lp()}(-, cn{6}()), "
       "rt{fn()}(cs{cs{5}(-, cn{4}(), -)}(-, cn{4}()), cn{8}()))), cn{-2}())",
       2, -2, 4, {-2, 4}, false},
      {"one label in two groups", "cs{cs{20}(-, cn{5}(), -)}(cs{cs{10}(-, cn{5}(), -)}(-, -), -)",
       2, 5, 5, {5}, false},
      {"a label beyond the start values", "cs{cs{1}(-, cn{70000}(), -)}(-, -)", 1, 65536, 70000,
       {70000}, false},
      {"both parts of a join", "no(cs{cs{1}(-, cn{-7}(), -)}(-, -), cs{cs{2}(-, cn{9}(), -)}(-, -))",
       2, -7, 9, {-7, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Summary s = RangeOf(ParseTree(c.list));
    // ASSERT ends the case here, so a refused list does not go on to report every summary field as
    // well.
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.max, c.max);
    EXPECT_EQ(s.dflt != nullptr, c.hasDefault);
    std::vector<int32_t> members = Members(s.labels, -10, 10);
    if (InSet(70000, s.labels)) members.push_back(70000);
    EXPECT_EQ(members, c.labels);
  }
}

TEST(CaseRange, DefaultGroups) {
  ImageRun run;
  // Of two default groups the later one counts; of a join the first part's.
  Node* first = ParseTree("cs{1}(-, -, -)");
  Node* second = ParseTree("cs{2}(-, -, -)");
  const testsupport::TreeNames names = {{"g1", first}, {"g2", second}};
  // A join whose first part has no default group (the ex node) takes the second part's, g1.
  EXPECT_EQ(RangeOf(ParseTree("cs{$g2}(cs{$g1}(-, -), -)", names)).dflt, second);
  EXPECT_EQ(RangeOf(ParseTree("no(cs{$g2}(-, -), cs{$g1}(-, -))", names)).dflt, second);
  EXPECT_EQ(RangeOf(ParseTree("no(ex{wh()}(-, cn{1}()), cs{$g1}(-, -))", names)).dflt, first);
}

// Each list holds a node that CaseRange refuses: a head that is neither cs nor no, a group over
// vr, a group tagged wh, or a label that is not cn.
TEST(CaseRange, OtherNodesFail) {
  ImageRun run;
  for (const char* list : {"as(-, -)", "cs{cs(-, cn{1}(), -)}(vr(), -)", "cs{wh()}(-, -)",
                           "cs{cs(-, gl{1}(), -)}(-, -)"}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(RangeOf(ParseTree(list)).result, 0);
  }
}

TEST(CaseJumps, TableEntriesOfLabels) {
  ImageRun run;
  // Labels 1 and 3, both groups entered at 102: the entry of 2 is the switch's own.
  Node* list =
      ParseTree("cs{cs{102}(-, cn{3}(), -)}(cs{cs{102}(-, cn{1}(), -)}(-, cn{1}()), cn{3}())");
  // The table starts at 118 for the lowest label, 1, with two bytes per label. Read as in the
  // JumpTo cases, BF EE is displacement -18 from 120, reaching 102, and BF EA at 122 also reaches
  // 102.
  ASSERT_EQ(CaseJumps(118, 1, list), 1);
  EXPECT_EQ(ImageHex(118, 124), "BF EE 00 00 BF EA");

  // The later group of a label is the one that stays; defaults and holes write nothing.
  list = ParseTree(
      "cs{cs{300}(-, cn{5}(), -)}(no(cs{cs{250}(-, -, -)}(-, -), "
      "ex{wh()}(cs{cs{200}(-, cn{5}(), -)}(-, -), cn{0}())), -)");
  ASSERT_EQ(CaseJumps(400, 5, list), 1);
  // BF 9A at 400 is displacement -102 from 402, reaching 300, the later group; the zero words on
  // either side show that nothing else was written.
  EXPECT_EQ(ImageHex(398, 404), "00 00 BF 9A 00 00");

  EXPECT_EQ(CaseJumps(400, 5, ParseTree("cs{as()}(-, -)")), 0);
}

}  // namespace
