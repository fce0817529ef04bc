#include "gatesim/simulate.h"

#include <charconv>
#include <climits>

#include "gatesim/compactnet.h"
#include "gatesim/debug.h"
#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

int XWord = -1;
int NxC = 0;
int TracedCount = 0;
int HeadingCount = 0;
int64_t Cycles = 0;
int64_t Ru2 = 0;

namespace {

uint32_t randomState = 1;

// The gate pass runs on the compact copy of the net (compactnet.h) unless it
// writes a line per entry. compactCurrent: the copy holds the present state.
bool compactActive = false;
bool compactCurrent = false;

// Value of the entry at q (q >= kFirstEntry) after this step's gate pass, and
// before it.
inline int EntryCurrent(int q) { return compactActive ? CompactCurrent(q) : NetList[q + EntCur]; }
inline int EntryOld(int q) { return compactActive ? CompactOld(q) : NetList[q + EntOld]; }

// Counters that run down step after step stop at the bottom instead of
// wrapping around.
void CountDown(int& counter) {
  if (counter > INT_MIN) counter--;
}

void OutDecimal64(int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf - 1, n);
  *res.ptr = 0;
  OutText(buf);
}

// Value of input q as a gate at position p reads it: the previous step's
// value of every entry (entries before p are already updated, so their old
// value is read), this step's value of the fixed nets.
inline int GateInput(int q, int p) {
  if (q < 2) return q;
  return NetList[q < p ? q + EntOld : q + EntCur];
}

// Value of input q as a memory reads it after the gate pass: an entry that
// changed in this step counts as unknown.
int MemoryInput(int q) {
  if (q < 2) return q;
  if (q < kFirstEntry) return NetList[q + 1];
  int old = EntryOld(q);
  return old == EntryCurrent(q) ? old : kValueX;
}

// The control input counts as 0 only when it was 0 in this step and the one before.
int ControlInput(int q) {
  if (q < kFirstEntry) return MemoryInput(q);
  return EntryOld(q) | EntryCurrent(q);
}

bool IsMemoryBase(int b) { return b >= kFirstMemBase && b < Memory[0] && Memory[b] > 0; }

int MemoryBitValue(const int* e) {
  int b = -e[EntMemBase];
  if (!IsMemoryBase(b)) return kValueX;
  const int* r = Memory + b;
  if (r[MrCountdown] >= 1 || r[MrAddress] < 0) return kValueX;
  int word = Memory[r[MrDataBase] + r[MrAddress]];
  if (word == XWord) return kValueX;
  return static_cast<int>((static_cast<uint32_t>(word) >> (e[EntBit] & 31)) & 1u);
}

int GateValue(const int* e, int p) {
  int n = e[EntLength] - 3;
  if (n <= 0) return 0;
  bool unknown = false;
  for (int i = 0; i < n; i++) {
    int v = GateInput(e[EntInputs + i], p);
    if (v == 0) return 1;
    if (v < 0) unknown = true;
  }
  return unknown ? kValueX : 0;
}

bool ShowGatePass() {
  return DebugLevel > 2 && (NetSize < 2000 || DebugLevel > 4 || (DebugLevel > 3 && NetSize < 30000));
}

void GatePass() {
  bool show = ShowGatePass();
  int p = kFirstEntry;
  while (p < NetSize && NetList[p] > 0 && p + NetList[p] <= NetSize) {
    int* e = NetList + p;
    e[EntOld] = e[EntCur];
    bool memoryBit = e[EntLength] == kMemBitLength && e[EntMemBase] < 0;
    e[EntCur] = memoryBit ? MemoryBitValue(e) : GateValue(e, p);
    if (show) {
      OutLine(" ~ ");
      OutDecimal(p);
      OutText("=");
      OutDecimal(e[EntCur]);
      FlushOut();
    }
    p += e[EntLength];
  }
}

void WriteHexMagnitude(int data) {
  uint32_t mag = data < 0 ? 0u - static_cast<uint32_t>(data) : static_cast<uint32_t>(data);
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf - 1, mag, 16);
  *res.ptr = 0;
  for (char* c = buf; *c; c++) {
    if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  }
  OutText(buf);
}

void MemoryWriteLine(int b, int address, int data) {
  OutLine("--- ");
  OutText(SymText(Memory[b - 1]));
  OutText("[");
  OutDecimal(address);
  OutText("] = ");
  OutDecimal(data);
  if (data > 31 || data < -31) {
    OutText(" = ");
    if (data < 0) OutText("-");
    OutText("0x");
    WriteHexMagnitude(data);
  }
  FlushOut();
}

void MemoryStep(int b) {
  int* r = Memory + b;
  const int* in = r + MrInputs;
  int abits = r[MrAbits], width = r[MrWidth], words = r[MrWords];
  bool unknown = false;
  int address = 0;
  for (int i = 0; i < abits; i++) {
    int v = MemoryInput(in[i]);
    if (v < 0) unknown = true;
    address = address * 2 + (v & 1);
  }
  if (unknown) address = RandomDraw() & (words - 1);
  int control = ControlInput(in[abits]);
  unknown = false;
  uint32_t bits = 0;
  for (int i = 0; i < width; i++) {
    int v = MemoryInput(in[abits + 1 + i]);
    if (v < 0) unknown = true;
    bits |= static_cast<uint32_t>(v & 1) << i;
  }
  int data = unknown ? -1 : static_cast<int>(bits);
  int before = r[MrAddress];
  int* block = Memory + r[MrDataBase];
  if (address == before) {
    int was = r[MrCountdown];
    CountDown(r[MrCountdown]);
    if (was < 1 && control == 0) {
      if (data == XWord) NewXWord();
      block[address] = data;
      r[MrCountdown] = r[MrReload];
      MemoryWriteLine(b, address, data);
    }
  } else {
    if (control == 0) {
      // A write while the address changes destroys both words.
      if (before >= 0) block[before] = XWord;
      block[address] = XWord;
      OutLine("--- ");
      OutText(SymText(Memory[b - 1]));
      OutText("[");
      if (before >= 0) {
        OutDecimal(before);
        OutText("/");
      }
      OutDecimal(address);
      OutText("] = ??");
      FlushOut();
    }
    r[MrCountdown] = r[MrReload];
    r[MrAddress] = address;
  }
  if (DebugLevel > 1) {
    OutLine(" %");
    OutDecimal(b);
    OutText(": ");
    OutDecimal(r[MrDataBase]);
    OutText("~");
    OutDecimal(before);
    OutText("/");
    OutText(SymText(Memory[b - 1]));
    OutText("[");
    OutDecimal(address);
    OutText("]=");
    OutDecimal(data);
    OutLine(" !");
    OutDecimal(control);
    OutText(" ^");
    OutDecimal(r[MrCountdown]);
    FlushOut();
  }
}

void MemoryPass() {
  for (int b = kFirstMemBase; IsMemoryBase(b); b += Memory[b] + 1) MemoryStep(b);
}

// One trace line: a hexadecimal digit per four bits, "X" for a digit with an
// unknown bit, a blank per column end, then the cycle count.
void TraceLine() {
  char text[1024];
  int len = 0;
  bool started = false;
  auto emit = [&]() {
    text[len] = 0;
    if (started) {
      OutText(text);
    } else {
      OutLine(text);
      started = true;
    }
    len = 0;
  };
  int acc = 32;
  for (int i = 0; i < TraceSize; i++) {
    int q = TraceList[i];
    if (q == -1) {
      text[len++] = ' ';
      acc = 32;
    } else {
      int v = NetValue(q);
      acc = acc * 2 + (v < 0 ? 17 : (v & 1));
      if (acc > 511) {
        text[len++] = acc < 528 ? "0123456789ABCDEF"[acc & 15] : 'X';
        acc = 32;
      }
    }
    if (len >= 1000) emit();
  }
  emit();
  OutText(" ");
  OutDecimal64(Cycles);
  FlushOut();
  if (TracedCount < 1) TracedCount = 7;
  if (++HeadingCount > 40) {
    HeadingCount = 0;
    OutLine("");
    OutLine(TraceHeading);
  }
  if (!CycleMode()) Cycles++;
}

void DebugStepLine() {
  OutLine("* ");
  OutDecimal64(Cycles);
  OutText(" Ru2=");
  OutDecimal64(Ru2);
  OutText(" NxC=");
  OutDecimal(NxC);
  OutText(" PoD=");
  OutDecimal(PonDelay);
  OutText(" TraPh=");
  OutDecimal(TraPh);
  FlushOut();
}

bool InDataBlocks(int v) {
  for (int i = MemTop; i < MemSize; i++) {
    if (Memory[i] == v) return true;
  }
  return false;
}

void Remark(int v) {
  for (int i = MemTop; i < MemSize; i++) {
    if (Memory[i] == XWord) Memory[i] = v;
  }
  XWord = v;
}

void Step() {
  if (DebugLevel > 0) DebugStepLine();
  if (NxC == 0) {
    NxC = ClockRate;
    int c = NetList[PosClkBar + 1];
    NetList[PosClkBar + 1] = 1 - c;
    NetList[PosClk + 1] = c;
    if (CycleMode() && c == 0) Cycles++;
  }
  if (PonDelay > 0 && --PonDelay == 0) NetList[PosReset + 1] = 1;
  CountDown(TracedCount);
  NetList[PosTraced + 1] = TracedCount < 4 ? 1 : 0;
  CountDown(NxC);
  CountDown(TraPh);
  if (compactActive) {
    CompactGatePass();
  } else {
    GatePass();
  }
  MemoryPass();
  if (TraPh > 0) return;
  if (Trate < 0) {
    if (NetValue(-Trate) != 1 || TracedCount >= 1) return;
  } else {
    int64_t next = static_cast<int64_t>(TraPh) + Trate;
    TraPh = next > INT_MAX ? INT_MAX : static_cast<int>(next);
  }
  TraceLine();
}

}  // namespace

int RandomDraw() {
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void ResetRandom() { randomState = 1; }

void ResetSimulator() {
  CompactDrop();
  compactActive = compactCurrent = false;
  XWord = -1;
  NxC = 0;
  TracedCount = 0;
  HeadingCount = 0;
  Cycles = 0;
  Ru2 = 0;
  ResetRandom();
}

int64_t BatchLength() { return CycleMode() ? static_cast<int64_t>(doClox) * ClockRate * 2 : doClox; }

bool CycleMode() { return Trate > ClockRate || Trate < 0; }

int NetValue(int q) {
  if (q < 2) return q;
  return q < kFirstEntry ? NetList[q + 1] : EntryCurrent(q);
}

void NewXWord() {
  for (int i = 0; i < 33; i++) {
    int v = RandomDraw();
    if (v != 0 && v != XWord && !InDataBlocks(v)) {
      Remark(v);
      return;
    }
  }
  OutLine("---- Looking for a new X");
  FlushOut();
  uint32_t v = static_cast<uint32_t>(RandomDraw()) * 4096u + 1u;
  for (;;) {
    int w = static_cast<int>(v);
    if (w == XWord) {
      v++;
      continue;
    }
    if ((v & 0xFFFu) == 0) {
      OutLine("     Still looking..");
      FlushOut();
    }
    if (v == 0 || InDataBlocks(w)) {
      v++;
      continue;
    }
    Remark(w);
    return;
  }
}

void Simulate() {
  DebugLevel = SimDebug;
  if (NetList == nullptr) {
    OutLine("");
    FlushOut();
    return;
  }
  Ru2 = BatchLength();
  // The compact copy runs the batch unless the gate pass is to be listed;
  // NetList gets the values back at the end of every batch.
  compactActive = !ShowGatePass() && (CompactReady() || CompactCompile());
  if (!compactActive) compactCurrent = false;
  if (compactActive && !compactCurrent) {
    CompactLoad();
    compactCurrent = true;
  }
  // A stop request ends the batch after the current step, as its end would.
  for (;;) {
    if (Ru2 < 1 || StopRequested()) {
      if (compactActive) CompactStore();
      compactActive = false;
      OutLine("");
      FlushOut();
      if (DebugLevel > 0) DumpNet();
      return;
    }
    Ru2--;
    Step();
  }
}
