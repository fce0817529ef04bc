// A compact copy of NetList for the gate pass: one value byte per entry, in
// the order the gate pass walks NetList, the input lists flattened into one
// array, and for each net the gates that read it. A step evaluates only the
// gates whose inputs changed in the step before (plus every memory bit and
// the readers of a fixed net that changed), which gives the same values as
// evaluating every gate under unit delay. NetList stays the record of the
// state between batches: CompactStore writes the values back.
#pragma once

#include <cstdint>

// Builds the compact copy of the current NetList, Memory and TraceList;
// false when some position they use is not a net (the simulator then walks
// NetList itself).
bool CompactCompile();
// True while a compact copy of the current tables exists.
bool CompactReady();
// Drops the compact copy (the tables are about to change).
void CompactDrop();

// Takes the values from NetList; the next pass evaluates every gate.
void CompactLoad();
// Writes the old and current values of every entry into NetList.
void CompactStore();

// One gate pass: every entry gets its new value from the previous step's
// values (and this step's fixed nets, read from NetList).
void CompactGatePass();

// After a pass: the current value and the value before the pass of the net
// at position q (0, 1 or -1), as NetList would hold them.
int CompactCurrent(int q);
int CompactOld(int q);
