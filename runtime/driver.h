// Run lifecycle of the compiler: start, finish, statistics and the code image.
#pragma once
#include <cstdint>

extern int RunFinished;
extern int32_t NodeCount;
extern int32_t* ImageMemory;
extern int32_t ImageSize;
extern int SourceStream;
// Set when the start rule returned success and the output file was written whole;
// FinishRuntime reports "Success" and writes "0" into the exit file only then, and only when
// the trace and the exit file are written whole too. Cleared by InitRuntime and Fatal.
extern int CompileSucceeded;

// Every table of the run-time library as in a new process: files closed, tables empty,
// the trace off, no run begun. The first step of InitRuntime.
void ResetRuntime();
// ResetRuntime, then the source, output and trace files opened: the run begins.
int InitRuntime();
void FinishRuntime();
void PrintStats();
int AllocImage(int32_t n);
