// The symbol table of net names: every word of a netlist is interned once
// (case-insensitively for A-Z) and named by its id, a multiple of 4.
#pragma once

#include <cstdint>

constexpr int kStringTableSize = 2000000;
constexpr int kSymbolTableSize = 500000;
constexpr int kHashSize = 16384;
constexpr int kLastPrefixSize = 100;

extern char StringTable[kStringTableSize];
extern int StrAt;
extern int SymbolTable[kSymbolTableSize];
extern int SymAt;
extern int HashTable[kHashSize];
extern uint8_t FoldTable[256];
extern int LastNumber;
extern char LastPrefix[kLastPrefixSize];

// The four ints of a symbol entry.
enum SymbolField { SymLink = 0, SymNameAt = 1, SymDefining = 2, SymNetPos = 3 };

// The reserved names and their ids, interned first and in this order.
enum ReservedId : int {
  IdEmpty = 0,
  IdGate = 4,
  IdHex = 8,
  IdChip = 12,
  IdRom = 16,
  IdRam = 20,
  IdData = 24,
  IdEquals = 28,
  IdZero = 32,
  IdOne = 36,
  IdClkBar = 40,
  IdClk = 44,
  IdReset = 48,
  IdTraced = 52,
  IdX = 56,
  IdEnd = 60,
  IdDebug = 64,
};
constexpr int kLastReservedId = 64;  // ids up to this are reserved
constexpr int kReservedCount = 17;

struct ReservedName {
  const char* name;
  int id;
  int netPosition;  // -1 when the name is no net
};
extern const ReservedName ReservedNames[kReservedCount];

// Fills FoldTable, clears the hash heads and both tables, LastNumber = -1.
void ResetSymbols();
// Interns the reserved names in order, checking each id ("Oops=N" error
// otherwise), and sets the net positions of the fixed nets.
void InternReservedNames();

// Id of the symbol with that name, created when new; 0 when a table is full
// (and OverflowCount grows).
int InternName(const char* name);

// Bounds-checked access to a field of symbol id (sign ignored: local names
// are stored negated). An id outside the used table reads and writes a
// scratch entry that always reads 0.
int SymGet(int id, SymbolField field);
void SymSet(int id, SymbolField field, int value);
// The stored spelling of a symbol ("" for an id outside the table).
const char* SymText(int id);
