#include "gatesim/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "gatesim/debug.h"
#include "gatesim/library.h"
#include "gatesim/load.h"
#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"
#include "gatesim/symbols.h"

namespace {

// The fixed nets: position, name id and initial value.
struct FixedNetInit {
  int position;
  int id;
  int value;
};
constexpr FixedNetInit kFixedNets[] = {
    {PosClkBar, IdClkBar, 1}, {PosClk, IdClk, 0}, {PosReset, IdReset, 0}, {PosTraced, IdTraced, 1}, {PosX, IdX, kValueX},
};

constexpr const char* kFirstTextEntry = "[0x00400000]";
constexpr int kDataLimit = 99999;  // the generated DATA text
constexpr int kLineLimit = 999;    // one echoed line

int Find(const char* text, int length, int from, const char* pattern) {
  int n = static_cast<int>(std::strlen(pattern));
  if (from < 0) from = 0;
  for (int i = from; i + n <= length; i++) {
    if (std::memcmp(text + i, pattern, static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

// Hexadecimal digits: the low four bits of a digit, the low three plus 9 of a letter.
int HexValue(const char* text, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    unsigned c = static_cast<unsigned char>(text[i]);
    v = v * 16 + (c < ':' ? (c & 15) : (c & 7) + 9);
  }
  return static_cast<int>(v & 0xFFFF);
}

// A bounded text: a piece that does not fit is dropped and counted.
class BoundedText {
 public:
  explicit BoundedText(int limit) : limit_(limit) {}
  void Add(const char* piece, size_t n) {
    if (text_.size() + n < static_cast<size_t>(limit_)) {
      text_.append(piece, n);
    } else {
      OverflowCount++;
    }
  }
  void Add(const char* piece) { Add(piece, std::strlen(piece)); }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }

 private:
  int limit_;
  std::string text_;
};

// The end of the line at offset: its first CR, LF or NUL, or the end of the text.
int LineEnd(const char* text, int length, int offset) {
  while (offset < length && text[offset] != '\r' && text[offset] != '\n' && text[offset] != 0) offset++;
  return offset;
}

// Where the search for the entry after the one at e starts: 32 characters
// on, or the end of its line when that comes first.
int NextEntry(const char* text, int length, int e) {
  int end = LineEnd(text, length, e);
  return end < e + 32 ? end : e + 32;
}

void Malformed(int offset) {
  ReportError("Malformed memory dump at ");
  OutDecimal(offset);
  FlushOut();
}

// Reads the regular file at path whole, with room for extra bytes after it.
// Anything else (a directory, a FIFO, a device), an empty file and one too
// large to hold cannot be read; a FIFO is opened without waiting for its
// writer.
bool ReadWholeFile(const char* path, size_t extra, std::string& out) {
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size < INT32_MAX;
  if (ok) {
    try {
      out.reserve(static_cast<size_t>(info.st_size) + extra);
      out.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  for (size_t done = 0; ok && done < out.size();) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      ok = false;  // cut short or failed
    }
  }
  ::close(fd);
  return ok;
}

void DebugSizes(const char* separator) {
  OutText(separator);
  OutText("NetSize=");
  OutDecimal(NetSize);
  OutText(", MemSize=");
  OutDecimal(MemSize);
  OutText(", TraceSize=");
  OutDecimal(TraceSize);
}

void UsagePart(const char* label, int used, int capacity) {
  OutText(label);
  OutDecimal(used / 10000);
  OutText("/");
  OutDecimal(capacity);
}

void ListTraceList() {
  OutLine("TraceList=");
  for (int i = 0; i < TraceSize; i++) {
    if (i > 0 && i % 32 == 0) OutLine("");
    OutText(" ");
    OutDecimal(TraceList[i]);
  }
  FlushOut();
}

}  // namespace

bool IsMemoryDump(const char* text, int length) { return Find(text, length, 0, kFirstTextEntry) >= 0; }

bool ConvertMemoryDump(const char* text, int length, std::string& data) {
  BoundedText g(kDataLimit);
  g.Add("\r\rROM DATA");

  // Text segment: four instruction words to a statement.
  int first = Find(text, length, 0, kFirstTextEntry);
  int heading = Find(text, length, first - 48, "Text Segment");
  if (heading < 0) {
    Malformed(first);
    return false;
  }
  OutLine("; ROM DATA at 0x00400000..");
  BoundedText line(kLineLimit);
  bool open = false;
  for (int e = Find(text, length, heading, "[0x0040"); e >= 0; e = Find(text, length, e + 32, "[0x0040")) {
    if (e + 30 > length) {
      Malformed(e);
      return false;
    }
    if (!open) {
      int a = HexValue(text + e + 7, 4) / 4;
      line.clear();
      line.Add(IntText(a));
      line.Add(" DATA");
      if (a > 0) {
        g.Add(IntText(a));
        g.Add(" DATA");
      }
      open = true;
    }
    line.Add(text + e + 18, 12);
    g.Add(text + e + 18, 12);
    if (line.str().size() > 50) {
      OutLine(line.str().c_str());
      FlushOut();
      open = false;
      g.Add("\r");
    }
  }
  if (open) {
    OutLine(line.str().c_str());
    FlushOut();
  }

  // Data segment: one statement per dump line; lines of repeated words are
  // skipped. An entry's text ends with its line.
  int dataHeading = Find(text, length, 0, "Data Segment");
  if (dataHeading < 0) {
    Malformed(length);
    return false;
  }
  OutLine("; RAM DATA at 0x10010000..");
  bool firstLine = true;
  for (int e = Find(text, length, dataHeading, "[0x10010000]"); e >= 0;
       e = Find(text, length, NextEntry(text, length, e), "[0x1001")) {
    if (e + 11 > length) {
      Malformed(e);
      return false;
    }
    char entry[82] = {};
    int n = LineEnd(text, length, e) - (e + 7);
    if (n > 81) n = 81;
    if (n < 0) n = 0;
    std::memcpy(entry, text + e + 7, static_cast<size_t>(n));
    entry[n] = 0;
    // The first line starts the RAM's DATA even when it is skipped, so that
    // no later line fills the ROM.
    bool skipped = std::strstr(entry, "...") != nullptr;
    if (skipped && firstLine) g.Add("\rRAM DATA\r");
    firstLine = false;
    if (skipped) continue;
    int a = HexValue(entry, 4) / 4;
    if (a < 1) {
      g.Add("\rRAM DATA ");
    } else {
      g.Add(IntText(a));
      g.Add(" DATA ");
    }
    OutLine(IntText(a));
    OutText(" DATA ");
    for (int w = 2; w <= 5; w++) {
      char word[kWordBufferSize];
      std::strcpy(word, GetWord(w, entry));
      g.Add(word);
      g.Add(" ");
      OutText(word);
      OutText(" ");
    }
    FlushOut();
    g.Add("\r");
  }
  data = g.str();
  return true;
}

void PlanRomRecords() {
  // A ROM's record (name, 8 words, its address inputs, control and width data
  // inputs) and its block need 2^k + k + width + 10 words; its plan gave
  // 2^(k+1) + k + 11.
  int64_t extra = 0;
  for (int m = MemHead; m > 0 && m < NextNetx; m = NetWord(m + MemNext)) {
    int width = NetWord(m + MemWidth), abits = NetWord(m + MemAbits);
    if (NetWord(m) == ROM && width >= 1 && width <= 32 && abits >= 1 && abits <= 16) {
      int64_t deficit = static_cast<int64_t>(width) - (int64_t{1} << abits) - 1;
      if (deficit > 0) extra += deficit;
    }
    if (NetWord(m + MemNext) <= m) break;  // the chain only runs forward
  }
  int64_t planned = static_cast<int64_t>(MemSize) + extra;
  MemSize = planned > INT32_MAX ? -1 : static_cast<int>(planned);
}

void WriteFixedNets() {
  NetList[PosZero] = 0;
  NetList[PosOne] = 1;
  NetInvert[PosZero] = static_cast<uint8_t>(IdZero);
  NetInvert[PosOne] = static_cast<uint8_t>(IdOne);
  int end = PosOne + 1;
  for (const FixedNetInit& f : kFixedNets) {
    if (f.position != end || end + 2 > NetSize) break;
    NetList[f.position] = 2;
    NetInvert[f.position] = static_cast<uint8_t>(f.id);
    end = f.position + 2;
  }
  if (end != kFirstEntry) ReportError("Oops/NetStart");
  NetAt = kFirstEntry;
  Memory[0] = 0;
  if (MemSize >= 2) Memory[1] = Memory[2] = 0;
  MemAt = 1;
  MemTop = MemSize;
  TraceAt = 0;
}

void ResetNetwork() {
  ReleaseTables();
  TraceHeading[0] = 0;
  NetAt = MemAt = MemTop = TraceAt = 0;
  ResetSimulator();
}

[[noreturn]] void AbortBuild() {
  int errors = ErrorCount;
  ReportError("Aborting, due to ");
  OutDecimal(errors);
  OutText(" errors");
  FlushOut();
  EndProgram(1);
}

void BuildNetwork(FILE* log, const char* text, int length) {
  LogFile = log;
  ClearOut();
  ResetNetwork();

  // A memory dump becomes DATA statements after the default description.
  std::string netlist;
  bool dump = IsMemoryDump(text, length);
  if (dump) {
    std::string data;
    if (!ConvertMemoryDump(text, length, data)) AbortBuild();
    const char* path = DefaultDescriptionPath();
    if (!ReadWholeFile(path, data.size() + 99, netlist)) {
      ReportError("Can't read the default description file: ");
      OutText(path);
      FlushOut();
      AbortBuild();
    }
    size_t bufferSize = netlist.size() + data.size() + 99;
    netlist += data;
    if (OverflowCount != 0) {
      ReportError("Memory data overflow: ");
      OutDecimal(static_cast<int>(netlist.size()));
      OutText("/");
      OutDecimal(static_cast<int>(bufferSize));
      FlushOut();
    }
    if (netlist.size() > static_cast<size_t>(INT32_MAX)) netlist.resize(INT32_MAX);
    text = netlist.c_str();
    length = static_cast<int>(netlist.size());
  }

  ResetSymbols();
  ResetNetIndex();
  InternReservedNames();
  TraceNetSym = 0;
  TraceHeading[0] = 0;

  CountProgress(1000, "");
  InitMacros();
  if (DebugLevel > 1) {
    OutLine("NextNetx=");
    OutDecimal(NextNetx);
    DebugSizes(", ");
    OutText(", DataLen=");
    OutDecimal(length);
    OutText("\r\n");
    FlushOut();
  }
  CountProgress(10000, "");
  ParseNetlist(text, length);
  PlanRomRecords();
  if (DebugLevel > 0) {
    OutText("\r\n\r\n");
    OutDecimal(NextNetx);
    DebugSizes("# ");
    OutText("\r\n\r\n");
    FlushOut();
  }
  CountProgress(-1, " source lines total");

  if (!AllocateTables()) {
    ReportError("Can't allocate the network tables");
    FlushOut();
    AbortBuild();
  }
  if (DebugLevel > 2) {
    const std::pair<const char*, int> sizes[] = {{"* Memory=", MemSize + 1}, {"* TraceList=", TraceSize + 1}, {"* NetList=", NetSize + 1}};
    for (const auto& [label, entries] : sizes) {
      OutLine(label);
      OutDecimal(entries);
      FlushOut();
    }
  }

  WriteFixedNets();

  // The trace interval; a watched net is kept as minus its position.
  if (Trate < 0) {
    int at = ResolveNet(TraceNetSym, "trace");
    Trate = -(at > 0 ? at : PosX);  // the constant 0 never rises, nor does X
  } else if (Trate == 0) {
    Trate = 1;
  }

  BuildNet();

  UsagePart("Str=", StrAt, 200);
  UsagePart(", Sym=", SymAt, 50);
  UsagePart(", Net=", NextNetx, 50);
  OutText("\r\n");
  FlushOut();
  if (DebugLevel > 0) {
    OutLine("");
    OutText("NetSize=");
    OutDecimal(NetAt);
    OutText(", MemAt=");
    OutDecimal(MemAt);
    OutText("/");
    OutDecimal(MemTop);
    OutText(", TraceAt=");
    OutDecimal(TraceAt);
    OutText("\r\n");
    FlushOut();
  }
  if (NetAt > NetSize || MemAt >= MemTop || TraceAt > TraceSize) ReportError("Table Overflow ***");
  ReportFill(StrAt, kStringTableSize, "StringTable");
  ReportFill(SymAt, kSymbolTableSize, "SymbolTable");

  if (MemAt < MemTop) {
    Memory[0] = MemAt;
    Memory[MemAt] = 0;
  }
  NetList[NetAt <= NetSize ? NetAt : NetSize] = 0;
  TraceSize = TraceAt;
  AppendText(kTraceHeadingSize, TraceHeading, " #");
  OutLine(TraceHeading);
  FlushOut();

  // The simulator's start.
  Cycles = 0;
  for (const FixedNetInit& f : kFixedNets) NetList[f.position + 1] = f.value;
  TracedCount = 0;
  doClox = -doClox;
  if (doClox < 1) doClox = 1;
  NxC = 0;

  if (DebugLevel > 0) {
    if (DebugLevel > 1) ListTraceList();
    DumpNet();
  }
  if (ErrorCount > 0) AbortBuild();
}
