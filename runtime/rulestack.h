// The rule stack: saved error numbers and token counts of rule groups.
#pragma once
#include <cstdint>

constexpr int32_t KivCapacity = 16384;
extern int32_t KivStack[KivCapacity];
extern int32_t KivDepth;
extern int32_t KivHighWater;
extern int32_t TokensTaken;

void ResetKivStack();  // part of InitRuntime: empty stack, high-water 0
void KivPush(int32_t v);
int32_t KivPop();
