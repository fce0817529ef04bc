// The scanning engine: runs the automaton one character behind the lookahead.
#include "scanner/scanner.h"

#include <cstdint>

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

// A character that no token may hold where it stands ends the compile, as a rule's error
// does: its message, the character and its line, into the output, then "Nested error".
[[noreturn]] void RefuseLookahead() {
  char text[] = "Invalid character ' ' near line #";
  text[sizeof "Invalid character '" - 1] = LookCh;
  if (TraceLevel > 0) TraceNewline();
  PutCh(OutStream, '\r');
  OutStr(text);
  OutInt(LineNo);
  Fatal("Nested error");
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
    case Step::EndInput: AtEof = 1; break;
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
      if (ParseReading) RefuseLookahead();
      break;
  }
}

void RunAction(int32_t action) {
  if (action <= 0 || action >= ActionCount) return;  // names no sequence
  const ScanAction& a = ScanActions[action];
  for (int32_t i = 0; i < a.count; ++i) RunStep(a.steps[i]);
}

// Takes the next source character into LookCh; the end of input sets AtEof.
void ReadLookahead() {
  const uint8_t c = StreamPeek(SourceStream);
  if (c == kEndMark) {
    LookCh = 0;
    AtEof = 1;
    return;
  }
  PendingByte[SourceStream] = 0;
  LogChar(static_cast<int8_t>(c));
  LookCh = c == kCR ? 0 : static_cast<int8_t>(c);
}

const TransitionCell& CellFor(int32_t state, int8_t ch) {
  static const TransitionCell kUnwritten{0, 0};
  const int32_t column = ch >= 0 ? CharClass[ch] : ClsStop;
  const int64_t index = int64_t{state} * ClassCount + column;
  if (state < 0 || index >= CellCapacity) return kUnwritten;
  return TransitionTable[index];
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
