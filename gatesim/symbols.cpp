/*
 * Interns netlist words into a shared string table and a table of four-int symbol entries, chained
 * per hash bucket, so that each spelling, folding A-Z to lower case, gets one id. ResetSymbols
 * must run before InternReservedNames, which must run before any other name is interned, so that
 * the reserved names get their fixed ids. InternName also records the bus prefix and index of each
 * name, which lets a lone "+", "~" or "-" name the next, same or previous bus member.
 */
#include "gatesim/symbols.h"

#include <cstdio>
#include <cstring>

#include "gatesim/output.h"

char StringTable[kStringTableSize];
int StrAt = 0;
int SymbolTable[kSymbolTableSize];
int SymAt = 0;
int HashTable[kHashSize];
uint8_t FoldTable[256];
// The index after the last dot of the latest name, with its text through that dot; -1 unless the
// name ends in a dot and digits.
int LastNumber = -1;
char LastPrefix[kLastPrefixSize];

const ReservedName ReservedNames[kReservedCount] = {
    {"", IdEmpty, -1},      {"GATE", IdGate, -1}, {"HEX", IdHex, -1},       {"CHIP", IdChip, -1},
    {"ROM", IdRom, -1},     {"RAM", IdRam, -1},   {"DATA", IdData, -1},     {"=", IdEquals, -1},
    {"0", IdZero, 0},       {"1", IdOne, 1},      {"CLK/", IdClkBar, 2},    {"CLK", IdClk, 4},
    {"RESET", IdReset, 6},  {"TRACED", IdTraced, 8}, {"X", IdX, 10},       {"END", IdEnd, -1},
    {"+DB+", IdDebug, -1},
};

namespace {

// An id names a used entry only when it is a multiple of 4 and all four of its fields lie below
// SymAt.
bool ValidId(int id) { return id >= 0 && id % 4 == 0 && id + 3 < SymAt && id + 3 < kSymbolTableSize; }

// INT32_MIN has no positive counterpart, so it maps to -1, which ValidId rejects.
int Abs(int id) { return id < 0 ? (id == INT32_MIN ? -1 : -id) : id; }

}  // namespace

void ResetSymbols() {
  for (int i = 0; i < 256; i++) FoldTable[i] = static_cast<uint8_t>(i);
  for (int c = 'A'; c <= 'Z'; c++) FoldTable[c] = static_cast<uint8_t>(c - 'A' + 'a');
  std::memset(HashTable, 0, sizeof HashTable);
  StrAt = 0;
  SymAt = 0;
  LastNumber = -1;
  LastPrefix[0] = 0;
}

void InternReservedNames() {
  for (int i = 0; i < kReservedCount; i++) {
    int id = InternName(ReservedNames[i].name);
    // Ids follow interning order, so the i-th name gets 4*i only when both tables started empty.
    if (id != ReservedNames[i].id) {
      ReportError("Oops=");
      OutDecimal(i);
      FlushOut();
      continue;
    }
    if (ReservedNames[i].netPosition >= 0) SymSet(id, SymNetPos, ReservedNames[i].netPosition);
  }
}

int SymGet(int id, SymbolField field) {
  id = Abs(id);
  return ValidId(id) ? SymbolTable[id + field] : 0;
}

void SymSet(int id, SymbolField field, int value) {
  id = Abs(id);
  if (ValidId(id)) SymbolTable[id + field] = value;
}

const char* SymText(int id) {
  id = Abs(id);
  if (!ValidId(id)) return "";
  int at = SymbolTable[id + SymNameAt];
  return at >= 0 && at < StrAt ? StringTable + at : "";
}

int InternName(const char* name) {
  // "+", "~" and "-" alone continue the bus of the name interned before. The
  // name made may be as long as a written one, 99 characters; a longer one is
  // data lost: the prefix alone is interned, and the parse stops.
  char expanded[kWordBufferSize];
  static_assert(kLastPrefixSize <= kWordBufferSize, "the prefix is copied whole");
  // After "bus.7", "+" interns "bus.8", "-" interns "bus.6" and "~" interns "bus.7".
  if (name[0] != 0 && name[1] == 0 && LastNumber >= 0 && (name[0] == '+' || name[0] == '~' || name[0] == '-')) {
    int64_t number = static_cast<int64_t>(LastNumber) + (name[0] == '+' ? 1 : name[0] == '-' ? -1 : 0);
    std::strcpy(expanded, LastPrefix);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    AppendText(kWordBufferSize, expanded, digits);
    name = expanded;
  }
  size_t len = std::strlen(name);
  // One more byte is needed for the terminating zero written at scratch[len].
  if (static_cast<int64_t>(StrAt) + static_cast<int64_t>(len) > kStringTableSize - 1) {
    OverflowCount++;
    return 0;
  }

  uint32_t h = 0;
  int lastDot = -1;
  int64_t number = -1;
  // The name is copied to the free end of StringTable before the lookup and is kept only when
  // StrAt advances for a new symbol.
  char* scratch = StringTable + StrAt;
  for (size_t i = 0; i < len; i++) {
    char c = name[i];
    int8_t f = static_cast<int8_t>(FoldTable[static_cast<uint8_t>(c)]);
    // Shifts left by 3 and folds the top bits back in, adding the case-folded character.
    h = h * 8u + ((h >> 11) & 7u) + static_cast<uint32_t>(static_cast<int32_t>(f));
    scratch[i] = c;
    if (i < kLastPrefixSize - 1) LastPrefix[i] = c;
    // A dot starts a new index, and any non-digit cancels it, so only a final ".digits" run
    // survives.
    if (c == '.') {
      number = 0;
      lastDot = static_cast<int>(i);
    } else if (c >= '0' && c <= '9') {
      if (number >= 0) {
        number = number * 10 + (c - '0');
        if (number > INT32_MAX) number = -1;  // too large to be a bus index
      }
    } else {
      number = -1;
    }
  }
  LastNumber = static_cast<int>(number);
  // A prefix cut short at 99 characters cannot be continued, so the bus chain is broken.
  if (lastDot >= kLastPrefixSize - 1) {
    LastNumber = -1;
  } else {
    LastPrefix[lastDot + 1] = 0;
  }

  int bucket = static_cast<int>(h & (kHashSize - 1));
  int prev = 0;
  for (int id = HashTable[bucket]; id != 0 && ValidId(id); id = SymbolTable[id + SymLink]) {
    const char* stored = StringTable + SymbolTable[id + SymNameAt];
    // The empty name never matches: id 0 cannot be found through a chain, so
    // every empty name becomes a symbol of its own.
    if (len > 0 && std::strlen(stored) == len) {
      size_t k = 0;
      while (k < len && FoldTable[static_cast<uint8_t>(stored[k])] == FoldTable[static_cast<uint8_t>(name[k])]) k++;
      if (k == len) return id;
    }
    prev = id;
  }

  if (SymAt + 4 > kSymbolTableSize) {
    OverflowCount++;
    return 0;
  }
  int id = SymAt;
  SymbolTable[id + SymLink] = 0;
  SymbolTable[id + SymNameAt] = StrAt;
  SymbolTable[id + SymDefining] = 0;
  SymbolTable[id + SymNetPos] = 0;
  // A new entry is linked at the tail of its bucket's chain, or becomes the head of an empty
  // bucket.
  if (prev != 0) {
    SymbolTable[prev + SymLink] = id;
  } else if (HashTable[bucket] == 0) {
    HashTable[bucket] = id;
  }
  SymAt += 4;
  scratch[len] = 0;
  StrAt += static_cast<int>(len) + 1;
  return id;
}
