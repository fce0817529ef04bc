// Printing of trees, sets and symbol lists into the trace.
#pragma once
#include <cstdint>

struct Node;

constexpr int32_t WatchSlotCount = 10;

extern int32_t ScopesOpened;  // set by the first open: cells then print their level

void ResetWatchSlots();  // part of InitRuntime

// Writes t to the trace: depth levels deep; indent below 60 starts a new line with that many
// dot groups, 60 and above continues the current line.
void PrintTree(Node* t, int32_t depth, int32_t indent);
// Writes every cell of a symbol list, newest first, then "<>" on a line of its own. Always 1.
int DumpTable(Node* list);
// Puts t into watch slot 0..9 (1), or changes nothing for another slot (0).
int WatchTree(Node* t, int32_t slot);
// Writes the two-letter name of a functor code; nothing for a code that names no functor.
void PrintFunctor(int32_t code);
