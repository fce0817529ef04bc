// The token grammar, written as the rows of the scanner's automaton.
//
// A state stands for everything read up to and including the lookahead that
// entered it; a cell of its row is chosen by the class of the next lookahead,
// and its steps act on the character that the state stands for (CurCh then).
// So a token is delivered on the transition that reads the first character
// after it, and that same transition starts the token that character begins.
#include <cstdint>
#include <string_view>
#include <utility>

#include "scanner/scan_table.h"

namespace {

// States. The start state also serves as the state after a blank.
enum State : int32_t {
  Start = 0,
  AfterLineEnd,         // also ends a line comment
  InWord,
  LeadingZero,
  InDecimal,
  AfterHexMark,         // 0x or 0X
  AfterHexDigit,        // a digit 0-9 after the 0x
  AfterHexLetter,       // a digit a-f or A-F after the 0x
  StringOpen,           // the opening double quote
  InString,             // a character of the string's text
  StringBackslash,
  StringClose,
  CharOpen,             // the opening apostrophe
  CharBody,             // the one character of a character literal
  CharBackslash,
  CharClose,
  LineComment,          // the second "/" of "//" and everything after it
  BlockComment,         // the "*" of "/*" and everything inside
  BlockCommentStar,     // a "*" inside a block comment
  BlockCommentLineEnd,
  StringEscape,                   // one state per escape letter (kEscapes)
  CharEscape = StringEscape + 7,  // one state per escape letter (kEscapes)
  OperatorState = CharEscape + 7, // one state per operator (kOperators)
};

// The operators and their codes. A longer operator continues a shorter one.
struct Operator {
  const char* text;
  int32_t code;
};
constexpr Operator kOperators[] = {
    {"~", 660},   {"/", 657},   {"%", 2259},  {"-", 2226},  {"+", 2223},  {">", 2082},
    {"<", 2076},  {"&", 741},   {"^", 2127},  {"|", 2094},  {"=", 1089},  {"!", 780},
    {":", 1986},  {",", 1308},  {")", 1260},  {"(", 744},   {"]", 750},   {"[", 747},
    {"}", 1164},  {"{", 1155},  {";", 1062},  {"*", 666},   {".", 1023},  {"?", 840},
    {">>", 2187}, {">=", 2079}, {"<<", 2181}, {"<=", 2085}, {"&&", 2031}, {"||", 2007},
    {"==", 2070}, {"!=", 2073}, {">>>", 2184},
};
constexpr int32_t kOperatorCount = sizeof kOperators / sizeof kOperators[0];

// The letters that may follow a backslash in a literal, with the value of the
// character literal and the code stored in a string's text.
struct Escape {
  int32_t cls;
  int32_t charValue;
  int32_t stringCode;
};
constexpr Escape kEscapes[] = {
    {ClsDQuote, 34, 34}, {ClsBackslash, 92, 92}, {ClsApostrophe, 39, 39},
    {ClsR, 13, 141},     {ClsN, 10, 138},        {ClsT, 9, 137},
    {ClsB, 8, 136},
};
constexpr int32_t kEscapeCount = sizeof kEscapes / sizeof kEscapes[0];
static_assert(kEscapeCount == CharEscape - StringEscape);

// Sets of classes.
using ClassSet = uint64_t;
constexpr ClassSet Classes(std::initializer_list<int32_t> list) {
  ClassSet set = 0;
  for (int32_t c : list) set |= ClassSet{1} << c;
  return set;
}
constexpr ClassSet ClassRange(int32_t first, int32_t last) {
  ClassSet set = 0;
  for (int32_t c = first; c <= last; ++c) set |= ClassSet{1} << c;
  return set;
}
constexpr bool Has(ClassSet set, int32_t cls) { return (set >> cls) & 1; }

constexpr ClassSet Letters = Classes({ClsR, ClsN, ClsT, ClsB, ClsUpperHex, ClsLowerHex, ClsUpperX,
                                      ClsLowerX, ClsUpper, ClsLower});
constexpr ClassSet Digits = Classes({ClsZero, ClsDigit});
constexpr ClassSet HexLetters = Classes({ClsB, ClsUpperHex, ClsLowerHex});
constexpr ClassSet HexMarks = Classes({ClsUpperX, ClsLowerX});
constexpr ClassSet OperatorChars = ClassRange(ClsFirstOperator, ClsLastOperator);
// Classes that begin something in the start state.
constexpr ClassSet TokenBegins = Classes({ClsLineEnd, ClsBlank, ClsDQuote, ClsApostrophe}) |
                                 OperatorChars | Letters | Digits;
// Characters allowed inside a literal: every printable one.
constexpr ClassSet LiteralChars = Classes({ClsBlank, ClsDQuote, ClsBackslash, ClsApostrophe,
                                           ClsHashDollar, ClsAt, ClsUnderscore}) |
                                  OperatorChars | Letters | Digits;
// Control characters, DEL and bytes from 0x80 up: only comments hold them; anywhere else,
// literals included, they end the compile.
constexpr ClassSet CommentOnly = Classes({ClsStop});
constexpr ClassSet CommentChars = LiteralChars | CommentOnly;
// Characters that only literals and comments hold, or only comments: anywhere else they
// end the compile.
constexpr ClassSet Strays = Classes({ClsBackslash, ClsHashDollar, ClsAt, ClsUnderscore}) | CommentOnly;
// The classes of the escape letters.
constexpr ClassSet EscapeLetters = [] {
  ClassSet set = 0;
  for (const Escape& e : kEscapes) set |= ClassSet{1} << e.cls;
  return set;
}();

// Steps.
const ScanAction None{};
ScanAction Do(Step step, int32_t arg = 0) { return ScanAction{{step, arg}}; }
ScanAction EmitOp(int32_t code) { return Do(Step::EmitOp, code); }
const ScanAction Refuse = Do(Step::RefuseChar);

// Writes one cell.
void Put(int32_t state, int32_t cls, const ScanAction& steps, int32_t next) {
  SetTransition(state, cls, ActionNumber(steps), next);
}

// Writes the same steps and next state for every class of a set.
void Row(int32_t state, ClassSet classes, const ScanAction& steps, int32_t next) {
  for (int32_t cls = 0; cls < ClassCount; ++cls) {
    if (Has(classes, cls)) Put(state, cls, steps, next);
  }
}

// A row of a token that is not finished yet: every character but those that continue it
// (written by the caller) is refused by its own name; a line end, or the end of input,
// cuts it short and is refused with the token's kind.
void CutShortRow(int32_t state, ClassSet continues, Unfinished kind) {
  Row(state, CommentChars & ~continues, Refuse, Start);
  Put(state, ClsLineEnd, Do(Step::RefuseCut, kind), Start);
}

// The index of the operator spelt so, or -1.
int32_t OperatorOf(std::string_view text) {
  for (int32_t i = 0; i < kOperatorCount; ++i) {
    if (text == kOperators[i].text) return i;
  }
  return -1;
}

// The start of a token, by the class of its first character: the steps that
// begin it and the state that it enters (the start state's row).
struct TokenStart {
  ScanAction steps;
  int32_t next;
};
TokenStart StartOf(int32_t cls) {
  if (cls == ClsLineEnd) return {None, AfterLineEnd};
  if (cls == ClsBlank) return {None, Start};
  if (cls == ClsDQuote) return {Do(Step::StartText), StringOpen};
  if (cls == ClsApostrophe) return {None, CharOpen};
  if (Has(Letters, cls)) return {Do(Step::StartText), InWord};
  if (cls == ClsZero) return {Do(Step::ClearDec) + Do(Step::ClearHex), LeadingZero};
  if (cls == ClsDigit) return {Do(Step::ClearDec), InDecimal};
  for (int32_t i = 0; i < kOperatorCount; ++i) {  // an operator character
    const std::string_view text = kOperators[i].text;
    if (text.size() == 1 && ClassOfChar(text[0]) == cls) {
      return {None, OperatorState + i};
    }
  }
  return {None, Start};  // not reached: TokenBegins holds no other class
}

// A row whose token ends here: for every class that begins a token (except
// those that the state continues), the finishing steps, then the start steps
// and the state of the token that the lookahead begins. A stray character is
// refused, on its own line: after a line end that line is counted first.
void EndTokenRow(int32_t state, const ScanAction& finish, ClassSet except = 0) {
  for (int32_t cls = 0; cls < ClassCount; ++cls) {
    if (!Has(TokenBegins, cls) || Has(except, cls)) continue;
    const TokenStart start = StartOf(cls);
    Put(state, cls, finish + start.steps, start.next);
  }
  const ScanAction lineEnd = state == AfterLineEnd ? Do(Step::CountLine) : None;
  Row(state, Strays & ~except, lineEnd + Refuse, Start);
}

void FillOperatorRows() {
  for (int32_t i = 0; i < kOperatorCount; ++i) {
    const std::string_view text = kOperators[i].text;
    const int32_t state = OperatorState + i;
    // Longest match: an operator one character longer continues this one.
    ClassSet continues = 0;
    for (const Operator& op : kOperators) {
      const std::string_view longer = op.text;
      if (longer.size() != text.size() + 1 || !longer.starts_with(text)) continue;
      const int32_t cls = ClassOfChar(longer.back());
      Put(state, cls, None, OperatorState + OperatorOf(longer));
      continues |= Classes({cls});
    }
    if (text == "/") {  // "/" also opens the comments
      const int32_t slash = ClassOfChar('/'), star = ClassOfChar('*');
      Put(state, slash, None, LineComment);
      Put(state, star, Do(Step::NoteLine), BlockComment);
      continues |= Classes({slash, star});
    }
    EndTokenRow(state, EmitOp(kOperators[i].code), continues);
  }
}

void FillLineEndRow() {
  // The start row, with the line counted.
  EndTokenRow(AfterLineEnd, Do(Step::CountLine));
}

void FillWordAndNumberRows() {
  // word: a letter, then letters and digits
  Row(InWord, Letters | Digits, Do(Step::AddCurCh), InWord);
  EndTokenRow(InWord, Do(Step::AddCurCh) + Do(Step::EmitWord), Letters | Digits);

  // decimal number: digits; 0x or 0X turns it hexadecimal
  Row(LeadingZero, HexMarks, None, AfterHexMark);
  Row(LeadingZero, Digits, Do(Step::DecDigit), InDecimal);
  EndTokenRow(LeadingZero, Do(Step::DecDigit) + Do(Step::EmitDec), HexMarks | Digits);
  Row(InDecimal, Digits, Do(Step::DecDigit), InDecimal);
  EndTokenRow(InDecimal, Do(Step::DecDigit) + Do(Step::EmitDec), Digits);

  // hexadecimal number: at least one digit after the 0x
  Row(AfterHexMark, Digits, None, AfterHexDigit);
  Row(AfterHexMark, HexLetters, None, AfterHexLetter);
  CutShortRow(AfterHexMark, Digits | HexLetters, UnfinishedHex);
  for (const auto& [state, digit] : {std::pair{AfterHexDigit, Step::HexDigit},
                                     std::pair{AfterHexLetter, Step::HexLetter}}) {
    Row(state, Digits, Do(digit), AfterHexDigit);
    Row(state, HexLetters, Do(digit), AfterHexLetter);
    EndTokenRow(state, Do(digit) + Do(Step::EmitHex), Digits | HexLetters);
  }
}

void FillStringRows() {
  // The states after which a string's text goes on: each one first stores
  // what it stands for, then reads the next character of the text.
  const ClassSet plain = LiteralChars & ~Classes({ClsDQuote, ClsBackslash});
  auto textGoesOn = [&](int32_t state, const ScanAction& store) {
    Row(state, plain, store, InString);
    Put(state, ClsDQuote, store, StringClose);
    Put(state, ClsBackslash, store, StringBackslash);
  };
  textGoesOn(StringOpen, None);
  textGoesOn(InString, Do(Step::AddCurCh));
  for (int32_t state : {StringOpen, InString}) CutShortRow(state, LiteralChars, UnfinishedString);
  for (int32_t e = 0; e < kEscapeCount; ++e) {
    Put(StringBackslash, kEscapes[e].cls, None, StringEscape + e);
    textGoesOn(StringEscape + e, Do(Step::AddCode, kEscapes[e].stringCode));
    CutShortRow(StringEscape + e, LiteralChars, UnfinishedString);
  }
  CutShortRow(StringBackslash, EscapeLetters, UnfinishedString);
  EndTokenRow(StringClose, Do(Step::EmitString));
}

void FillCharRows() {
  const ClassSet plain = LiteralChars & ~Classes({ClsApostrophe, ClsBackslash});
  Row(CharOpen, plain, None, CharBody);
  Put(CharOpen, ClsBackslash, None, CharBackslash);
  Put(CharBody, ClsApostrophe, Do(Step::SetChr), CharClose);
  CutShortRow(CharOpen, plain | Classes({ClsBackslash}), UnfinishedChar);  // '' is refused
  CutShortRow(CharBody, Classes({ClsApostrophe}), UnfinishedChar);
  for (int32_t e = 0; e < kEscapeCount; ++e) {
    Put(CharBackslash, kEscapes[e].cls, None, CharEscape + e);
    Put(CharEscape + e, ClsApostrophe, Do(Step::SetChrCode, kEscapes[e].charValue), CharClose);
    CutShortRow(CharEscape + e, Classes({ClsApostrophe}), UnfinishedChar);
  }
  CutShortRow(CharBackslash, EscapeLetters, UnfinishedChar);
  EndTokenRow(CharClose, Do(Step::EmitChr));
}

void FillCommentRows() {
  // "//" up to the line end, which counts as a line end
  Row(LineComment, CommentChars, None, LineComment);
  Put(LineComment, ClsLineEnd, None, AfterLineEnd);

  // "/*" up to the first "*/"; its line ends count; the end of input inside it is refused,
  // naming the line of its "/*"
  const int32_t star = ClassOfChar('*'), slash = ClassOfChar('/');
  const ClassSet other = CommentChars & ~Classes({star});
  auto insideComment = [&](int32_t state, const ScanAction& steps, ClassSet inside) {
    Row(state, inside, steps, BlockComment);
    Put(state, star, steps, BlockCommentStar);
    Put(state, ClsLineEnd, steps + Do(Step::RefuseAtEnd, UnfinishedComment), BlockCommentLineEnd);
  };
  insideComment(BlockComment, None, other);
  insideComment(BlockCommentLineEnd, Do(Step::CountLine), other);
  insideComment(BlockCommentStar, None, other & ~Classes({slash}));
  Put(BlockCommentStar, slash, None, Start);  // closed
}

}  // namespace

// The start row is written in two parts: stop, line end, blank and the first
// ten operator characters here, the rest with the other rows.
constexpr ClassSet kStartRowFirstPart = Classes({ClsStop, ClsLineEnd, ClsBlank}) | ClassRange(4, 13);

void FillStartRow() { EndTokenRow(Start, None, ~kStartRowFirstPart); }

void FillTransitions() {
  EndTokenRow(Start, None, kStartRowFirstPart);
  FillLineEndRow();
  FillOperatorRows();
  FillWordAndNumberRows();
  FillStringRows();
  FillCharRows();
  FillCommentRows();
}
