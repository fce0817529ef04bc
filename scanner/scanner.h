// The scanner: one current token at a time from the source stream.
#pragma once
#include <cstdint>

// Token codes of the literal classes; operators have codes of their own
// (multiples of 3 from 657 up), and keywords arrive as words.
enum TokenClass : int32_t {
  TokEnd = -1,  // end of input
  TokWord = 2,  // IdStr
  TokHex = 3,   // HexVal
  TokDec = 4,   // NumVal
  TokChr = 5,   // ChrVal
  TokStr = 6,   // StrLitStr
};

// The current token.
extern int32_t CurTok;
extern int32_t IdStr;
extern int32_t StrLitStr;
extern int32_t NumVal;
extern int32_t HexVal;
extern int32_t ChrVal;
extern int32_t LineNo;

// The engine's own state.
extern int8_t LookCh;     // the lookahead; 0 for a line end and for the end of input
extern int8_t CurCh;      // the character the current cycle works on
extern int32_t ScanState;
extern int32_t AtEof;
extern int32_t DecAcc;
extern int32_t HexAcc;
extern int32_t ChrAcc;
constexpr int32_t TokTextCapacity = 128;
extern char TokText[TokTextCapacity];  // the text the last call gathered (for the trace)
extern int32_t TokTextLen;
// 1 while the source is read for the parse (from RestartScanner on), 0 in the start-up
// reading, whose one token is never used: only the parse refuses source text.
extern int32_t ParseReading;

// Keywords: the word table maps the string number of a keyword to its code.
constexpr int32_t WordTableSize = 71;
extern int32_t WordTable[WordTableSize];

int InitScanner();
void NextTok();
// Starts a new reading of the source from its first byte, on line 1.
void RestartScanner();

void DefineWord(int32_t code, int32_t kind, const char* text);
int32_t KeywordCode();
// The terminal test: takes the current token when it is the operator or
// keyword with this code.
int MatchToken(int32_t code);
// Moves on by one token and counts it as taken (a match's last step).
void TakeToken();

// The literal acceptors: take the current token when it is of their class,
// hand out its value and trace it.
int MatchSTR(int32_t* value);
int MatchCHR(int32_t* value);
int MatchNUM(int32_t* value);
int MatchHEX(int32_t* value);
int MatchID(int32_t* value);
