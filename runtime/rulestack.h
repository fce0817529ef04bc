// The rule stack: saved error numbers and token counts of rule groups.
#pragma once
#include <cstdint>

constexpr int32_t KivCapacity = 16384;
extern int32_t KivStack[KivCapacity];
extern int32_t KivDepth;      // entries held; the top is KivStack[KivDepth - 1]
extern int32_t KivHighWater;  // deepest KivDepth since the run started
extern int32_t TokensTaken;   // tokens matched since the innermost open group began

void ResetKivStack();  // part of InitRuntime: empty stack, high-water 0, no tokens taken
// Pushes v; a full stack ends the compile (" KivStack overflow error") and stores nothing.
void KivPush(int32_t v);
// Removes and returns the top entry; an empty stack ends the compile (" KivStack underflow error").
int32_t KivPop();
