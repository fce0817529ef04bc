// The simulated network: NetList, NetInvert, Memory, TraceList and the trace
// heading, filled from NetIndex by BuildNet and read by the simulator and the
// debug listings.
#pragma once

#include <cstdint>

// NetList: positions 0 and 1 hold the constants 0 and 1 (read as their own
// position); the fixed nets CLK/, CLK, RESET, TRACED and X are pairs
// [2, value] at 2, 4, 6, 8 and 10. Entries follow from kFirstEntry, each
// beginning with its length, and a 0 ends the list:
//   gate        [n + 3, old value, current value, input position 1 .. n]
//   memory bit  [5, old value, current value, -memory base, bit number]
// Values are 0, 1 or -1 (X).
enum FixedNet : int { PosZero = 0, PosOne = 1, PosClkBar = 2, PosClk = 4, PosReset = 6, PosTraced = 8, PosX = 10 };
constexpr int kFirstEntry = 12;
constexpr int kValueX = -1;

// Word offsets within a NetList entry.
enum EntryField : int { EntLength = 0, EntOld = 1, EntCur = 2, EntInputs = 3, EntMemBase = 3, EntBit = 4 };
constexpr int kMemBitLength = 5;

// Memory: [0] = end of the records; from 1 each memory's record is its name
// followed, from its base b, by these words and then its input positions
// (abits address inputs, most significant first; the control input; width
// data inputs, bit 0 first). After the last record a 0. The data blocks grow
// down from the top; MemTop is the lowest used word.
enum MemRecordField : int {
  MrLength = 0,     // abits + width + 9: the next record's name is at b + length
  MrAddress = 1,    // current address, -1 while none was taken
  MrCountdown = 2,  // access countdown
  MrReload = 3,     // reload of the countdown
  MrDataBase = 4,   // position of word 0 in Memory
  MrWords = 5,      // 2^abits
  MrWidth = 6,
  MrAbits = 7,
  MrInputs = 8,
};
constexpr int kFirstMemBase = 2;

extern int* NetList;        // NetSize + 1 ints
extern uint8_t* NetInvert;  // NetSize + 1 bytes: the name id at each entry's position
extern int* Memory;         // MemSize + 1 ints
extern int* TraceList;      // TraceSize + 1 ints: -1 separates columns, else a bit position

constexpr int kTraceHeadingSize = 1000;
extern char TraceHeading[kTraceHeadingSize];

// Fill marks.
extern int NetAt, MemAt, MemTop, TraceAt;

// Largest table the build allocates, in ints; a larger plan fails like a
// failed allocation.
extern int64_t MaxTableInts;

// Allocates the four tables by the planned sizes (all zero); false when they
// cannot be allocated. Earlier tables are released.
bool AllocateTables();
// Releases the tables (pointers become null).
void ReleaseTables();

// Walks NetIndex and fills the tables; the trace heading ends with " #"
// over the count when it fits.
void BuildNet();

// The net position that name denotes, following equates. kind names the user
// for messages: "gate", "hex", "rom", "ram" or "trace".
int ResolveNet(int name, const char* kind);

// Position just past the record at pos (the position of its ending -1), or
// -1 when it has none before NextNetx. DATA records are measured by their
// count, since a value may be -1.
int RecordEnd(int pos);

// Reload value of a memory's access countdown.
inline int CountdownReload(int abits) { return ((abits + 2) / 5) * ((abits + 2) / 5) + 4; }
