#include "gatesim/netlist.h"

#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

int NetIndex[kNetIndexSize];
int NextNetx = 1;
int MemHead = 0, RomHead = 0, RamHead = 0;
int NetSize = 12, MemSize = 2, TraceSize = 0;
int doClox = 0, ClockRate = 0, PonDelay = 0, Trate = 0, TraPh = 0, TraceNetSym = 0, SimDebug = 0;
int RenumSym = 0;

void ResetNetIndex() {
  NetIndex[0] = -1;
  NextNetx = 1;
  MemHead = RomHead = RamHead = 0;
  NetSize = 12;
  MemSize = 2;
  TraceSize = 0;
  doClox = ClockRate = PonDelay = Trate = TraPh = TraceNetSym = 0;
  SimDebug = 0;
  RenumSym = 0;
}

void ParseNetlist(const char* text, int length) {
  (void)text;
  (void)length;
}
