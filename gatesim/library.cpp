#include "gatesim/library.h"

#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

const char* LibraryText() { return ""; }

void InitMacros() {
  ParseNetlist(LibraryText(), 0);
  RenumSym = InternName("Renum");
}
