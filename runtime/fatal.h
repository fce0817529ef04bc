// Fatal stop, run signature and exit file.
#pragma once
#include <cstdint>

// Thrown to end the compile and return to main (the abort point).
struct AbortRun {
  int value = -1;
};

extern int32_t RunHash;
extern int32_t LogCount;
extern int32_t CheckpointCount;

void LogChar(int c);
void Checkpoint();
void WriteExitFile(bool failed);
[[noreturn]] void Fatal(const char* message);
[[noreturn]] void MemErr();
