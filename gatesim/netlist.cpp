#include "gatesim/netlist.h"

#include <cstring>

#include "gatesim/macros.h"
#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

int NetIndex[kNetIndexSize];
int NextNetx = 1;
int MemHead = 0, RomHead = 0, RamHead = 0;
int NetSize = 12, MemSize = 2, TraceSize = 0;
int doClox = 0, ClockRate = 0, PonDelay = 0, Trate = 0, TraPh = 0, TraceNetSym = 0, SimDebug = 0;
int RenumSym = 0;
int OpenChip = 0;

namespace {

// Parse state of one call.
std::string templateText;  // empty when none is stored
std::string templateLine;  // the line that stored it
int templateCounter = -1;
int currentMemory = 0;  // record position of the memory that DATA fills
int lastMemory = 0;     // record position of the last ROM/RAM in the chain
std::string lastLine;

bool IsBreak(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u >= 128;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Length of the line end (CR LF, CR or LF) at text[at], 0 when none.
int LineEndAt(const char* text, int at, int length) {
  if (at >= length || !IsLineEnd(text[at])) return 0;
  return text[at] == '\r' && at + 1 < length && text[at + 1] == '\n' ? 2 : 1;
}

// Where the next line starts when the backslash just before text[at] ends
// its line, at itself when it does not: only one line is joined, and only
// at a line end. In the Pieces layout the line end is followed by the CR LF
// between lines or by the end of the text; a CR LF alone follows a piece cut
// from a longer line, whose backslash is not at its line's end.
int JoinedLineStart(const char* text, int at, int length, LineLayout layout) {
  int end = LineEndAt(text, at, length);
  if (end == 0) return at;
  int next = at + end;
  if (layout == LineLayout::File || next == length) return next;
  return LineEndAt(text, next, length) == 2 ? next + 2 : at;
}

// Powers of two for address bits 0..16 (larger memories are refused).
int Words(int abits) { return abits >= 0 && abits <= 16 ? 1 << abits : 0; }

// Reports text followed by line (for lines that are not the last line).
void ReportLine(const char* text, const std::string& line) {
  ReportError(text);
  OutText(line.c_str());
  FlushOut();
}

// A template that no line used is reported when it is dropped.
void DropUnusedTemplate() {
  if (!templateText.empty()) ReportLine(" Template not used: ", templateLine);
  templateText.clear();
}

void Debug(int level, const char* text) {
  if (DebugLevel > level) OutText(text);
}

void DebugNumber(int level, int n) {
  if (DebugLevel > level) OutDecimal(n);
}

void DataLost() {
  ReportWithLine("Some data was lost: ");
  ReportFill(StrAt, kStringTableSize, "StringTable");
  ReportFill(SymAt, kSymbolTableSize, "SymbolTable");
  ReportFill(NextNetx, kNetIndexSize, "NetIndex");
  OutLine("");
  FlushOut();
  EndProgram(1);
}

// Makes the record at NextNetx the defining record of id (sign ignored).
void Define(int id) { SymSet(id, SymDefining, NextNetx); }

void GateStatement(const Statement& st) {
  int n = st.count() - 2;
  Debug(1, " GATE ");
  DebugNumber(1, NextNetx);
  Debug(1, " - ");
  DebugNumber(1, NetSize);
  std::vector<int> inputs;
  for (int k = 3; k <= st.count(); k++) inputs.push_back(InternName(st.word(k)));
  if (!NetIndexFits(n + 4)) return;
  Define(st.id1);
  int name = st.id1;
  if (OpenChip == 0) {
    SymSet(st.id1, SymNetPos, NetSize);
    NetSize = static_cast<int>(static_cast<uint32_t>(NetSize) + static_cast<uint32_t>(n) + 3u);
  } else {
    name = -st.id1;
  }
  PutNetWord(GATE);
  PutNetWord(name);
  PutNetWord(n);
  for (int input : inputs) PutNetWord(StoredName(input));
  PutNetWord(-1);
}

void EquateStatement(const Statement& st) {
  Debug(1, " Equate ");
  if (st.count() > 3) ReportWithLine(" Excess inputs ignored: ");
  int target = InternName(st.word(3));
  if (!NetIndexFits(4)) return;
  Define(st.id1);
  PutNetWord(EQU);
  PutNetWord(OpenChip ? -st.id1 : st.id1);
  PutNetWord(StoredName(target));
  PutNetWord(-1);
}

void HexStatement(const Statement& st) {
  int n = st.count() - 2;
  int digits = (n + 3) / 4;
  int nameLength = static_cast<int>(std::strlen(st.word(1))) - 1;  // without the appended blank
  Debug(1, " HEX ");
  DebugNumber(1, digits);
  Debug(1, ",");
  DebugNumber(1, nameLength);
  std::vector<int> inputs;
  for (int k = 3; k <= st.count(); k++) inputs.push_back(InternName(st.word(k)));
  if (!NetIndexFits(st.count() + 2)) return;
  TraceSize += 4 * digits + (nameLength > digits ? nameLength - digits : 0) + 1;
  PutNetWord(HEX);
  PutNetWord(st.id1);
  PutNetWord(n);
  for (int input : inputs) PutNetWord(input);
  PutNetWord(-1);
}

void DataStatement(const Statement& st) {
  int start = 0;
  NumberRead address = NumberRead::Whole;
  bool selects = true;  // "ROM DATA" and "RAM DATA" choose the current memory
  if (st.id1 == IdRam && RamHead != 0) {
    currentMemory = SymGet(RamHead, SymDefining);
    start = 0;
    RamHead = 0;
  } else if (st.id1 == IdRom && RomHead != 0) {
    currentMemory = SymGet(RomHead, SymDefining);
    start = 0;
    RomHead = 0;
  } else {
    // An address that is no number lies outside every memory.
    address = ReadValue(st.word(1), 0, INT32_MAX, start);
    if (address == NumberRead::NotNumber) start = -1;
    selects = false;
  }
  if (currentMemory <= 0) {
    ReportWithLine("No ROM for this DATA: ");
    return;
  }
  if (address == NumberRead::TooLarge) return ReportWithLine("Number too large: ");
  int memName = NetWord(currentMemory + RecName);
  int width = NetWord(currentMemory + MemWidth);
  int words = Words(NetWord(currentMemory + MemAbits));
  int count = st.count() - 2;
  if (start < 0 || static_cast<int64_t>(start) + count > words) {
    ReportWithLine("DATA out of address space: ");
    return;
  }
  std::vector<int> read;
  for (int k = 3; k <= st.count(); k++) {
    int value = 0;
    if (RefusedNumber(ReadValue(st.word(k), width, UINT32_MAX, value), "Invalid DATA value: ")) return;
    read.push_back(value);
  }
  Debug(1, " DATA ");
  DebugNumber(1, words);
  Debug(1, ",");
  DebugNumber(1, start);
  if (!NetIndexFits(count + 5)) return;
  int values = NextNetx + DataValues;
  PutNetWord(DATA);
  PutNetWord(memName);
  PutNetWord(start);
  PutNetWord(count);
  for (int value : read) PutNetWord(value);
  PutNetWord(-1);
  if (DebugLevel > 1) {
    OutLine("  -- ");
    OutText(SymText(memName));
    OutText("[");
    OutDecimal(start);
    OutText("/");
    OutDecimal(words);
    OutText("]");
    for (int k = 0; k < count; k++) {
      OutText(" ");
      OutDecimal(NetIndex[values + k]);
    }
  }
  // Without values only the memory-choosing forms do something.
  if (count == 0 && !selects) ReportWithLine(" No DATA values: ");
}

// ROM and RAM: width data bits, k address inputs; a RAM also has a control
// input and width data inputs. A size outside 1..32 bits or 1..16 address
// bits is refused before anything is written.
void MemoryStatement(const Statement& st, bool isRam) {
  // A width that is no number reads as -1, an invalid size.
  int width = -1;
  if (ReadDecimal(st.word(3), width) == NumberRead::TooLarge) return ReportWithLine("Number too large: ");
  int abits = isRam ? st.count() - 4 - width : st.count() - 3;
  if (isRam && abits < 1) {
    ReportWithLine("No address bits ");
    return;
  }
  if (width < 1 || width > 32 || abits < 1 || abits > 16) {
    ReportWithLine("Invalid address or data size: ");
    return;
  }
  std::vector<int> inputs;
  for (int k = 4; k <= st.count(); k++) inputs.push_back(InternName(st.word(k)));
  int recordWords = 7 + static_cast<int>(inputs.size());
  if (!NetIndexFits(recordWords + 5 * width)) return;

  int record = NextNetx;
  currentMemory = record;
  int& head = isRam ? RamHead : RomHead;
  if (head == 0) head = st.id1;
  Debug(1, isRam ? " RAM " : " ROM ");
  DebugNumber(1, width);
  Debug(1, isRam ? "x" : ",");
  DebugNumber(1, Words(abits));
  Define(st.id1);
  if (MemHead == 0) MemHead = record;
  if (lastMemory > 0 && lastMemory + MemNext < kNetIndexSize) NetIndex[lastMemory + MemNext] = record;
  lastMemory = record;
  PutNetWord(isRam ? RAM : ROM);
  PutNetWord(st.id1);
  PutNetWord(0);
  PutNetWord(0);
  PutNetWord(width);
  PutNetWord(abits);
  for (int input : inputs) PutNetWord(input);
  PutNetWord(-1);

  bool clash = false;
  for (int bit = 0; bit < width; bit++) {
    char bitName[kWordBufferSize + 16];
    bitName[0] = 0;
    AppendText(static_cast<int>(sizeof bitName), bitName, st.word(1));
    AppendText(static_cast<int>(sizeof bitName), bitName, ".");
    AppendText(static_cast<int>(sizeof bitName), bitName, IntText(bit));
    int id = InternName(bitName);
    // A bit name defined before keeps its definition; the bit's entry is
    // still planned so that the entries stay in bit order.
    if (SymGet(id, SymDefining) != 0) {
      clash = true;
    } else {
      SymSet(id, SymNetPos, NetSize);
      Define(id);
    }
    NetSize += 5;
    PutNetWord(MBIT);
    PutNetWord(id);
    PutNetWord(record);
    PutNetWord(0);
    PutNetWord(-1);
  }
  int64_t grow = isRam ? static_cast<int64_t>(Words(abits)) + st.count() + 7
                       : 2 * static_cast<int64_t>(Words(abits)) + st.count() + 8;
  MemSize = static_cast<int>(static_cast<uint32_t>(MemSize) + static_cast<uint32_t>(grow));
  if (clash) ReportWithLine("Name already defined: ");
}

void ClockLine(const Statement& st) {
  int word[6] = {};
  for (int k = 1; k <= 5; k++) {
    NumberRead read = ReadDecimal(st.word(k), word[k]);
    // The trace word may name a net to watch instead.
    if (k == 4 && read == NumberRead::NotNumber) {
      word[k] = -1;
      continue;
    }
    if (RefusedNumber(read)) return;
  }
  // Steps until RESET rises, counted down from power-on.
  int64_t delay = static_cast<int64_t>(word[2]) * word[3] + 2;
  if (delay > INT32_MAX) return ReportWithLine("Number too large: ");
  doClox = -(word[1] < 1 ? 1 : word[1]);
  ClockRate = word[2];
  PonDelay = static_cast<int>(delay);
  TraPh = word[5];
  Trate = word[4];
  if (Trate == -1) TraceNetSym = InternName(st.word(4));
  if (DebugLevel > 1) {
    OutText(" doClox=");
    OutDecimal(doClox);
    OutText(" ClockRate=");
    OutDecimal(ClockRate);
    OutLine(" PonDelay=");
    OutDecimal(PonDelay);
    OutText(" Trate=");
    OutText(st.word(4));
    OutText("=");
    OutDecimal(Trate);
    OutText(" TraPh=");
    OutDecimal(TraPh);
  }
  if (st.count() > 5) ReportWithLine(" Excess inputs ignored: ");
}

void Dispatch(const Statement& st) {
  if (st.id2 == IdEnd) return EndStatement(st);
  if (st.id2 == IdHex) return HexStatement(st);
  if (st.id2 == IdData) return DataStatement(st);
  if (st.id1 <= kLastReservedId) return ReportWithLine("Name is reserved: ");
  if (SymGet(st.id1, SymDefining) != 0) return ReportWithLine("Name already defined: ");
  if (IsChipName(st.id2)) return InstanceStatement(st);
  if (st.id2 == IdEquals) return EquateStatement(st);
  if (st.id2 == IdGate) return GateStatement(st);
  if (OpenChip != 0) return ReportWithLine("Invalid CHIP component: ");
  if (st.id2 == IdChip) return ChipStatement(st);
  if (st.id2 == IdRam) return MemoryStatement(st, true);
  if (st.id2 == IdRom) return MemoryStatement(st, false);
  if (ParseDecimal(st.word(2)) >= 1 || DecimalTooLarge(st.word(2))) return ClockLine(st);
  ReportWithLine("Unknown part type: ");
}

// Commas separate like blanks; "a=b" reads as "a = b".
void Normalize(std::string& statement) {
  for (char& c : statement) {
    if (c == ',') c = ' ';
  }
  size_t eq = statement.size() > 1 ? statement.find('=', 1) : std::string::npos;
  if (eq != std::string::npos && statement.find(" = ") == std::string::npos) statement.replace(eq, 1, " = ");
}

void ParseStatement(std::string statement, int lineStart, int lineEnd) {
  CountProgress(0, " source lines read");
  Normalize(statement);
  int count = CountWords(statement.c_str());
  if (count == 0) return;
  if (count == 1) {
    ReportError("Missing part type");
    FlushOut();
    return;
  }
  Statement st;
  for (int k = 1; k <= count; k++) st.words.emplace_back(GetWord(k, statement.c_str()));
  // A sign continues a name of its own statement only: as word 2, which is
  // interned first, it is a name of its own.
  LastNumber = -1;
  st.id2 = InternName(st.word(2));
  if (st.id2 == IdHex) st.words[0] += ' ';
  st.id1 = InternName(st.word(1));
  if (st.id1 == IdDebug) {
    if (count > 3) ReportWithLine(" Excess inputs ignored: ");
    int level = 0, sim = 0;
    if (!RefusedNumber(ReadDecimal(st.word(2), level)) && !RefusedNumber(ReadDecimal(st.word(3), sim))) {
      DebugLevel = level;
      if (sim > 0) SimDebug = sim;
    }
    FlushOut();
    return;
  }
  if (DebugLevel > 1) {
    OutLine("*: ");
    OutDecimal(lineStart);
    OutText("-");
    OutDecimal(lineEnd);
    OutText(".");
    OutDecimal(count);
    OutText(" '");
    OutText(statement.c_str());
    OutText("' ");
    OutDecimal(st.id2);
  }
  Dispatch(st);
  FlushOut();
}

}  // namespace

const char* LastLine() { return lastLine.c_str(); }

void ReportWithLine(const char* text) {
  ReportError(text);
  OutText(lastLine.c_str());
}

bool RefusedNumber(NumberRead read, const char* notNumber) {
  if (read == NumberRead::Whole) return false;
  ReportWithLine(read == NumberRead::TooLarge ? "Number too large: " : notNumber);
  return true;
}

bool NetIndexFits(int words) {
  if (words >= 0 && static_cast<int64_t>(NextNetx) + words <= kNetIndexSize) return true;
  OverflowCount++;
  return false;
}

void PutNetWord(int word) {
  if (NextNetx >= 0 && NextNetx < kNetIndexSize) {
    NetIndex[NextNetx++] = word;
  } else {
    OverflowCount++;
  }
}

int StoredName(int id) { return OpenChip != 0 && id > kLastReservedId ? -id : id; }

int RecordLength(int pos) {
  if (pos < 1 || pos >= NextNetx) return 0;
  int64_t len;
  switch (NetIndex[pos]) {
    case EQU: len = 4; break;
    case GATE:
    case HEX: len = static_cast<int64_t>(NetWord(pos + RecCount)) + 4; break;
    case CHIP: len = static_cast<int64_t>(NetWord(pos + ChipOutputCount)) + 7; break;
    case ROM: len = static_cast<int64_t>(NetWord(pos + MemAbits)) + 7; break;
    case RAM: len = static_cast<int64_t>(NetWord(pos + MemAbits)) + NetWord(pos + MemWidth) + 8; break;
    case DATA: len = static_cast<int64_t>(NetWord(pos + DataCount)) + 5; break;
    case MBIT: len = 5; break;
    default: return 0;
  }
  if (len < 2 || pos + len > NextNetx) return 0;
  return static_cast<int>(len);
}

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

void ParseNetlist(const char* text, int length, LineLayout layout) {
  templateText.clear();
  templateCounter = -1;
  OpenChip = 0;
  currentMemory = 0;
  lastLine.clear();
  lastMemory = 0;
  for (int m = MemHead; m > 0 && m < NextNetx; m = NetWord(m + MemNext)) {
    lastMemory = m;
    if (NetWord(m + MemNext) <= m) break;  // the chain only runs forward
  }

  int pos = 0;
  for (;;) {
    // Line breaks and other control bytes only separate lines.
    for (;;) {
      if (pos >= length) {
        DropUnusedTemplate();
        if (OpenChip != 0) {
          ReportError("Missing CHIP END");
          FlushOut();
        }
        // Data lost on the last line is reported like on any other.
        if (OverflowCount != 0) DataLost();
        return;
      }
      if (OverflowCount != 0) DataLost();
      if (!IsBreak(text[pos])) break;
      pos++;
    }

    // One line, with its continuations, comment and first "*".
    int lineStart = pos;
    std::string line;
    size_t commentAt = std::string::npos;
    size_t star = std::string::npos;
    bool tooLong = false;
    auto put = [&](char c) {
      if (line.size() < static_cast<size_t>(kLineSize)) {
        line += c;
      } else {
        tooLong = true;
      }
    };
    // A comment runs to the line end: no byte inside it ends the line.
    while (pos < length && (commentAt == std::string::npos ? !IsBreak(text[pos]) : !IsLineEnd(text[pos]))) {
      char c = text[pos++];
      if (commentAt == std::string::npos) {
        if (c == ';') {
          commentAt = line.size();
        } else if (c == '\\') {
          // The backslash and the line ends it joins read as blanks; the
          // joined line's bytes end the statement as anywhere.
          put(' ');
          for (int next = JoinedLineStart(text, pos, length, layout); pos < next; pos++) put(' ');
          continue;
        } else if (c == '*' && star == std::string::npos) {
          star = line.size();
        }
      }
      put(c);
    }
    if (commentAt > line.size()) commentAt = line.size();
    std::string statement;
    bool reread = false;
    if (tooLong) {
      lastLine = line;
      ReportWithLine("Statement longer than 998 characters: ");
      FlushOut();
      continue;
    }
    if (star == std::string::npos) {
      lastLine = line;
      statement = line.substr(0, commentAt);
    } else if (star == 0 || line[star - 1] != ' ') {
      DropUnusedTemplate();
      templateText = line.substr(0, commentAt);
      templateLine = line;
      lastLine = line;
      if (DebugLevel > 1) OutLine(templateText.c_str());
      continue;
    } else if (!templateText.empty()) {
      NumberRead templateRead = NumberRead::Whole;
      // A count that is no number or too large is refused (the counter stays
      // -1), and the template dropped.
      if (templateCounter < 0) templateRead = ReadDecimal(GetWord(1, line.c_str()), templateCounter);
      if (templateCounter >= 0) {
        const char* number = IntText(templateCounter);
        for (char c : templateText) {
          if (c == '*') {
            statement += number;
          } else {
            statement += c;
          }
        }
        templateCounter--;
        if (templateCounter >= 0) {
          reread = true;
        } else {
          templateText.clear();
        }
      } else {
        templateText.clear();
        ReportLine(templateRead == NumberRead::TooLarge ? "Number too large: " : "Invalid template count: ", line);
      }
    } else {
      ReportLine("No template for this line: ", line);
    }
    if (statement.size() > static_cast<size_t>(kLineSize)) {
      ReportWithLine("Statement longer than 998 characters: ");
      FlushOut();
    } else {
      ParseStatement(statement, lineStart, pos);
    }
    if (reread) pos = lineStart;
    // A template may make billions of statements: a stop request ends the
    // build here, before anything is simulated.
    if (StopRequested()) EndOnStop();
  }
}
