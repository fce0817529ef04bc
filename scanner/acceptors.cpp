// The literal acceptors: how the rules take a token that carries a value.
#include <cstdint>

#include "runtime/trace.h"
#include "scanner/scanner.h"

namespace {

struct Acceptor {
  int32_t tokenClass;
  const int32_t& value;  // the value global of the class
  const char* label;     // of the trace line
};

int Accept(const Acceptor& a, int32_t* value) {
  if (CurTok != a.tokenClass) return 0;
  if (KeywordCode() != 0) return 0;  // a keyword is never an identifier
  *value = a.value;                  // before NextTok overwrites it
  if (TraceLevel > 0) {
    TracePrint(a.label);
    TraceIntSp(*value);
    TraceNewline();
  }
  TakeToken();
  return 1;
}

}  // namespace

int MatchSTR(int32_t* value) { return Accept({TokStr, StrLitStr, "=STR"}, value); }
int MatchCHR(int32_t* value) { return Accept({TokChr, ChrVal, "=CHR"}, value); }
int MatchNUM(int32_t* value) { return Accept({TokDec, NumVal, "=NUM"}, value); }
int MatchHEX(int32_t* value) { return Accept({TokHex, HexVal, "=HEX"}, value); }
int MatchID(int32_t* value) { return Accept({TokWord, IdStr, "=ID"}, value); }
