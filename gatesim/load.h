// Program frame: loading the input file, the log, the batch loop and the
// program's settings.
#pragma once

#include <cstdio>

// Capacities of the loaded text.
constexpr int kTextBufferSize = 100000;
constexpr int kPieceSize = 998;  // characters per read (a longer line is split)
constexpr int kPathSize = 256;

// The default description file, read when a memory dump is imported.
// Setting: the --default-description option, else this environment
// variable, else kDefaultDescriptionFile in the working directory.
constexpr const char* kDefaultDescriptionEnv = "GATESIM_DEFAULT_DESCRIPTION";
constexpr const char* kDefaultDescriptionFile = "gatesim-description.txt";
const char* DefaultDescriptionPath();
void SetDefaultDescriptionPath(const char* path);

// Length of the text handed to the build.
extern int DataLen;

// Reads path into one text, opens its log when one exists, and builds it.
// Returns silently when the path is empty or the file cannot be opened.
void LoadNetlist(const char* path);

// Runs batch() once, then once more for every byte read from in, until a NUL
// byte is read. After end of input the batches run on until stop() is true.
void RunBatches(void (*batch)(), FILE* in, bool (*stop)());
