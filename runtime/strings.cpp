// The string pool: texts kept once per text and kind, in fixed tables.
#include "runtime/strings.h"

#include "runtime/fatal.h"
#include "runtime/trace.h"
#include "runtime/writers.h"

uint8_t StringPool[StringPoolCells];
int32_t StringDirectory[StringDirWords];
int32_t StringBuckets[StringBucketCount];
int32_t EndStrs = 0;
int32_t EndChars = 0;
int32_t StringHash = -1;
int32_t CurStr = 0;

namespace {

// Where the characters of the text under construction begin.
int32_t TextStart = 1;
// 1 while the text under construction was begun by an accepted initbl.
bool TextStarted = false;
// Characters refused for want of room in the pool are kept here, so that a text that is
// already interned can still be found; only a text longer than this is cut.
constexpr int32_t SpillCells = 1024;
uint8_t SpillText[SpillCells];
int32_t SpillLength = 0;
// 1 once a character of the text under construction could be kept nowhere.
bool TextCut = false;

int32_t NextHash(int32_t h, uint8_t b) {
  int32_t t = h / 1024 + 2 * h + b;  // h lies in -1..1023: no overflow
  t %= 1024;
  return t < 0 ? t + 1024 : t;
}


int32_t LengthOf(int32_t s) {
  return StringDirectory[s + 3] - StringDirectory[s] - 1;
}

// Character i of the text under construction: its cells in the pool, then the spilled ones.
uint8_t NewTextChar(int32_t start, int32_t inPool, int32_t i) {
  return i < inPool ? StringPool[start + i] : SpillText[i - inPool];
}

int32_t HashOfText(int32_t start, int32_t inPool, int32_t len) {
  int32_t h = 0;
  for (int32_t i = 0; i < len; i++) h = NextHash(h, NewTextChar(start, inPool, i));
  return h;
}

bool SameText(int32_t t, int32_t start, int32_t inPool, int32_t len) {
  int32_t tstart = StringDirectory[t];
  if (tstart < 0 || tstart + len > StringPoolCells) return false;
  for (int32_t i = len - 1; i >= 0; i--) {
    if (StringPool[tstart + i] != NewTextChar(start, inPool, i)) return false;
  }
  return true;
}

bool IsWordChar(int8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

void ResetStringTables() {
  StringPool[0] = 0;
  EndChars = 1;
  for (int32_t i = 0; i < FirstStringNumber; i++) StringDirectory[i] = 0;
  EndStrs = FirstStringNumber;
  StringDirectory[FirstStringNumber] = 1;
  StringHash = -1;
  CurStr = 0;
  // The chains would otherwise lead into the records of an earlier run in this process.
  for (int32_t& b : StringBuckets) b = 0;
  TextStart = 1;
  TextStarted = false;
  SpillLength = 0;
  TextCut = false;
}

bool IsStringNumber(int32_t s) {
  return s >= FirstStringNumber && s < EndStrs && s % 3 == 0 && s + 3 < StringDirWords;
}

int initbl() {
  SpillLength = 0;
  TextCut = false;
  if (EndChars < StringPoolLimit && EndStrs < StringNumberLimit && EndStrs >= FirstStringNumber) {
    StringDirectory[EndStrs + 1] = 0;
    StringDirectory[EndStrs + 2] = 0;
    EndChars = StringDirectory[EndStrs];
    StringHash = 0;
    TextStart = EndChars;
    TextStarted = true;
    return 1;
  }
  TextStart = EndChars;
  TextStarted = false;
  return 0;
}

int AddChar(int32_t c) {
  if (c == 13 || c == 10 || c == -1) return 0;
  if (EndChars < 0 || EndChars >= StringPoolLimit) {
    if (SpillLength < SpillCells) {
      SpillText[SpillLength++] = static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF);
    } else {
      TextCut = true;
    }
    return 0;
  }
  uint8_t b = static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF);
  StringPool[EndChars] = b;
  StringHash = NextHash(StringHash, b);
  EndChars += 1;
  return 1;
}

int EndString(int32_t /*fold*/, int32_t kind, int32_t* s) {
  int32_t start = TextStart;
  if (start < 0 || start > EndChars || EndChars > StringPoolLimit) {
    // Nothing sound is under construction.
    start = EndChars;
  }
  int32_t inPool = EndChars - start;
  int32_t len = inPool + SpillLength;
  // A text cut short could only be mistaken for another one.
  if (TextCut) Fatal("***String Oflo***");

  int32_t h = (TextStarted && SpillLength == 0 && StringHash >= 0 && StringHash < StringBucketCount)
                  ? StringHash
                  : HashOfText(start, inPool, len);
  int32_t found = 0;
  for (int32_t t = StringBuckets[h]; IsStringNumber(t); t = StringDirectory[t + 1]) {
    if (StringDirectory[t + 2] == kind && LengthOf(t) == len && SameText(t, start, inPool, len)) {
      found = t;
      break;
    }
  }
  if (found != 0) {
    EndChars = start;
  } else {
    // A new string needs its text whole in the pool where its record begins, a terminator
    // cell and a directory record.
    if (!TextStarted || SpillLength != 0 || start != StringDirectory[EndStrs] ||
        EndChars >= StringPoolCells || EndStrs + 3 >= StringDirWords) {
      Fatal("***String Oflo***");
    }
    found = EndStrs;
    StringPool[EndChars] = 0;
    StringDirectory[found + 2] = kind;
    StringDirectory[found + 1] = StringBuckets[h];
    StringBuckets[h] = found;
    EndStrs += 3;
    EndChars += 1;
    StringDirectory[EndStrs] = EndChars;
  }
  CurStr = found;
  *s = found;
  StringHash = -1;
  TextStart = EndChars;
  TextStarted = false;
  SpillLength = 0;
  if (TraceLevel > 0) {
    TraceCh('`');
    TraceInt(found);
  }
  return 1;
}

int length(int32_t s, int32_t* n) {
  *n = IsStringNumber(s) ? LengthOf(s) : 0;
  if (TraceLevel > 0) {
    TracePrint("*length:");
    TraceIntSp(s);
    TraceIntSp(*n);
    TraceCh(' ');
  }
  return 1;
}

int8_t StringChar(int32_t s, int32_t i) {
  if (!IsStringNumber(s) || i < 0 || i >= LengthOf(s)) return 0;
  return static_cast<int8_t>(StringPool[StringDirectory[s] + i]);
}

const char* StringText(int32_t s) {
  if (!IsStringNumber(s)) return "";
  return reinterpret_cast<const char*>(&StringPool[StringDirectory[s]]);
}

void WriteString(int32_t s, int32_t toTrace) {
  if (!IsStringNumber(s)) return;
  const char* text = StringText(s);
  int32_t len = LengthOf(s);
  if (toTrace == 0) {
    OutStr(text);
    return;
  }
  if (len == 0) return;
  bool plain = true;
  for (int32_t i = 0; i < len; i++) {
    if (!IsWordChar(static_cast<int8_t>(text[i]))) plain = false;
  }
  if (plain) {
    TracePrint(text);
  } else {
    TracePrint("`");
    TracePrint(text);
    TracePrint("`");
  }
}

int32_t InternText(const char* text, int32_t kind) {
  int32_t s = 0;
  initbl();
  for (const char* p = text; *p != 0; p++) AddChar(static_cast<int8_t>(*p));
  EndString(0, kind, &s);
  return s;
}
