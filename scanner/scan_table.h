// The scanner's automaton: character classes, transition cells and the scan
// steps that the cells' actions are made of.
#pragma once
#include <cstdint>
#include <initializer_list>

// Character classes: the columns of the transition table.
enum CharClassNo : int32_t {
  ClsStop = 0,        // control characters, DEL and bytes 128-255: only in comments
  ClsLineEnd = 1,     // NUL, LF, CR; the end of input arrives as one too
  ClsBlank = 2,       // BS, TAB, VT, FF, space
  ClsFirstOperator = 4,
  ClsLastOperator = 27,  // classes 4-27: one per operator character
  ClsDQuote = 28,
  ClsBackslash = 31,
  ClsApostrophe = 32,
  ClsR = 34,          // letters that are also escape letters
  ClsN = 35,
  ClsT = 36,
  ClsB = 37,          // also a hexadecimal digit
  ClsHashDollar = 40, // only inside literals and comments
  ClsUpperHex = 42,   // A-F
  ClsLowerHex = 44,   // a, c-f
  ClsUpperX = 46,
  ClsLowerX = 48,
  ClsZero = 50,
  ClsDigit = 51,      // 1-9
  ClsUpper = 52,      // the other capitals
  ClsAt = 53,         // only inside literals and comments
  ClsLower = 54,      // the other small letters
  ClsUnderscore = 55, // _ and the backtick: only inside literals and comments
};

constexpr int32_t ClassCount = 56;      // columns of a row
constexpr int32_t StateCapacity = 374;  // rows the table can hold
constexpr int32_t CellCapacity = StateCapacity * ClassCount;

// The printable characters of each class (code 0 is of class 1, the control
// characters are set by InitScanner, the rest stay 0).
struct ClassMembers {
  int32_t cls;
  const char* chars;
};
inline constexpr ClassMembers kClassMembers[] = {
    {ClsBlank, " "},
    {4, "~"},  {5, "/"},  {6, "%"},  {7, "-"},  {8, "+"},  {9, ">"},
    {10, "<"}, {11, "&"}, {12, "^"}, {13, "|"}, {14, "="}, {15, "!"},
    {16, ":"}, {17, ","}, {18, ")"}, {19, "("}, {20, "]"}, {21, "["},
    {22, "}"}, {23, "{"}, {24, ";"}, {25, "*"}, {26, "."}, {27, "?"},
    {ClsDQuote, "\""},
    {ClsBackslash, "\\"},
    {ClsApostrophe, "'"},
    {ClsR, "r"},
    {ClsN, "n"},
    {ClsT, "t"},
    {ClsB, "b"},
    {ClsHashDollar, "#$"},
    {ClsUpperHex, "ABCDEF"},
    {ClsLowerHex, "acdef"},
    {ClsUpperX, "X"},
    {ClsLowerX, "x"},
    {ClsZero, "0"},
    {ClsDigit, "123456789"},
    {ClsUpper, "GHIJKLMNOPQRSTUVWYZ"},
    {ClsAt, "@"},
    {ClsLower, "ghijklmopqsuvwyz"},
    {ClsUnderscore, "_`"},
};

// The class of a printable character, as kClassMembers gives it.
constexpr int32_t ClassOfChar(char c) {
  for (const ClassMembers& m : kClassMembers) {
    for (const char* p = m.chars; *p != 0; ++p) {
      if (*p == c) return m.cls;
    }
  }
  return ClsStop;
}

// The class of each character code 0-127; codes 128-255 are of class 0.
extern int32_t CharClass[128];

// One cell: the action to run and the state to enter.
struct TransitionCell {
  int32_t action;
  int32_t next;
};
extern TransitionCell TransitionTable[CellCapacity];
extern int32_t TransitionRowWidth;  // set by InitScanner before the table is built
extern int32_t TransitionCapacity;  // cells SetTransition may write
extern uint8_t TransitionWrites[CellCapacity];  // how often each cell was written

// The scan steps, each acting on CurCh (see NextTok).
enum class Step : uint8_t {
  StartText,   // a new, empty text in the string pool
  AddCurCh,    // append CurCh to the text
  AddCode,     // append a fixed code (a string escape)
  ClearDec,
  ClearHex,
  DecDigit,    // DecAcc = DecAcc * 10 + digit
  HexDigit,    // HexAcc = HexAcc * 16 + digit, for 0-9
  HexLetter,   // HexAcc = HexAcc * 16 + 10..15, for a-f and A-F
  SetChr,      // ChrAcc = CurCh
  SetChrCode,  // ChrAcc = a fixed code (a character escape)
  CountLine,
  EmitWord,
  EmitString,
  EmitDec,
  EmitHex,
  EmitChr,
  EmitOp,      // CurTok = a fixed operator code
  RefuseChar,  // StrayByte has no place here: the compile ends with its message
  NoteLine,    // TokenLine = LineNo: where a token that may span lines begins
  RefuseCut,   // a line end or the end of input cuts the token short (arg: its kind)
  RefuseAtEnd, // as RefuseCut at the end of input only, naming TokenLine
};

// The kinds of token that a line end or the end of input may leave unfinished: the arg of
// RefuseCut and RefuseAtEnd.
enum Unfinished : int32_t {
  UnfinishedChar,
  UnfinishedString,
  UnfinishedHex,
  UnfinishedComment,
};

struct ScanStep {
  Step step;
  int32_t arg;  // the code of AddCode, SetChrCode and EmitOp; the kind of RefuseCut, RefuseAtEnd
};

// An ordered list of steps.
constexpr int32_t MaxActionSteps = 4;
struct ScanAction {
  int32_t count = 0;
  ScanStep steps[MaxActionSteps] = {};

  ScanAction() = default;
  ScanAction(std::initializer_list<ScanStep> list);
  ScanAction operator+(const ScanAction& then) const;  // these steps, then those
  bool operator==(const ScanAction& other) const;
};

// The distinct actions of the table; action 0 names no sequence.
constexpr int32_t ActionCapacity = 320;
extern ScanAction ScanActions[ActionCapacity];
extern int32_t ActionCount;

// The number of an action with these steps, made on first use.
int32_t ActionNumber(const ScanAction& steps);

void SetTransition(int32_t state, int32_t cls, int32_t action, int32_t next);
void FillStartRow();
void FillTransitions();  // every cell of the automaton besides FillStartRow's
void BuildScanTable();
