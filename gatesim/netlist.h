// The netlist language: statements parsed into NetIndex records.
#pragma once

// Parses length characters of text (the library or the user's netlist).
// Ends the program with status 1 when a table overflowed.
void ParseNetlist(const char* text, int length);
