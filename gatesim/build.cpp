#include "gatesim/build.h"

#include "gatesim/library.h"
#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

// Interim driver: reserved names, library and netlist parse, error check.
void BuildNetwork(FILE* log, const char* text, int length) {
  LogFile = log;
  ClearOut();
  ResetSymbols();
  ResetNetIndex();
  InternReservedNames();
  CountProgress(1000, "");
  InitMacros();
  CountProgress(10000, "");
  ParseNetlist(text, length);
  CountProgress(-1, " source lines total");
  if (ErrorCount > 0) {
    int errors = ErrorCount;
    ReportError("Aborting, due to ");
    OutDecimal(errors);
    OutText(" errors");
    FlushOut();
    EndProgram(1);
  }
}
