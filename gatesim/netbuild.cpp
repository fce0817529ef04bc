/*
 * Turns the parsed NetIndex records into the simulator's run-time tables: gate and memory-bit
 * entries in NetList, memory records and data blocks in Memory, and trace columns in TraceList and
 * TraceHeading. AllocateTables must size the tables from NetSize, MemSize and TraceSize before
 * BuildNet walks the records in order. ResolveNet follows equate chains from a name to a net
 * position for every input. The walk state is shared between builders: a memory sets where its
 * MBIT records go, and DATA only finds a memory built earlier in the walk.
 */
#include "gatesim/netbuild.h"

#include <cstring>
#include <new>
#include <vector>

#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"
#include "gatesim/symbols.h"

// Net entries, each laid out as length, old value, current value, then input positions (EntLength,
// EntOld, EntCur, EntInputs).
int* NetList = nullptr;
// One byte per NetList position; at an entry's start it holds the low bytes of that entry's name
// id.
uint8_t* NetInvert = nullptr;
// Memory records grow up from MemAt, each just after its name word; data blocks grow down from
// MemTop.
int* Memory = nullptr;
int* TraceList = nullptr;
char TraceHeading[kTraceHeadingSize];
int NetAt = 0, MemAt = 0, MemTop = 0, TraceAt = 0;
// Upper bound on any table's size: 2^26 = 67108864 ints.
int64_t MaxTableInts = int64_t{1} << 26;

namespace {

// Backing stores; the global pointers stay valid only until the next AllocateTables or
// ReleaseTables.
std::vector<int> netStore, memStore, traceStore;
std::vector<uint8_t> invertStore;

// Holds size + 1 zeroed ints, so indices 0 to size are valid; a NetSize of 100 gives 101 ints.
// Negative sizes and sizes at or above MaxTableInts are refused.
bool Allocate(std::vector<int>& store, int size) {
  if (size < 0 || size >= MaxTableInts) return false;
  store.assign(static_cast<size_t>(size) + 1, 0);
  return true;
}

// The constants and the clock, reset, trace and unknown nets; "=" is a
// keyword, not a net.
bool IsFixedNetName(int id) { return id >= IdZero && id <= IdX; }

// Writes outside NetIndex are dropped without a report.
void SetNetWord(int pos, int value) {
  if (pos >= 0 && pos < kNetIndexSize) NetIndex[pos] = value;
}

void DebugLineStart(int pos, const char* label) {
  OutLine(IntText(pos));
  OutText(label);
}

// Writes the bytes of a name id into NetInvert from pos on.
void InvertBytes(int pos, int id, int count) {
  // The first four bytes are the id's bytes, low byte first; any further byte is 255 for a
  // negative id and 0 otherwise. For id 300 and count 3 this writes 44, 1, 0. Writing stops at the
  // first position outside 0..NetSize.
  uint32_t u = static_cast<uint32_t>(id);
  for (int i = 0; i < count; i++) {
    int p = pos + i;
    if (p < 0 || p > NetSize) return;
    uint8_t byte = i < 4 ? static_cast<uint8_t>(u >> (8 * i)) : (id < 0 ? 255 : 0);
    NetInvert[p] = byte;
  }
}

// The walk's state.
int gates;            // gates built
// Used to lengthen the previous gate entry when a gate is moved forward to its planned position.
int prevGate;         // position of the last gate entry written, 0 if none
// Set by BuildMemory to its first bit entry; each MBIT record then takes the next entry, in record
// order.
int nextMemBit;       // position of the next memory bit entry for MBIT records
bool headingCut;      // a title was left out of TraceHeading

// Room for an entry of length len at NetAt, else "Net O'flo".
bool NetFits(int len) {
  // The entry must start at kFirstEntry or later and end at or before NetSize; the 64-bit sum
  // keeps a huge len from wrapping.
  if (NetAt >= kFirstEntry && static_cast<int64_t>(NetAt) + len <= NetSize) return true;
  ReportError("Net O'flo");
  FlushOut();
  return false;
}

// TraceList has TraceSize + 1 slots, but only indices below TraceSize are filled; a value past
// that is dropped and reported.
void AppendTrace(int value) {
  if (TraceAt >= 0 && TraceAt < TraceSize) {
    TraceList[TraceAt++] = value;
  } else {
    ReportError("Trace O'flo");
    FlushOut();
  }
}

void BuildGate(int pos) {
  int name = NetWord(pos + RecName);
  if (name <= 0) return;  // inside a CHIP definition
  gates++;
  int n = NetWord(pos + RecCount);
  if (n < 0) n = 0;
  if (DebugLevel > 1) {
    DebugLineStart(pos, " GATE ");
    OutDecimal(NetAt);
    OutText("= ");
    OutText(SymText(name));
    FlushOut();
  }
  // The position planned for this name while parsing. When it differs from NetAt, the mismatch is
  // printed, with the "? " prefix only while ErrorCount is below 50. A plan ahead of NetAt
  // lengthens the previous entry, so walking entries by length still reaches this gate: NetAt 40
  // and plan 44 add 4 to that length. A plan behind NetAt just moves NetAt back.
  int planned = SymGet(name, SymNetPos);
  if (planned != NetAt) {
    if (ErrorCount < 50) ReportError("? ");
    OutText("Gate Off: ");
    OutDecimal(planned);
    OutText("/");
    OutDecimal(NetAt);
    FlushOut();
    if (planned < kFirstEntry || planned > NetSize) return;
    if (prevGate > 0 && planned > NetAt) NetList[prevGate] += planned - NetAt;
    NetAt = planned;
  }
  // n inputs plus three words for length and old and current values; a two-input gate takes 5
  // words.
  if (!NetFits(n + 3)) return;
  int at = NetAt;
  InvertBytes(at, name, 3);
  NetList[at + EntLength] = n + 3;
  NetList[at + EntOld] = kValueX;
  NetList[at + EntCur] = kValueX;
  // Each input is stored as the net position its name resolves to, or PosX when it cannot be
  // resolved.
  for (int i = 0; i < n; i++) NetList[at + EntInputs + i] = ResolveNet(NetWord(pos + RecInputs + i), "gate");
  prevGate = at;
  NetAt = at + n + 3;
}

// Appends a column's text to TraceHeading while every title before it went
// in. The first title that does not fit ends the heading, so that no title
// stands over another column: it is named in a warning, and neither it nor
// any later title goes in. column is null for a column too wide for any
// heading.
void AddHeadingTitle(const char* column, const char* title) {
  if (headingCut || column == nullptr) {
    OverflowCount++;  // left out, as a failed append counts it
  } else if (AppendText(kTraceHeadingSize, TraceHeading, column)) {
    return;
  }
  // Only the first left-out title is warned about; later ones are only counted.
  if (headingCut) return;
  headingCut = true;
  ReportError(" Heading too long, cut before: ");
  OutText(title);
  FlushOut();
}

void BuildHex(int pos) {
  int n = NetWord(pos + RecCount);
  if (n < 0) n = 0;
  // One hex digit for each four bits, rounded up: 5 bits give 2 digits.
  int64_t digits = (static_cast<int64_t>(n) + 3) / 4;
  char name[kTraceHeadingSize];
  name[0] = 0;
  AppendText(kTraceHeadingSize, name, SymText(NetWord(pos + RecName)));
  int64_t len = static_cast<int64_t>(std::strlen(name));
  // At most one trailing blank is removed from the name.
  if (len > 0 && name[len - 1] == ' ') name[--len] = 0;
  if (DebugLevel > 2) {
    DebugLineStart(pos, " HEX ");
    OutDecimal(TraceAt);
    OutText(" ");
    OutDecimal(static_cast<int>(len));
    OutText("/");
    OutDecimal(static_cast<int>(digits));
    OutText(" ");
    OutText(name);
    FlushOut();
  }
  // The name centred over the digits: the odd blank goes in front.
  int64_t front = 0, back = 0;
  // Walks from the name length up to the digit count, giving the blanks alternately to front and
  // back. For len 1 and 4 digits this gives front 2 and back 1.
  for (int64_t l = len; l < digits; l++) ((digits - l) % 2 == 0 ? back : front)++;
  // The padded name, its separating blank and a NUL must fit the heading buffer; otherwise the
  // column counts as too wide for any heading.
  if (len + front + back + 1 < kTraceHeadingSize) {
    char column[kTraceHeadingSize];
    int c = 0;
    for (int64_t i = 0; i < front; i++) column[c++] = ' ';
    for (int64_t i = 0; i < len; i++) column[c++] = name[i];
    for (int64_t i = 0; i < back; i++) column[c++] = ' ';
    column[c++] = ' ';
    column[c] = 0;
    AddHeadingTitle(column, name);
  } else {
    AddHeadingTitle(nullptr, name);
  }
  // The digits centred under the name: the odd blank column goes in front.
  int64_t extra = len > digits ? len - digits : 0;
  // For a name of 5 characters over 5 bits (2 digits), extra is 3. The column gets 2 blanks (-1)
  // in front, 3 PosZero pads, the 5 bit nets, 1 blank behind and the closing -1.
  for (int64_t i = 0; i < (extra + 1) / 2; i++) AppendTrace(-1);
  // Leading zero bits pad the value to whole digits: 4 * 2 - 5 = 3 for 5 bits.
  for (int64_t i = 0; i < 4 * digits - n; i++) AppendTrace(PosZero);
  for (int i = 0; i < n; i++) AppendTrace(ResolveNet(NetWord(pos + RecInputs + i), "hex"));
  for (int64_t i = 0; i < extra / 2; i++) AppendTrace(-1);
  AppendTrace(-1);
}

void BuildMemory(int pos, int kind) {
  int name = NetWord(pos + RecName);
  int width = NetWord(pos + MemWidth);
  int abits = NetWord(pos + MemAbits);
  bool isRom = kind == ROM;
  // With width limited to 1..32 and abits to 1..16, words = 1 << abits is at most 65536.
  if (width < 1 || width > 32 || abits < 1 || abits > 16) {
    ReportError("Invalid address or data size: ");
    OutText(SymText(name));
    FlushOut();
    return;
  }
  int words = 1 << abits;
  // The fixed header, abits address inputs, then width + 1 more inputs. A RAM takes these from the
  // record; a ROM fills them with PosOne and width PosX values.
  int length = abits + width + MrInputs + 1;
  // The name, the record and the data block must stay apart.
  if (static_cast<int64_t>(MemAt) + 1 + length > static_cast<int64_t>(MemTop) - words) {
    ReportError("Memory O'flo");
    FlushOut();
    return;
  }
  // The name sits in the word just below the record, at b - 1.
  Memory[MemAt++] = name;
  int b = MemAt;
  SetNetWord(pos + MemBase, b);
  // Memory[0] always holds the base of the most recently built memory record.
  Memory[0] = b;
  if (DebugLevel > 1) {
    DebugLineStart(pos, isRom ? " ROM " : " RAM ");
    OutText(SymText(name));
    OutText(" ");
    OutDecimal(NetAt);
    OutText("/");
    OutDecimal(MemAt);
    OutText("/");
    OutDecimal(MemTop - words);
    OutText(" ");
    OutDecimal(width);
    OutText("~");
    OutDecimal(words);
    FlushOut();
  }
  // Bit entries are written here whether or not the net can hold them all. nextMemBit still
  // advances for each MBIT record, so BuildMemoryBit checks the range before writing NetInvert.
  nextMemBit = NetAt;
  for (int bit = 0; bit < width; bit++) {
    if (!NetFits(kMemBitLength)) break;
    int* e = NetList + NetAt;
    e[EntLength] = kMemBitLength;
    e[EntOld] = kValueX;
    e[EntCur] = kValueX;
    // The entry holds the record base negated, with the bit number in the next word.
    e[EntMemBase] = -b;
    e[EntBit] = bit;
    NetAt += kMemBitLength;
  }
  MemTop -= words;
  // Every data word starts as XWord until DATA records fill it.
  for (int i = 0; i < words; i++) Memory[MemTop + i] = XWord;
  int* r = Memory + b;
  r[MrLength] = length;
  // Address and countdown start at -1; the reload value comes from the address width.
  r[MrAddress] = -1;
  r[MrCountdown] = -1;
  r[MrReload] = CountdownReload(abits);
  r[MrDataBase] = MemTop;
  r[MrWords] = words;
  r[MrWidth] = width;
  r[MrAbits] = abits;
  const char* user = isRom ? "rom" : "ram";
  int* in = r + MrInputs;
  for (int i = 0; i < abits; i++) in[i] = ResolveNet(NetWord(pos + MemInputs + i), user);
  in += abits;
  if (isRom) {
    in[0] = PosOne;
    for (int i = 0; i < width; i++) in[1 + i] = PosX;
  } else {
    for (int i = 0; i <= width; i++) in[i] = ResolveNet(NetWord(pos + MemInputs + abits + i), user);
  }
  // The next memory's name word goes right after this record.
  MemAt = b + length;
}

void BuildMemoryBit(int pos) {
  // Positions are handed out in MBIT record order; the MbitMemory field is printed but does not
  // choose the entry.
  int at = nextMemBit;
  nextMemBit += kMemBitLength;
  SetNetWord(pos + MbitNetPos, at);
  int name = NetWord(pos + RecName);
  if (DebugLevel > 2) {
    DebugLineStart(pos, " MBIT ");
    OutDecimal(at);
    OutText(" =");
    OutText(SymText(name));
    OutText(" % ");
    OutDecimal(NetWord(pos + MbitMemory));
    FlushOut();
  }
  // Fills every byte of the bit entry: the four id bytes, then the sign fill.
  if (at >= kFirstEntry && at + kMemBitLength <= NetSize) InvertBytes(at, name, kMemBitLength);
}

void BuildData(int pos) {
  int name = NetWord(pos + RecName);
  int start = NetWord(pos + DataStart);
  int count = NetWord(pos + DataCount);
  int def = SymGet(name, SymDefining);
  int kind = NetWord(def);
  int b = (kind == ROM || kind == RAM) && def > 0 ? NetWord(def + MemBase) : 0;
  // DATA needs a ROM or RAM whose record lies within the built part of Memory; otherwise nothing
  // is written.
  if (b < kFirstMemBase || b >= MemAt) {
    ReportError("No memory built for DATA: ");
    OutText(SymText(name));
    FlushOut();
    return;
  }
  const int* r = Memory + b;
  // A 64-bit sum keeps start + count from wrapping. With 16 words, start 14 and count 3 reach 17
  // and are refused.
  if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > r[MrWords]) {
    ReportError("DATA out of address space: ");
    OutText(SymText(name));
    FlushOut();
    return;
  }
  int first = r[MrDataBase] + start;
  if (DebugLevel > 2) {
    DebugLineStart(pos, " DATA ");
    OutDecimal(b);
    OutText("`");
    OutText(SymText(name));
    OutText(" @");
    OutDecimal(first);
    FlushOut();
  }
  for (int i = 0; i < count; i++) {
    int value = NetWord(pos + DataValues + i);
    if (value == XWord) NewXWord();
    Memory[first + i] = value;
  }
}

}  // namespace

// Any table too large, or any failed allocation, releases all four tables and leaves every pointer
// null. It returns true only when all four are in place.
bool AllocateTables() {
  ReleaseTables();
  try {
    if (!Allocate(memStore, MemSize) || !Allocate(traceStore, TraceSize) || !Allocate(netStore, NetSize)) {
      ReleaseTables();
      return false;
    }
    invertStore.assign(static_cast<size_t>(NetSize) + 1, 0);
  } catch (const std::bad_alloc&) {
    ReleaseTables();
    return false;
  }
  Memory = memStore.data();
  TraceList = traceStore.data();
  NetList = netStore.data();
  NetInvert = invertStore.data();
  return true;
}

void ReleaseTables() {
  // Swapping with an empty vector gives back the capacity, which clear alone would keep.
  std::vector<int>().swap(netStore);
  std::vector<int>().swap(memStore);
  std::vector<int>().swap(traceStore);
  std::vector<uint8_t>().swap(invertStore);
  NetList = Memory = TraceList = nullptr;
  NetInvert = nullptr;
}

// Returns the index of the -1 that ends the record at pos, or -1 when it has none. DATA values may
// themselves be -1, so their end is found from the count, not by scanning.
int RecordEnd(int pos) {
  if (pos < 1 || pos >= NextNetx) return -1;
  if (NetWord(pos) == DATA) {
    int count = NetWord(pos + DataCount);
    if (count < 0) return -1;
    int64_t end = static_cast<int64_t>(pos) + DataValues + count;
    return end < NextNetx && NetWord(static_cast<int>(end)) == -1 ? static_cast<int>(end) : -1;
  }
  for (int p = pos + 1; p < NextNetx; p++) {
    if (NetIndex[p] == -1) return p;
  }
  return -1;
}

int ResolveNet(int name, const char* kind) {
  int current = name;
  // Every step follows one equate; more steps than symbols means a cycle.
  for (int64_t steps = 0; steps <= SymAt / 4 + 1; steps++) {
    int def = SymGet(current, SymDefining);
    // Ids at or below kLastReservedId are never reported as undefined here.
    if (current > kLastReservedId && def == 0) {
      ReportError("Undefined gate name in ");
      OutText(kind);
      OutText(": ");
      OutText(SymText(current));
      FlushOut();
      return PosX;
    }
    int defKind = def > 0 ? NetWord(def) : -1;
    if (defKind == GATE || defKind == MBIT || IsFixedNetName(current)) {
      int at = SymGet(current, SymNetPos);
      // Positions below kFirstEntry are returned as they are; others must leave room for a
      // three-word entry within NetSize.
      if (at >= 0 && (at < kFirstEntry || static_cast<int64_t>(at) + 3 <= NetSize)) return at;
      defKind = -1;  // a position outside the net: reported below
    }
    if (defKind != EQU || IsFixedNetName(current)) {
      ReportError("Oops net (in ");
      OutText(kind);
      OutText("/");
      OutDecimal(name);
      OutText("): ");
      if (current != name) {
        OutDecimal(current);
        OutText("->");
      }
      OutDecimal(def);
      OutText("=");
      OutDecimal(defKind);
      FlushOut();
      return PosX;
    }
    int target = NetWord(def + EquTarget);
    if (target <= 0) {
      ReportError("Oops equ (in ");
      OutText(kind);
      OutText("/");
      OutDecimal(name);
      OutText("): ");
      OutDecimal(def);
      OutText("=");
      OutDecimal(target);
      FlushOut();
      return PosX;
    }
    current = target;
  }
  ReportError("Equate loop in ");
  OutText(kind);
  OutText(": ");
  OutText(SymText(name));
  FlushOut();
  return PosX;
}

// Each step expects a -1 separator at pos, with the record right after it. pos then moves to that
// record's closing -1, which is also the next record's separator. For example, a -1 at 0, a record
// at 1 ending at 5, and the next record at 6.
void BuildNet() {
  if (DebugLevel > 2) {
    OutLine("");
    OutLine("BuildNet:");
  }
  CountProgress(10000, "");
  gates = 0;
  prevGate = 0;
  nextMemBit = 0;
  headingCut = false;
  int pos = 0;
  while (pos < NextNetx) {
    if (NetWord(pos) != -1) {
      ReportError("Oops, NetIndex-1");
      FlushOut();
      break;
    }
    int rec = pos + 1;
    if (rec >= NextNetx) break;
    int kind = NetWord(rec);
    int end = RecordEnd(rec);
    // A known kind without a proper end stops the walk; an unknown kind is reported in the default
    // case instead.
    if (end < 0 && kind >= 0 && kind < kRecordKinds) {
      ReportError("Oops, NetIndex-1");
      FlushOut();
      break;
    }
    switch (kind) {
      case EQU:
        // EQU and CHIP records build nothing here; they only show in debug output.
        if (DebugLevel > 3 && NetWord(rec + RecName) > 0) {
          DebugLineStart(rec, " EQU ");
          OutText(SymText(NetWord(rec + RecName)));
          OutText(" = ");
          OutText(SymText(NetWord(rec + EquTarget)));
        }
        break;
      case GATE:
        CountProgress(0, " nodes connected");
        BuildGate(rec);
        break;
      case HEX:
        BuildHex(rec);
        break;
      case CHIP:
        if (DebugLevel > 3) {
          DebugLineStart(rec, " CHIP ");
          OutText(SymText(NetWord(rec + RecName)));
        }
        break;
      case ROM:
      case RAM:
        BuildMemory(rec, kind);
        break;
      case MBIT:
        BuildMemoryBit(rec);
        break;
      case DATA:
        BuildData(rec);
        break;
      default:
        ReportError("Oops, NetIndex??");
        FlushOut();
        end = rec;  // the walk stops at the next step
        break;
    }
    pos = end;
  }
  // A last "#" column goes over the count once every record's titles are in.
  AddHeadingTitle(" #", "#");  // over the count
  CountProgress(-1, " nodes total, for ");
  OutDecimal(gates);
  OutText(" gates");
  OutText("\r\n");
  FlushOut();
}
