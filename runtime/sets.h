// Hash-consed sets of ints.
#pragma once
#include <cstdint>

extern int32_t SetCount;

void ResetSetTable();  // part of InitRuntime
