// Program frame: loading the input file, the log, the batch loop and the
// program's settings.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <vector>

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

// What went wrong while reading the input text.
struct InputProblems {
  std::vector<int> longLines;  // file lines longer than kPieceSize characters
  int droppedFrom = 0;         // first file line dropped for want of room, 0 if none
};

// Reads in as pieces of at most kPieceSize characters joined with CR LF into
// text (capacity bytes, NUL-terminated); returns the text length. A line ends
// at LF, CR or CR LF, and a piece keeps its line end. Of a line longer than a
// piece only the first piece is kept; such lines (numbered by those line
// ends) and a text cut short for want of room (or a line that runs on past
// capacity bytes) are listed in problems.
int ReadInputText(FILE* in, char* text, int capacity, InputProblems& problems);

// The standard stream that the file described by info is ("standard output",
// the window, "standard input" or "standard error"), or nullptr when it is
// none of them. Such a file is neither written as the log nor read as the
// default description.
const char* StandardStreamOf(const struct stat& info);

// The log of an input path "x.txt" is "x.log", opened truncated when it
// already exists as a regular file that is neither the netlist, nor the
// default description, nor the window, nor standard input or error (never
// created); nullptr otherwise, with a warning when the log exists but is not
// written.
FILE* OpenLogFor(const char* path);

// Reads path into one text, opens its log when one exists, and builds it.
// A file that cannot be opened or read is an error that ends the program
// with status 1.
void LoadNetlist(const char* path);

// Runs batch() once, then once more for every byte read from in, until a NUL
// byte is read. After end of input the batches run on until stop() is true.
// An input left non-blocking is waited on as a blocking one would be.
void RunBatches(void (*batch)(), FILE* in, bool (*stop)());
