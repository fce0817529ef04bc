// The simulator: batches of synchronous unit-delay steps over the tables that
// BuildNet filled, with the clock, RESET, TRACED, memories, trace lines and
// memory-write lines.
#pragma once

#include <cstdint>

// Marker of an unknown memory word; no known data word ever equals it.
extern int XWord;

// State kept from batch to batch.
extern int NxC;            // steps until the next clock toggle
extern int TracedCount;    // drives TRACED
extern int HeadingCount;   // trace lines since the heading was last written
extern int64_t Cycles;     // shown at the end of each trace line
extern int64_t Ru2;        // steps left in the current batch

// Runs one batch.
void Simulate();

// Chooses a new XWord and re-marks the unknown words with it.
void NewXWord();

// The pseudo-random source: 15-bit numbers (0..32767) from a fixed seed, so
// that runs repeat exactly.
int RandomDraw();
void ResetRandom();

// Puts the simulator into its start state (XWord all ones, counters 0, the
// random source at its seed).
void ResetSimulator();

// Steps in one batch: doClox, or doClox clock cycles in cycle mode.
int64_t BatchLength();

// True when the run counts clock cycles rather than steps.
bool CycleMode();

// Current value of the net at position q (0/1 constants, fixed nets, entries).
int NetValue(int q);
