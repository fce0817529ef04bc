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
// 1 once a character of the text under construction was refused for want of room.
bool TextCut = false;

int32_t NextHash(int32_t h, uint8_t b) {
  int32_t t = h / 1024 + 2 * h + b;  // h lies in -1..1023: no overflow
  t %= 1024;
  return t < 0 ? t + 1024 : t;
}

int32_t HashOfCells(int32_t from, int32_t to) {
  int32_t h = 0;
  for (int32_t i = from; i < to; i++) h = NextHash(h, StringPool[i]);
  return h;
}

int32_t LengthOf(int32_t s) {
  return StringDirectory[s + 3] - StringDirectory[s] - 1;
}

bool SameText(int32_t t, int32_t start, int32_t len) {
  int32_t tstart = StringDirectory[t];
  if (tstart < 0 || tstart + len > StringPoolCells) return false;
  for (int32_t i = len - 1; i >= 0; i--) {
    if (StringPool[tstart + i] != StringPool[start + i]) return false;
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
  TextCut = false;
}

bool IsStringNumber(int32_t s) {
  return s >= FirstStringNumber && s < EndStrs && s % 3 == 0 && s + 3 < StringDirWords;
}

int initbl() {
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
    TextCut = true;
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
  int32_t len = EndChars - start;
  if (TextCut) Fatal("***String Oflo***");

  int32_t h = (TextStarted && StringHash >= 0 && StringHash < StringBucketCount)
                  ? StringHash
                  : HashOfCells(start, EndChars);
  for (int32_t t = StringBuckets[h]; IsStringNumber(t); t = StringDirectory[t + 1]) {
    if (StringDirectory[t + 2] == kind && LengthOf(t) == len && SameText(t, start, len)) {
      EndChars = start;
      StringHash = -1;
      TextStart = EndChars;
      TextStarted = false;
      CurStr = t;
      *s = t;
      if (TraceLevel > 0) {
        TraceCh('`');
        TraceInt(t);
      }
      return 1;
    }
  }

  // A new string needs the text to begin its record, a terminator cell and a record.
  if (!TextStarted || start != StringDirectory[EndStrs] || EndChars >= StringPoolCells ||
      EndStrs + 3 >= StringDirWords) {
    Fatal("***String Oflo***");
  }
  int32_t n = EndStrs;
  StringPool[EndChars] = 0;
  StringDirectory[n + 2] = kind;
  StringDirectory[n + 1] = StringBuckets[h];
  StringBuckets[h] = n;
  CurStr = n;
  *s = n;
  StringHash = -1;
  EndStrs += 3;
  EndChars += 1;
  StringDirectory[EndStrs] = EndChars;
  TextStart = EndChars;
  TextStarted = false;
  if (TraceLevel > 0) {
    TraceCh('`');
    TraceInt(n);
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
