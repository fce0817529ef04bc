// Scanner start-up, the keyword word table and the terminal test.
#include <cstdint>

#include "runtime/rulestack.h"
#include "runtime/strings.h"
#include "runtime/wrapint.h"
#include "scanner/scan_table.h"
#include "scanner/scanner.h"

int32_t WordTable[WordTableSize];

namespace {

// The keywords, interned in this order right after the string pool is reset,
// so they receive the string numbers 30, 33, ..., 87.
struct Keyword {
  const char* text;
  int32_t code;
};
constexpr Keyword kKeywords[] = {
    {"final", 987},   {"static", 990},   {"synchronized", 993}, {"import", 1008},
    {"class", 1077},  {"new", 1251},     {"if", 1824},          {"else", 1854},
    {"while", 1863},  {"do", 1878},      {"switch", 1884},      {"break", 1902},
    {"continue", 1914}, {"return", 1926}, {"case", 1971},        {"default", 1989},
    {"void", 2349},   {"true", 2433},    {"false", 2436},       {"null", 2454},
};

// Layout of the word table: entry 0 holds n; entries 1 to n-3 mark the token
// classes whose words may be keywords; n-2 and n-1 hold the lowest and highest
// keyword string numbers; n the bias that maps a string number to its entry.
constexpr int32_t kHeader = 9;
constexpr int32_t kWordMark = TokWord;

// Control characters that separate tokens like a blank or end a line.
struct ControlClass {
  int32_t code;
  int32_t cls;
};
constexpr ControlClass kControlClasses[] = {
    {8, ClsBlank}, {9, ClsBlank}, {11, ClsBlank}, {12, ClsBlank}, {10, ClsLineEnd}, {13, ClsLineEnd},
};

// An entry of the code area, which follows the header.
bool InCodeArea(int64_t entry, int32_t n) { return entry > n && entry < WordTableSize; }

}  // namespace

void DefineWord(int32_t code, int32_t kind, const char* text) {
  int32_t s = 0;
  initbl();
  for (const char* c = text; *c != 0; ++c) AddChar(static_cast<int8_t>(*c));
  EndString(0, kind, &s);

  const int32_t n = WordTable[0];
  if (n < 2 || n >= WordTableSize) return;  // no table: the text is only interned
  if (WordTable[n - 1] < s) WordTable[n - 1] = s;
  if (WordTable[n - 2] == 0) {  // the first word fixes the lowest number and the bias
    WordTable[n] = n + 1 - s;
    WordTable[n - 2] = s;
  }
  const int64_t entry = int64_t{s} + WordTable[n];
  if (InCodeArea(entry, n)) WordTable[entry] = code;
}

// The keyword code of the current token, 0 when it is no keyword. A word is
// looked up by its own string number (IdStr), so strings that a rule interns
// between reading the word and testing it cannot change the answer.
int32_t KeywordCode() {
  const int32_t n = WordTable[0];
  if (n < 2 || n >= WordTableSize) return 0;
  if (CurTok < 0 || CurTok > n) return 0;
  if (WordTable[CurTok] == 0) return 0;
  const int32_t s = IdStr;
  if (s > WordTable[n - 1] || s < WordTable[n - 2]) return 0;
  const int64_t entry = int64_t{s} + WordTable[n];
  return InCodeArea(entry, n) ? WordTable[entry] : 0;
}

int MatchToken(int32_t code) {
  if (CurTok != code && KeywordCode() != code) return 0;
  TakeToken();
  return 1;
}

void TakeToken() {
  NextTok();
  WrapInc(TokensTaken);
}

int InitScanner() {
  // The token and the engine as in a new process, so that each run in one process starts alike.
  CurTok = 0;
  IdStr = 0;
  StrLitStr = 0;
  NumVal = 0;
  HexVal = 0;
  ChrVal = 0;
  LineNo = 0;
  DecAcc = 0;
  HexAcc = 0;
  ChrAcc = 0;
  TokTextLen = 0;
  ParseReading = 0;
  for (int32_t& cls : CharClass) cls = 0;
  for (int32_t& entry : WordTable) entry = 0;
  WordTable[0] = kHeader;
  WordTable[kWordMark] = kHeader;
  for (const Keyword& k : kKeywords) DefineWord(k.code, WordKind, k.text);

  AtEof = 0;
  TransitionRowWidth = ClassCount;
  TransitionCapacity = CellCapacity;
  for (const ControlClass& c : kControlClasses) CharClass[c.code] = c.cls;
  BuildScanTable();

  LookCh = 0;
  CurCh = 0;
  ScanState = 0;
  NextTok();
  return 1;
}
