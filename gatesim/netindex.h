// The parsed circuit: NetIndex records, the memory chain, the planned table
// sizes and the run parameters that the netlist sets. Written by the netlist
// parser and the macro expansion, read by the net builder and the listings.
#pragma once

#include <cstdint>

constexpr int kNetIndexSize = 500000;
extern int NetIndex[kNetIndexSize];  // [0] = -1, records from 1, each ended by -1
extern int NextNetx;                 // next free position

// Record kinds (the first word of a record).
enum RecordKind : int { EQU = 0, GATE = 1, HEX = 2, CHIP = 3, ROM = 4, RAM = 5, DATA = 6, MBIT = 7 };
constexpr int kRecordKinds = 8;

// Word offsets within a record, from its position (the kind word).
enum RecordOffset : int {
  RecKind = 0,
  RecName = 1,
  // EQU [name, target]
  EquTarget = 2,
  // GATE and HEX [name, n, input 1 .. n]
  RecCount = 2,
  RecInputs = 3,
  // CHIP [name, inputs, body start, body end, m, output 1 .. m]
  ChipInputs = 2,
  ChipBodyStart = 3,
  ChipBodyEnd = 4,
  ChipOutputCount = 5,
  ChipOutputs = 6,
  // ROM and RAM [name, next memory, base, width, k, address 1 .. k, (RAM: control, data 1 .. width)]
  MemNext = 2,
  MemBase = 3,
  MemWidth = 4,
  MemAbits = 5,
  MemInputs = 6,
  // DATA [memory name, start address, count, value 1 .. count]
  DataStart = 2,
  DataCount = 3,
  DataValues = 4,
  // MBIT [bit name, memory record position, net position]
  MbitMemory = 2,
  MbitNetPos = 3,
};

// Memory chain: first ROM/RAM record, and the first ROM/RAM names not yet
// used by "ROM DATA" / "RAM DATA".
extern int MemHead, RomHead, RamHead;

// Planned sizes of the simulated tables (start 12, 2, 0 for a run).
extern int NetSize, MemSize, TraceSize;

// Run parameters set by the netlist (0 at the start of a run). DebugLevel
// lives with the output helpers (output.h).
extern int doClox, ClockRate, PonDelay, Trate, TraPh, TraceNetSym, SimDebug;

// Id of the chip "Renum" once the library has been parsed (0 before).
extern int RenumSym;

// Bounds-checked read of NetIndex: -1 outside the table.
inline int NetWord(int pos) { return pos >= 0 && pos < kNetIndexSize ? NetIndex[pos] : -1; }

// Number of words of the record at pos, its -1 included; 0 when pos holds
// no known kind or the record would pass the used part of NetIndex.
int RecordLength(int pos);

// Starts a run: NetIndex[0] = -1, NextNetx = 1, no memories, planned sizes
// 12/2/0, run parameters, SimDebug and RenumSym 0.
void ResetNetIndex();
