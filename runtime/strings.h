// The string pool: interned texts named by string numbers.
#pragma once
#include <cstdint>

extern int32_t EndStrs;
extern int32_t EndChars;

void ResetStringTables();  // part of InitRuntime
