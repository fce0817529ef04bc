// Run lifecycle of the compiler: start, finish, statistics and the code image.
#pragma once
#include <cstdint>

extern int RunFinished;
extern int32_t NodeCount;
extern int32_t* ImageMemory;
extern int32_t ImageSize;
extern int SourceStream;
// Set when the start rule returned success; FinishRuntime reports "Success"
// and writes "0" into the exit file only then. Cleared by InitRuntime and Fatal.
extern int CompileSucceeded;

int InitRuntime();
void FinishRuntime();
void PrintStats();
int AllocImage(int32_t n);
