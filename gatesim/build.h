// Build driver: turns the loaded text into a network ready to simulate.
#pragma once

#include <cstdio>

// Builds the network from text (length characters); log is the log stream
// or nullptr. Ends the program with status 1 after a build with errors.
void BuildNetwork(FILE* log, const char* text, int length);
