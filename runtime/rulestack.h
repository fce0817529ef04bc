// The rule stack: saved error numbers and token counts of rule groups.
#pragma once
#include <cstdint>

#include "runtime/trace.h"

constexpr int32_t KivCapacity = 16384;
extern int32_t KivStack[KivCapacity];
extern int32_t KivDepth;      // entries held; the top is KivStack[KivDepth - 1]
extern int32_t KivHighWater;  // deepest KivDepth since the run started
extern int32_t TokensTaken;   // tokens matched since the innermost open group began

void ResetKivStack();  // part of InitRuntime: empty stack, high-water 0, no tokens taken
// The trace level from which every push and pop is traced.
constexpr int32_t KivTraceLevel = 8;

// The full forms of KivPush and KivPop, with the checks and the trace.
void KivPushChecked(int32_t v);
int32_t KivPopChecked();

// Pushes v; a full stack ends the compile (" KivStack overflow error") and stores nothing.
// Every group pushes and pops, so the common case is inline.
inline void KivPush(int32_t v) {
  if (KivDepth >= 0 && KivDepth < KivCapacity && TraceLevel < KivTraceLevel) {
    KivStack[KivDepth] = v;
    KivDepth += 1;
    if (KivDepth > KivHighWater) KivHighWater = KivDepth;
    return;
  }
  KivPushChecked(v);
}
// Removes and returns the top entry; an empty stack ends the compile (" KivStack underflow error").
inline int32_t KivPop() {
  if (KivDepth > 0 && KivDepth <= KivCapacity && TraceLevel < KivTraceLevel) {
    KivDepth -= 1;
    return KivStack[KivDepth];
  }
  return KivPopChecked();
}
