// The automaton as built at start-up: its cells, its actions and the classes.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

#include "scanner/scan_table.h"
#include "tests/scanner/scan_run.h"

namespace {

const TransitionCell& Cell(int32_t state, int32_t cls) { return TransitionTable[state * ClassCount + cls]; }
bool Written(int32_t state, int32_t cls) { return TransitionWrites[state * ClassCount + cls] != 0; }

std::vector<Step> StepsOf(int32_t action) {
  std::vector<Step> steps;
  if (action <= 0 || action >= ActionCount) return steps;
  for (int32_t i = 0; i < ScanActions[action].count; ++i) steps.push_back(ScanActions[action].steps[i].step);
  return steps;
}

class TokenTableTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.Started()); }
  scantest::ScannerRun run_{""};
};

TEST_F(TokenTableTest, EveryCellIsWrittenAtMostOnceAndUnwrittenCellsStayZero) {
  int32_t written = 0;
  for (int32_t i = 0; i < CellCapacity; ++i) {
    ASSERT_LE(TransitionWrites[i], 1) << "cell " << i / ClassCount << "," << i % ClassCount;
    if (TransitionWrites[i] == 0) {
      EXPECT_EQ(TransitionTable[i].action, 0) << "cell " << i / ClassCount << "," << i % ClassCount;
      EXPECT_EQ(TransitionTable[i].next, 0) << "cell " << i / ClassCount << "," << i % ClassCount;
    } else {
      ++written;
      EXPECT_GT(TransitionTable[i].action, 0);  // even "no step" is a named action
      EXPECT_LT(TransitionTable[i].action, ActionCount);
      EXPECT_GE(TransitionTable[i].next, 0);
      EXPECT_LT(TransitionTable[i].next, StateCapacity);
    }
  }
  EXPECT_GT(written, 0);
}

TEST_F(TokenTableTest, ClassesWithoutCharactersAreNeverWritten) {
  for (int32_t cls : {3, 29, 30, 33, 38, 39, 41, 43, 45, 47, 49}) {
    for (int32_t state = 0; state < StateCapacity; ++state) {
      EXPECT_FALSE(Written(state, cls)) << "state " << state << " class " << cls;
    }
  }
}

TEST_F(TokenTableTest, CharacterClasses) {
  struct Members {
    const char* chars;
    int32_t cls;
  };
  const Members kExpected[] = {
      {" ", 2},   {"~", 4},   {"/", 5},    {"%", 6},      {"-", 7},          {"+", 8},
      {">", 9},   {"<", 10},  {"&", 11},   {"^", 12},     {"|", 13},         {"=", 14},
      {"!", 15},  {":", 16},  {",", 17},   {")", 18},     {"(", 19},         {"]", 20},
      {"[", 21},  {"}", 22},  {"{", 23},   {";", 24},     {"*", 25},         {".", 26},
      {"?", 27},  {"\"", 28}, {"\\", 31},  {"'", 32},     {"r", 34},         {"n", 35},
      {"t", 36},  {"b", 37},  {"#$", 40},  {"ABCDEF", 42}, {"acdef", 44},    {"X", 46},
      {"x", 48},  {"0", 50},  {"123456789", 51}, {"GHIJKLMNOPQRSTUVWYZ", 52}, {"@", 53},
      {"ghijklmopqsuvwyz", 54}, {"_`", 55},
  };
  int32_t expected[128];
  for (int32_t c = 0; c < 128; ++c) expected[c] = 0;  // control characters and DEL stop
  for (int32_t c : {0, 10, 13}) expected[c] = 1;
  for (int32_t c : {8, 9, 11, 12}) expected[c] = 2;
  for (const Members& m : kExpected) {
    for (const char* p = m.chars; *p != 0; ++p) expected[static_cast<int>(*p)] = m.cls;
  }
  for (int32_t c = 0; c < 128; ++c) EXPECT_EQ(CharClass[c], expected[c]) << "character " << c;
}

// The start state's row: what each kind of first character begins.
TEST_F(TokenTableTest, StartRow) {
  struct Expect {
    std::vector<int32_t> classes;
    std::vector<Step> steps;
    bool startState;  // the cell leads back to state 0
  };
  std::vector<int32_t> operators, letters = {34, 35, 36, 37, 42, 44, 46, 48, 52, 54};
  for (int32_t c = 4; c <= 27; ++c) operators.push_back(c);
  const Expect kRow[] = {
      {{0}, {Step::RefuseChar}, true},
      {{1}, {}, false},
      {{2}, {}, true},
      {operators, {}, false},
      {{28}, {Step::StartText}, false},
      {{32}, {}, false},
      {letters, {Step::StartText}, false},
      {{50}, {Step::ClearDec, Step::ClearHex}, false},
      {{51}, {Step::ClearDec}, false},
  };
  std::set<int32_t> operatorStates;
  for (const Expect& e : kRow) {
    for (int32_t cls : e.classes) {
      ASSERT_TRUE(Written(0, cls)) << "class " << cls;
      EXPECT_EQ(StepsOf(Cell(0, cls).action), e.steps) << "class " << cls;
      EXPECT_EQ(Cell(0, cls).next == 0, e.startState) << "class " << cls;
      if (cls >= 4 && cls <= 27) operatorStates.insert(Cell(0, cls).next);
    }
  }
  EXPECT_EQ(operatorStates.size(), 24u);  // one state per operator character
  for (int32_t cls : letters) EXPECT_EQ(Cell(0, cls).next, Cell(0, 34).next);
  for (int32_t cls : {31, 40, 53, 55}) {  // characters only literals and comments hold
    ASSERT_TRUE(Written(0, cls)) << "class " << cls;
    EXPECT_EQ(StepsOf(Cell(0, cls).action), std::vector<Step>{Step::RefuseChar}) << "class " << cls;
    EXPECT_EQ(Cell(0, cls).next, 0) << "class " << cls;
  }
}

// Class 0 (control characters, DEL, bytes from 0x80 up) is refused in every state but those
// inside a comment, which pass over it.
TEST_F(TokenTableTest, ClassZeroIsRefusedOutsideComments) {
  const int32_t slash = Cell(0, 5).next;
  const int32_t lineComment = Cell(slash, 5).next, blockComment = Cell(slash, 25).next;
  const std::set<int32_t> comments = {lineComment, blockComment, Cell(blockComment, 25).next,
                                      Cell(blockComment, ClsLineEnd).next};
  ASSERT_EQ(comments.size(), 4u);
  int32_t refusing = 0;
  for (int32_t state = 0; state < StateCapacity; ++state) {
    bool used = false;
    for (int32_t cls = 0; cls < ClassCount; ++cls) used = used || Written(state, cls);
    if (!used) continue;
    ASSERT_TRUE(Written(state, 0)) << "state " << state;
    const std::vector<Step> steps = StepsOf(Cell(state, 0).action);
    if (comments.count(state) != 0) {  // at most the line end before it is counted
      EXPECT_TRUE(steps.empty() || steps == std::vector<Step>{Step::CountLine}) << "state " << state;
    } else {
      ASSERT_FALSE(steps.empty()) << "state " << state;
      EXPECT_EQ(steps.back(), Step::RefuseChar) << "state " << state;
      EXPECT_EQ(Cell(state, 0).next, 0) << "state " << state;
      ++refusing;
    }
  }
  EXPECT_GT(refusing, 50);
}

// After a line end: the start row with the line counted first.
TEST_F(TokenTableTest, LineEndRowIsTheStartRowCountingTheLine) {
  const int32_t lineEnd = Cell(0, ClsLineEnd).next;
  ASSERT_NE(lineEnd, 0);
  for (int32_t cls = 0; cls < ClassCount; ++cls) {
    ASSERT_EQ(Written(lineEnd, cls), Written(0, cls)) << "class " << cls;
    if (!Written(0, cls)) continue;
    std::vector<Step> steps = {Step::CountLine};
    for (Step s : StepsOf(Cell(0, cls).action)) steps.push_back(s);
    EXPECT_EQ(StepsOf(Cell(lineEnd, cls).action), steps) << "class " << cls;
    EXPECT_EQ(Cell(lineEnd, cls).next, Cell(0, cls).next) << "class " << cls;
  }
}

// Each action finishes the token at CurCh before it starts the next one.
TEST_F(TokenTableTest, ActionsFinishBeforeTheyStart) {
  auto isStart = [](Step s) {
    return s == Step::StartText || s == Step::ClearDec || s == Step::ClearHex;
  };
  auto isEmit = [](Step s) {
    return s == Step::EmitWord || s == Step::EmitString || s == Step::EmitDec || s == Step::EmitHex ||
           s == Step::EmitChr || s == Step::EmitOp;
  };
  for (int32_t a = 1; a < ActionCount; ++a) {
    const std::vector<Step> steps = StepsOf(a);
    bool started = false, emitted = false;
    for (Step s : steps) {
      if (isStart(s)) started = true;
      if (isEmit(s)) {
        EXPECT_FALSE(started) << "action " << a;
        EXPECT_FALSE(emitted) << "action " << a;
        emitted = true;
      }
      if (s == Step::AddCurCh || s == Step::DecDigit || s == Step::HexDigit || s == Step::HexLetter) {
        EXPECT_FALSE(emitted) << "action " << a;
      }
    }
  }
  // pass 1, token starts 3, line ends 4, 33 operators x 4, words 3,
  // strings 12 (their AddCurCh is the words'), characters 12, decimal 3, hexadecimal 6,
  // refusals 2 (one after a line end), tokens cut short 3 (character, string, hexadecimal),
  // block comments 3 (the line of the "/*", the end of input with and without a line counted)
  EXPECT_EQ(ActionCount - 1, 183);
}

TEST(TokenTable, CellBeyondTheCapacityEndsTheCompile) {
  for (auto [state, cls] : {std::pair{StateCapacity, 0}, std::pair{0, ClassCount}, std::pair{-1, 0}}) {
    scantest::ScannerRun run("");
    ASSERT_TRUE(run.Started());
    EXPECT_FALSE(run.Run([&] { SetTransition(state, cls, 1, 0); })) << state << "," << cls;
    EXPECT_NE(run.Trace().find("Egad! Too few states"), std::string::npos);
  }
}

}  // namespace
