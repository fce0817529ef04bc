#include "gatesim/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <utility>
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
constexpr int kShownLimit = 998;   // the part of a dump line a message shows

// The byte addresses that map to word 0 of the ROM (text segment) and of the
// RAM (data segment). Text addresses run up to the data segment's region.
constexpr uint32_t kTextStart = 0x00400000u;
constexpr uint32_t kTextEnd = 0x10000000u;
constexpr uint32_t kDataStart = 0x10010000u;
constexpr int kWordsPerStatement = 4;

int Find(const char* text, int length, int from, const char* pattern) {
  int n = static_cast<int>(std::strlen(pattern));
  if (from < 0) from = 0;
  for (int i = from; i + n <= length; i++) {
    if (std::memcmp(text + i, pattern, static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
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
  void Add(const std::string& piece) { Add(piece.data(), piece.size()); }
  const std::string& str() const { return text_; }

 private:
  int limit_;
  std::string text_;
};

// The end of the line at offset: its first CR, LF or NUL, or the end of the text.
int LineEnd(const char* text, int length, int offset) {
  while (offset < length && text[offset] != '\r' && text[offset] != '\n' && text[offset] != 0) offset++;
  return offset;
}

void Malformed(int offset) {
  ReportError("Malformed memory dump at ");
  OutDecimal(offset);
  FlushOut();
}

// One line of a dump that gives words to a memory: its words go to
// consecutive word addresses from `word`. A range of repeated words
// ("[a]...[b]  w") gives none and is skipped.
struct DumpEntry {
  bool rom = false;
  int word = 0;
  bool skipped = false;
  std::vector<std::string> words;
};

// Blanks, tabs and the other control characters separate the parts of a line.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

int SkipSeparators(const char* s, int n, int p) {
  while (p < n && IsSeparator(s[p])) p++;
  return p;
}

// Reads "[0x", eight hexadecimal digits and "]" at p. Returns the position
// after the "]", or -1 when the address is not written so.
int ReadAddress(const char* s, int n, int p, uint32_t& address) {
  if (p + 12 > n || s[p] != '[' || s[p + 1] != '0' || (s[p + 2] != 'x' && s[p + 2] != 'X') || s[p + 11] != ']') {
    return -1;
  }
  address = 0;
  for (int i = p + 3; i < p + 11; i++) {
    int d = HexDigit(s[i]);
    if (d < 0) return -1;
    address = address * 16 + static_cast<uint32_t>(d);
  }
  return p + 12;
}

// A dump word is "0x" with one to eight hexadecimal digits.
bool IsDumpWord(const std::string& w) {
  if (w.size() < 3 || w.size() > 10 || w[0] != '0' || (w[1] != 'x' && w[1] != 'X')) return false;
  for (size_t i = 2; i < w.size(); i++) {
    if (HexDigit(w[i]) < 0) return false;
  }
  return true;
}

// Reads one dump line (n characters at s, without its line end). A line whose
// first character after any blanks is not "[" is a heading, a comment or
// empty, and gives nothing. Otherwise it is an entry:
//   [address]  word ...             the words at the address (a text entry
//                                   takes its first word; the rest of the
//                                   line is the instruction)
//   [address]..[address]  word ...  the same, from the first address
//   [address]...[address]  word     repeated words, skipped
// Returns the message that refuses the line, or nullptr.
const char* ReadDumpLine(const char* s, int n, bool& isEntry, DumpEntry& e) {
  int p = SkipSeparators(s, n, 0);
  isEntry = p < n && s[p] == '[';
  if (!isEntry) return nullptr;
  uint32_t address;
  p = ReadAddress(s, n, p, address);
  if (p < 0) return "Malformed memory dump line: ";
  if (address >= kTextStart && address < kTextEnd) {
    e.rom = true;
    e.word = static_cast<int>((address - kTextStart) / 4);
  } else if (address >= kDataStart) {
    e.rom = false;
    e.word = static_cast<int>((address - kDataStart) / 4);
  } else {
    return "Memory dump address out of range: ";
  }
  if (address % 4 != 0) return "Memory dump address not a multiple of 4: ";
  p = SkipSeparators(s, n, p);
  if (n - p >= 3 && std::memcmp(s + p, "...", 3) == 0) {
    e.skipped = true;
    return nullptr;
  }
  if (n - p >= 2 && std::memcmp(s + p, "..", 2) == 0) {
    uint32_t last;
    p = ReadAddress(s, n, p + 2, last);
    if (p < 0) return "Malformed memory dump line: ";
  }
  for (p = SkipSeparators(s, n, p); p < n; p = SkipSeparators(s, n, p)) {
    int end = p;
    while (end < n && !IsSeparator(s[end])) end++;
    e.words.emplace_back(s + p, static_cast<size_t>(end - p));
    if (!IsDumpWord(e.words.back())) return "Malformed memory dump line: ";
    if (e.rom) break;
    p = end;
  }
  if (e.words.empty()) return "Malformed memory dump line: ";
  if (int64_t{e.word} + static_cast<int64_t>(e.words.size()) > INT32_MAX) return "Memory dump address out of range: ";
  return nullptr;
}

void ReportDumpLine(const char* message, const char* s, int n) {
  ReportError(message);
  OutText(std::string(s, static_cast<size_t>(n < kShownLimit ? n : kShownLimit)).c_str());
  FlushOut();
}

// Reads every line of the dump into entries. A line that cannot be read as
// written, or whose words fall on words an earlier line gave, is reported with
// the line; returns false after any report.
bool ReadDumpEntries(const char* text, int length, std::vector<DumpEntry>& entries) {
  std::set<std::pair<bool, int64_t>> given;
  bool ok = true;
  for (int p = 0; p < length;) {
    int end = LineEnd(text, length, p);
    DumpEntry e;
    bool isEntry;
    const char* refusal = ReadDumpLine(text + p, end - p, isEntry, e);
    if (refusal == nullptr && isEntry && !e.skipped) {
      for (size_t k = 0; k < e.words.size() && refusal == nullptr; k++) {
        if (!given.emplace(e.rom, int64_t{e.word} + static_cast<int64_t>(k)).second) {
          refusal = "Memory dump address repeated: ";
        }
      }
    }
    if (refusal != nullptr) {
      ReportDumpLine(refusal, text + p, end - p);
      ok = false;
    } else if (isEntry) {
      entries.push_back(std::move(e));
    }
    p = end + 1;
  }
  return ok;
}

void EchoLine(const std::string& line) {
  OutLine(line.c_str());
  FlushOut();
}

// The text segment: runs of consecutive words, four to a statement. The first
// statement continues "ROM DATA" when it starts at word 0.
void WriteTextData(const std::vector<DumpEntry>& entries, BoundedText& g) {
  OutLine("; ROM DATA at 0x00400000..");
  std::string line;
  int count = 0, next = 0;
  bool head = true;  // g ends with "ROM DATA"
  for (const DumpEntry& e : entries) {
    if (!e.rom || e.skipped) continue;
    if (count > 0 && (count == kWordsPerStatement || e.word != next)) {
      EchoLine(line);
      g.Add("\r");
      count = 0;
    }
    if (count == 0) {
      line = std::string(IntText(e.word)) + " DATA";
      if (!head || e.word != 0) {
        if (head) g.Add("\r");
        g.Add(IntText(e.word));
        g.Add(" DATA");
      }
      head = false;
    }
    std::string piece = " " + e.words[0] + " ";
    line += piece;
    g.Add(piece);
    count++;
    next = e.word + 1;
  }
  if (count > 0) {
    EchoLine(line);
    if (count == kWordsPerStatement) g.Add("\r");
  }
}

// The data segment: a statement for each line, of up to four words (a longer
// line gives one for each four). The first statement continues "RAM DATA"
// when it starts at word 0.
void WriteMemoryData(const std::vector<DumpEntry>& entries, BoundedText& g) {
  OutLine("; RAM DATA at 0x10010000..");
  bool any = false;
  bool head = true;  // g ends with "RAM DATA"
  for (const DumpEntry& e : entries) {
    if (e.rom) continue;
    // "RAM DATA" selects the RAM for every statement after it, so it comes
    // first even when the first data line is skipped.
    if (!any) g.Add("\rRAM DATA");
    any = true;
    for (size_t k = 0; k < e.words.size(); k += kWordsPerStatement) {
      int word = e.word + static_cast<int>(k);
      if (head && word == 0) {
        g.Add(" ");
      } else {
        if (head) g.Add("\r");
        g.Add(IntText(word));
        g.Add(" DATA ");
      }
      head = false;
      std::string line = std::string(IntText(word)) + " DATA ";
      for (size_t slot = k; slot < k + kWordsPerStatement; slot++) {
        std::string piece = (slot < e.words.size() ? e.words[slot] : std::string()) + " ";
        line += piece;
        g.Add(piece);
      }
      EchoLine(line);
      g.Add("\r");
    }
  }
  if (any && head) g.Add("\r");
}

// Reads the regular file at path whole, with room for extra bytes after it.
// Anything else (a directory, a FIFO, a device), an empty file, one too
// large to hold and one that is a standard stream (the run's own output
// would be read back) cannot be read; a FIFO is opened without waiting for
// its writer.
bool ReadWholeFile(const char* path, size_t extra, std::string& out) {
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && StandardStreamOf(info) == nullptr &&
            info.st_size > 0 && info.st_size < INT32_MAX;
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
  int first = Find(text, length, 0, kFirstTextEntry);
  if (Find(text, length, first - 48, "Text Segment") < 0) {
    Malformed(first);
    return false;
  }
  std::vector<DumpEntry> entries;
  if (!ReadDumpEntries(text, length, entries)) return false;
  BoundedText g(kDataLimit);
  g.Add("\r\rROM DATA");
  WriteTextData(entries, g);
  if (Find(text, length, 0, "Data Segment") < 0) {
    Malformed(length);
    return false;
  }
  WriteMemoryData(entries, g);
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

void BuildNetwork(FILE* log, const char* text, int length, LineLayout layout) {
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
    layout = LineLayout::File;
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
  ParseNetlist(text, length, layout);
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
