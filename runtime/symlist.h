// Symbol lists: persistent chains of EnvCell bindings, newest first, with scope levels.
//
// A list is its newest cell (null for the empty list). Adding a binding makes a new cell in
// front and never changes the older list, so leaving a scope means going on with the list
// held before it was opened.
#pragma once
#include <cstdint>

struct Node;

// Binds key to value in front of list at the list's level; key 0 opens a level one higher.
// A key already bound at the list's level is refused: 0 and *out = null.
int into(int32_t key, Node* list, Node* value, Node** out);
// into(0, list, null, out): a new scope level. Always 1.
int open(Node* list, Node** out);
// The value and level of the newest cell binding key, at any level; null and 0 when none.
int From(int32_t key, Node* list, Node** value, int32_t* level);
// Drops the results that From keeps to shorten later walks (part of InitRuntime; also
// whenever the nodes are freed).
void ForgetKeptLookups();
// Value, level and key of the cell i positions from the newest; *key untouched when none.
int ixFrom(int32_t i, Node* list, Node** value, int32_t* level, int32_t* key);
