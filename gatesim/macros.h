// CHIP definitions, their END and their instances, expanded while parsing.
#pragma once

#include "gatesim/netlist.h"

// name CHIP inputs output ...
void ChipStatement(const Statement& st);
// name END
void EndStatement(const Statement& st);
// instance chip input ...
void InstanceStatement(const Statement& st);
// Whether id names a defined CHIP.
bool IsChipName(int id);
