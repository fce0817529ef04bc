// The scanner: one current token at a time from the source stream.
#pragma once
#include <cstdint>

extern int32_t CurTok;
extern int32_t IdStr;
extern int32_t StrLitStr;
extern int32_t NumVal;
extern int32_t HexVal;
extern int32_t ChrVal;
extern int32_t LineNo;
extern int8_t LookCh;
extern int8_t CurCh;
extern int32_t ScanState;

int InitScanner();
void NextTok();
int MatchToken(int32_t code);
