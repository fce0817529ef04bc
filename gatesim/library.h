// The predefined macro library, parsed before every netlist.
#pragma once

// The library text, eleven CHIP definitions.
const char* LibraryText();

// Parses the library and sets RenumSym.
void InitMacros();
