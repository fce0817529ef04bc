// Linux stand-ins for the services of a windowed desktop: the file prompt and the tick count.
#pragma once
#include <cstdint>
#include <string>

// Milliseconds of a monotonic clock, or the fixed value set with SetFixedTick.
uint32_t TickCountMs();
// Fixes the tick at ms (ms >= 0) or returns to the clock (ms < 0).
void SetFixedTick(int64_t ms);
// Reads the environment variable YRNC_TICK_MS: a decimal value fixes the tick.
void ApplyTickSetting();

// Asks for a file name on stderr and reads one line from stdin. Returns false on
// an empty line or at end of input (a cancel); line ends are not part of the name.
bool PromptForFileName(std::string& name);
