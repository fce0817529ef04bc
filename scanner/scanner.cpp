// The scanning engine: runs the automaton one character behind the lookahead.
#include "scanner/scanner.h"

#include <cstdint>
#include <cstdio>

#include "runtime/driver.h"
#include "runtime/fatal.h"  // LogChar, Checkpoint
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/wrapint.h"
#include "runtime/writers.h"
#include "scanner/scan_table.h"

int32_t CurTok = 0;
int32_t IdStr = 0;
int32_t StrLitStr = 0;
int32_t NumVal = 0;
int32_t HexVal = 0;
int32_t ChrVal = 0;
int32_t LineNo = 0;

int8_t LookCh = 0;
int8_t CurCh = 0;
int32_t ScanState = 0;
int32_t AtEof = 0;
int32_t DecAcc = 0;
int32_t HexAcc = 0;
int32_t ChrAcc = 0;
char TokText[TokTextCapacity];
int32_t TokTextLen = 0;
int32_t ParseReading = 0;

namespace {

constexpr int kCR = 13;
constexpr uint8_t kEndMark = 0xFF;

// acc * base + digit, wrapping at 32 bits.
int32_t Accumulate(int32_t acc, int32_t base, int32_t digit) { return WrapAdd(WrapMul(acc, base), digit); }

// The source byte that a RefuseChar step names: the lookahead's, or a NUL or 0xFF byte
// that the reader passed over before it.
int32_t StrayByte = 0;

// The line on which the token in progress began, noted where a token may span lines.
int32_t TokenLine = 0;

// Source text that the scanner cannot take ends the compile, as a rule's error does: the
// message (ending in " near line #") and the line into the output, then "Nested error".
[[noreturn]] void RefuseText(const char* message, int32_t line) {
  DueOutHeader();
  if (TraceLevel > 0) TraceNewline();
  PutCh(OutStream, '\r');
  OutStr(message);
  OutInt(line);
  Fatal("Nested error");
}

// A byte that no token may hold where it stands: "Invalid character '_'" for a printable
// one or the blank, "Invalid character 1" (its code) for any other.
[[noreturn]] void RefuseByte(int32_t byte) {
  char text[sizeof "Invalid character 255 near line #"];
  if (byte >= ' ' && byte < 127) {
    std::snprintf(text, sizeof text, "Invalid character '%c' near line #", static_cast<char>(byte));
  } else {
    std::snprintf(text, sizeof text, "Invalid character %d near line #", static_cast<int>(byte & 0xFF));
  }
  RefuseText(text, LineNo);
}

// A token that a line end or the end of input leaves unfinished.
[[noreturn]] void RefuseUnfinished(int32_t kind, int32_t line) {
  static const char* const kMessages[] = {
      "Unfinished character literal near line #",  // UnfinishedChar
      "Unfinished string literal near line #",     // UnfinishedString
      "Unfinished hexadecimal number near line #", // UnfinishedHex
      "Unfinished comment near line #",            // UnfinishedComment
  };
  constexpr int32_t kCount = sizeof kMessages / sizeof kMessages[0];
  RefuseText(kind >= 0 && kind < kCount ? kMessages[kind] : "Unfinished token near line #", line);
}

void RunStep(const ScanStep& s) {
  int32_t str = 0;
  switch (s.step) {
    case Step::StartText: initbl(); break;
    case Step::AddCurCh: AddChar(CurCh); break;
    case Step::AddCode: AddChar(s.arg); break;
    case Step::ClearDec: DecAcc = 0; break;
    case Step::ClearHex: HexAcc = 0; break;
    case Step::DecDigit: DecAcc = Accumulate(DecAcc, 10, CurCh - '0'); break;
    case Step::HexDigit: HexAcc = Accumulate(HexAcc, 16, CurCh % 16); break;
    case Step::HexLetter: HexAcc = Accumulate(HexAcc, 16, CurCh % 16 + 9); break;
    case Step::SetChr: ChrAcc = CurCh; break;
    case Step::SetChrCode: ChrAcc = s.arg; break;
    case Step::CountLine: WrapInc(LineNo); break;
    case Step::EmitWord:
      EndString(0, WordKind, &str);
      IdStr = str;
      CurTok = TokWord;
      break;
    case Step::EmitString:
      EndString(0, LiteralKind, &str);
      StrLitStr = str;
      CurTok = TokStr;
      break;
    case Step::EmitDec: NumVal = DecAcc; CurTok = TokDec; break;
    case Step::EmitHex: HexVal = HexAcc; CurTok = TokHex; break;
    case Step::EmitChr: ChrVal = ChrAcc; CurTok = TokChr; break;
    case Step::EmitOp: CurTok = s.arg; break;
    case Step::RefuseChar:
      if (ParseReading) RefuseByte(StrayByte);
      break;
    case Step::NoteLine: TokenLine = LineNo; break;
    case Step::RefuseCut:
      if (ParseReading) RefuseUnfinished(s.arg, LineNo);
      break;
    case Step::RefuseAtEnd:
      if (ParseReading && AtEof) RefuseUnfinished(s.arg, TokenLine);
      break;
  }
}

void RunAction(int32_t action) {
  if (action <= 0 || action >= ActionCount) return;  // names no sequence
  const ScanAction& a = ScanActions[action];
  for (int32_t i = 0; i < a.count; ++i) RunStep(a.steps[i]);
}

const TransitionCell& CellAt(int32_t state, int32_t column) {
  static const TransitionCell kUnwritten{0, 0};
  const int64_t index = int64_t{state} * ClassCount + column;
  if (state < 0 || index >= CellCapacity) return kUnwritten;
  return TransitionTable[index];
}

const TransitionCell& CellFor(int32_t state, int8_t ch) {
  return CellAt(state, ch >= 0 ? CharClass[ch] : ClsStop);
}

bool Refuses(int32_t action) {
  if (action <= 0 || action >= ActionCount) return false;
  const ScanAction& a = ScanActions[action];
  for (int32_t i = 0; i < a.count; ++i) {
    if (a.steps[i].step == Step::RefuseChar) return true;
  }
  return false;
}

// What the reader passed over before the byte it now hands on. A NUL or 0xFF byte stands
// where a control character would: refused (on the line the cell counts) where the current
// state refuses one, passed over in a comment. Text beyond the read budget is refused
// wherever the reading stops.
void RefuseSkippedText() {
  const int32_t skipped = SkippedByte[SourceStream];
  if (skipped >= 0) {
    const TransitionCell& cell = CellAt(ScanState, ClsStop);
    if (Refuses(cell.action)) {
      StrayByte = skipped;
      RunAction(cell.action);
    }
  }
  static_assert(ReadBudget == 999999, "the message names the budget");
  if (BudgetCut[SourceStream]) RefuseText("Source longer than 999999 bytes near line #", LineNo);
}

// Takes the next source character into LookCh; the end of input sets AtEof.
void ReadLookahead() {
  const uint8_t c = StreamPeek(SourceStream);
  if (ParseReading) RefuseSkippedText();
  if (c == kEndMark) {
    LookCh = 0;
    AtEof = 1;
    return;
  }
  PendingByte[SourceStream] = 0;
  LogChar(static_cast<int8_t>(c));
  LookCh = c == kCR ? 0 : static_cast<int8_t>(c);
  StrayByte = c;
}

}  // namespace

void NextTok() {
  Checkpoint();
  if (TraceLevel > 0 && TokTextLen > 0) {
    TokText[TokTextLen] = 0;
    PutCh(TraceStream, '"');
    TracePrint(TokText);
    PutCh(TraceStream, '"');
  }
  TokTextLen = 0;
  CurTok = 0;
  for (;;) {
    CurCh = LookCh;
    if (CurCh >= 1 && TokTextLen < TokTextCapacity - 1) TokText[TokTextLen++] = CurCh;
    if (AtEof) {
      CurTok = TokEnd;
      return;
    }
    ReadLookahead();
    const TransitionCell& cell = CellFor(ScanState, LookCh);
    ScanState = cell.next;
    RunAction(cell.action);
    if (CurTok != 0) return;
  }
}

void RestartScanner() {
  LineNo = 1;
  ParseReading = 1;
  CloseStream(SourceStream);
  OpenStream(SourceStream, "");
  AtEof = 0;
  LookCh = 0;
  CurCh = 0;
  ScanState = 0;
  NextTok();
}
