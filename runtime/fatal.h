// Fatal stop, run signature and exit file.
#pragma once
#include <cstdint>

// Process exit statuses of a run.
constexpr int ExitSuccess = 0;   // the compile succeeded
constexpr int ExitFailed = 1;    // the compile failed, or a fatal error stopped it
constexpr int ExitCantOpen = 2;  // a file could not be opened, or the arguments are wrong
constexpr int ExitWriteFailed = 3;  // a file, or the console, could not be written whole

// Thrown to end the compile and return to main (the abort point).
struct AbortRun {
  int value = -1;
  int status = ExitFailed;  // the exit status this abort stands for
};

constexpr int LogRingSize = 1024;
constexpr int CheckpointRingSize = 64;
// The exit file's value after a fatal error that has no signature to give
// (fewer than 64 checkpoints, or a signature of 0): never "0", which means success.
constexpr int32_t NoSignature = -1;

extern int32_t RunHash;
extern int32_t LogCount;
extern int32_t CheckpointCount;
extern int8_t LogRing[LogRingSize];
extern int32_t CheckpointRing[CheckpointRingSize];

// Empties the log, its rings and the run signature (part of InitRuntime).
void ResetRunLog();
void LogChar(int c);
void Checkpoint();
void WriteExitFile(bool failed);
[[noreturn]] void Fatal(const char* message);
[[noreturn]] void MemErr();
