// The string pool: interned texts named by string numbers.
//
// A text is built with initbl, AddChar once per character, then EndString, which gives the
// number of an equal text of the same kind when one exists. Numbers are 30, 33, 36, ...
// Character i of a valid string number s is StringPool[StringDirectory[s] + i].
#pragma once
#include <cstdint>

constexpr int32_t StringPoolCells = 32701;  // cells 1..32699 take characters, 32700 a terminator
constexpr int32_t StringPoolLimit = 32700;  // the first cell that AddChar never fills
constexpr int32_t StringDirWords = 12289;
constexpr int32_t StringNumberLimit = 12288;  // string numbers stay below this
constexpr int32_t FirstStringNumber = 30;
constexpr int32_t StringBucketCount = 1024;

// The kinds of interned texts used by the compiler.
constexpr int32_t WordKind = 1;
constexpr int32_t LiteralKind = 2;

extern uint8_t StringPool[StringPoolCells];
extern int32_t StringDirectory[StringDirWords];  // per number s: start cell, chain, kind
extern int32_t StringBuckets[StringBucketCount];
extern int32_t EndStrs;     // the next string number to hand out
extern int32_t EndChars;    // the first free pool cell
extern int32_t StringHash;  // running hash of the text under construction, -1 when none
extern int32_t CurStr;      // the number that the last EndString gave

void ResetStringTables();  // part of InitRuntime

// Starts a new text; 1, or 0 (refused) when the pool or the directory is full.
int initbl();
// Appends c (its low 8 bits); 0 for CR, LF, -1 and when the pool is full.
int AddChar(int32_t c);
// Finishes and interns the text per text and kind; *s and CurStr get its number. Always 1.
// A text that is neither found nor storable whole (full tables) ends the compile.
int EndString(int32_t fold, int32_t kind, int32_t* s);
// *n = length of the text of s, 0 when s is not a valid string number. Always 1.
int length(int32_t s, int32_t* n);
// Writes the text of s to the trace (toTrace != 0, in backquotes when it holds a character
// other than a letter, digit or "_") or to the output stream.
void WriteString(int32_t s, int32_t toTrace);

// 1 when s is a multiple of 3 from 30 up to below EndStrs.
bool IsStringNumber(int32_t s);
// Character i of s as a signed byte; 0 when s is not valid or i lies outside its text.
int8_t StringChar(int32_t s, int32_t i);
// The NUL-terminated text of s in place; "" when s is not a valid string number.
const char* StringText(int32_t s);
// Interns a whole NUL-terminated text: initbl, AddChar per character, EndString(0, kind).
int32_t InternText(const char* text, int32_t kind);
