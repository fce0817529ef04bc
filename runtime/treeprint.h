// Printing of trees, sets and symbol lists into the trace.
#pragma once
#include <cstdint>

void ResetWatchSlots();  // part of InitRuntime
