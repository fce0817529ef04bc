# Applies the compact-pass changes to gatesim/simulate.cpp (argument: repo root).
import sys
root=sys.argv[1]
p=root+'/gatesim/simulate.cpp'; s=open(p).read()
def rep(a,b):
    global s
    assert s.count(a)==1, a
    s=s.replace(a,b)
rep('#include "gatesim/debug.h"','#include "gatesim/compactnet.h"\n#include "gatesim/debug.h"')
rep('''uint32_t randomState = 1;
''','''uint32_t randomState = 1;

// The gate pass runs on the compact copy of the net (compactnet.h) unless it
// writes a line per entry. compactCurrent: the copy holds the present state.
bool compactActive = false;
bool compactCurrent = false;

// Value of the entry at q (q >= kFirstEntry) after this step's gate pass, and
// before it.
inline int EntryCurrent(int q) { return compactActive ? CompactCurrent(q) : NetList[q + EntCur]; }
inline int EntryOld(int q) { return compactActive ? CompactOld(q) : NetList[q + EntOld]; }
''')
rep('''  if (q < kFirstEntry) return NetList[q + 1];
  int old = NetList[q + EntOld];
  return old == NetList[q + EntCur] ? old : kValueX;''','''  if (q < kFirstEntry) return NetList[q + 1];
  int old = EntryOld(q);
  return old == EntryCurrent(q) ? old : kValueX;''')
rep('''  return NetList[q + EntOld] | NetList[q + EntCur];''','''  return EntryOld(q) | EntryCurrent(q);''')
rep('''      int v = NetValue(q);
      acc = acc * 2''','''      int v = q < kFirstEntry ? NetValue(q) : EntryCurrent(q);
      acc = acc * 2''')
rep('''  GatePass();
  MemoryPass();''','''  if (compactActive) {
    CompactGatePass();
  } else {
    GatePass();
  }
  MemoryPass();''')
rep('''    if (NetValue(-Trate) != 1 || TracedCount >= 1) return;''','''    int q = -Trate;
    if ((q < kFirstEntry ? NetValue(q) : EntryCurrent(q)) != 1 || TracedCount >= 1) return;''')
rep('''void ResetSimulator() {
''','''void ResetSimulator() {
  CompactDrop();
  compactActive = compactCurrent = false;
''')
rep('''  for (;;) {
    if (Ru2 < 1) {
      OutLine("");''','''  // The compact copy runs the batch unless the gate pass is to be listed;
  // NetList gets the values back at the end of every batch.
  compactActive = !ShowGatePass() && (CompactReady() || CompactCompile());
  if (!compactActive) compactCurrent = false;
  if (compactActive && !compactCurrent) {
    CompactLoad();
    compactCurrent = true;
  }
  for (;;) {
    if (Ru2 < 1) {
      if (compactActive) CompactStore();
      compactActive = false;
      OutLine("");''')
open(p,'w').write(s)
