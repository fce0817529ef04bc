// Build driver: turns the loaded text into a network ready to simulate.
#pragma once

#include <cstdio>
#include <string>

#include "gatesim/netlist.h"

// Builds the network from text (length characters, its lines laid out as
// layout says); log is the log stream or nullptr. Ends the program with
// status 1 after a build with errors.
void BuildNetwork(FILE* log, const char* text, int length, LineLayout layout = LineLayout::File);

// Reports "Aborting, due to N errors" and ends the program with status 1.
[[noreturn]] void AbortBuild();

// True when text is a memory dump (it holds the first text-segment entry).
bool IsMemoryDump(const char* text, int length);

// Converts a memory dump into DATA statements ("ROM DATA" for the text
// segment, "RAM DATA" for the data segment), echoing them as lines; each word
// goes to its own address. Returns false, after reporting an error, when the
// dump lacks its segment headings or a line cannot be read as written.
bool ConvertMemoryDump(const char* text, int length, std::string& data);

// Lengthens the planned Memory size by what the ROMs need beyond their plan
// (the plan has no allowance for a ROM's width).
void PlanRomRecords();

// Writes the fixed nets into the freshly allocated tables and sets the fill
// marks to their start.
void WriteFixedNets();

// Back to the state before any build: tables released, simulator reset.
void ResetNetwork();
