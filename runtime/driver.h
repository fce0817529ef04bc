// Run lifecycle of the compiler: start, finish, statistics and the code image.
#pragma once
#include <cstdint>

extern int RunFinished;
extern int32_t NodeCount;
extern int32_t* ImageMemory;
extern int32_t ImageSize;
extern int SourceStream;

int InitRuntime();
void FinishRuntime();
void PrintStats();
int AllocImage(int32_t n);
