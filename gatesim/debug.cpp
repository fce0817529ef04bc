/*
 * Writes debug listings of the network tables through the output module: the NetIndex records, one
 * line per NetList entry, each memory with its data, and at higher DebugLevel the raw string,
 * symbol, hash, NetInvert and NetList tables. Each listing builds its text in a Line, a fixed
 * buffer filled by bounded appends, and writes it with OutLine. Entry names are found by reading
 * NetInvert at the entry's position. DumpNet chooses the listings by DebugLevel and ends with the
 * trace heading, resetting HeadingCount so that heading is not repeated at once.
 */
#include "gatesim/debug.h"

#include <cstring>

#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"
#include "gatesim/symbols.h"

namespace {

// Labels of the record kinds, and how many words after the name are numbers
// (the later ones are names).
struct KindListing {
  const char* label;
  int leadingNumbers;
};
// Indexed by record kind, so the order must match the kind numbers; DATA's 999 makes every word
// after the name print as a number.
constexpr KindListing kKindListing[kRecordKinds] = {
    {" EQU", 0}, {" GATE", 1}, {" HEX", 1}, {" CHIP", 4}, {" ROM", 4}, {" RAM", 4}, {" DATA", 999}, {" MBIT", 9},
};

constexpr int kLineSize = 1000;

// One listing line, built with bounded appends.
class Line {
 public:
  Line() { text_[0] = 0; }
  Line& operator<<(const char* s) {
    AppendText(kLineSize, text_, s);
    return *this;
  }
  Line& operator<<(int n) {
    char buf[16];
    // The text is copied into buf before it is appended.
    std::strcpy(buf, IntText(n));
    return *this << buf;
  }
  int length() const { return static_cast<int>(std::strlen(text_)); }
  void PadTo(int column) {
    while (length() < column && length() < kLineSize - 1) *this << " ";
  }
  void Write() {
    OutLine(text_);
    text_[0] = 0;
  }
  bool empty() const { return text_[0] == 0; }

 private:
  char text_[kLineSize];
};

// The id of the name at a NetList position: one byte for the fixed nets,
// three bytes (lowest first) for the entries.
int InvertedId(int q) {
  if (NetInvert == nullptr || q < 0 || q > NetSize) return 0;
  if (q < kFirstEntry) return NetInvert[q];
  int id = 0;
  // Example: bytes 5, 1, 0 at q, q+1, q+2 give id 5 + 1*256 = 261. Bytes past NetSize are left
  // out, so an entry at the very end can give a smaller id.
  for (int i = 0; i < 3 && q + i <= NetSize; i++) id |= NetInvert[q + i] << (8 * i);
  return id;
}

void ListNetIndex() {
  OutLine("NetIndex::");
  for (int pos = 1; pos < NextNetx;) {
    // A negative end ends the listing, since the next record cannot be found.
    int end = RecordEnd(pos);
    if (end < 0) break;
    int kind = NetWord(pos);
    int name = NetWord(pos + RecName);
    // Records without a positive name are listed only above DebugLevel 2.
    if (kind >= 0 && kind < kRecordKinds && (DebugLevel > 2 || name > 0)) {
      FlushOut();
      Line line;
      line << " " << pos << kKindListing[kind].label;
      if (name < 0) {
        line << "-";
        name = -name;
      } else if (kind == GATE || kind == MBIT) {
        line << " <" << SymGet(name, SymNetPos) << ">";
      }
      line << " " << SymText(name);
      for (int p = pos + 2, i = 0; p < end; p++, i++) {
        int w = NetIndex[p];
        line << " ";
        // Words within the kind's leading count, and any word not a multiple of 4, print as
        // numbers; the others print as symbol names, a minus sign showing a negated one.
        if (i < kKindListing[kind].leadingNumbers || w % 4 != 0) {
          line << w;
        } else {
          if (w < 0) line << "-";
          line << SymText(w < 0 ? -w : w);
        }
      }
      line.Write();
    }
    pos = end + 1;
  }
}

// One line per NetList entry; a broken entry ends the list.
void ListNodes() {
  OutLine("");
  OutLine("Nodes:");
  for (int p = PosClkBar; p < NetSize && NetList[p] != 0;) {
    int len = NetList[p];
    int id = InvertedId(p);
    Line line;
    line << "  " << p << " " << SymText(id) << ":";
    bool tooLong = false;
    // Any length outside 1..222 is treated as broken: no words are listed, and the error below
    // ends the walk, since the next entry's position cannot be trusted.
    if (len >= 1 && len <= 222) {
      for (int i = 1; i < len && p + i <= NetSize; i++) {
        line << " " << NetList[p + i];
        if (line.length() > 888) {
          tooLong = true;
          break;
        }
      }
    }
    line.Write();
    FlushOut();
    bool badLength = len < 1 || len > 222;
    if (badLength || tooLong || id == 0) {
      ReportError("Oops, NetList: ");
      OutDecimal(len);
      OutText("@");
      OutDecimal(p);
      OutText(" =");
      OutDecimal(id);
      FlushOut();
      // An entry without a name is reported but the walk goes on.
      if (badLength || tooLong) return;
    }
    p += len;
  }
}

void ListMemories() {
  OutLine("");
  OutLine("Memories: ");
  OutDecimal(Memory[0]);
  // Follows the memory chain from MemHead; the walk ends at a base outside Memory and, below, at a
  // link that does not move forward, so a looping chain cannot repeat forever.
  for (int m = MemHead; m > 0 && m < NextNetx; m = NetWord(m + MemNext)) {
    int b = NetWord(m + MemBase);
    if (b < kFirstMemBase || b >= Memory[0] || Memory[b] == 0) break;
    const int* r = Memory + b;
    Line line;
    // The word before a record's base holds the memory's name id.
    line << " " << b << ": " << SymText(Memory[b - 1]) << " ";
    for (int i = 1; i < r[MrLength] && b + i < MemTop; i++) {
      line << " " << r[i];
      // Words from MrInputs on are net positions, listed with the name found at each.
      if (i >= MrInputs) line << ":" << SymText(InvertedId(r[i]));
    }
    line.Write();
    FlushOut();
    int words = r[MrWords];
    const int* data = Memory + r[MrDataBase];
    for (int first = 0; first < words; first += 16) {
      Line dataLine;
      dataLine << "   " << first << ": ";
      bool allX = true;
      for (int i = first; i < first + 16 && i < words; i++) {
        if (data[i] == XWord) {
          dataLine << " X";
        } else {
          dataLine << " " << data[i];
          allX = false;
        }
      }
      // Rows of 16 words that are all X are skipped, but the last row is always written so the
      // memory's end shows.
      if (!allX || first + 16 >= words) dataLine.Write();
    }
    FlushOut();
    if (NetWord(m + MemNext) <= m) break;
  }
}

void ListStrings() {
  OutLine("");
  OutLine("==StringTable:");
  Line line;
  for (int at = 0; at < StrAt;) {
    const char* name = StringTable + at;
    int len = static_cast<int>(strnlen(name, static_cast<size_t>(StrAt - at)));
    if (!line.empty()) {
      if (line.length() > 70) {
        line.Write();
      } else {
        // Items are set in 25-column fields: a line of length 30 is padded to 50; once a line
        // passes 70 characters it is written first.
        line.PadTo((line.length() / 25 + 1) * 25);
      }
    }
    char item[kLineSize];
    item[0] = 0;
    AppendText(kLineSize, item, IntText(at));
    AppendText(kLineSize, item, " ");
    AppendText(kLineSize, item, name);
    line << item;
    // Strings are NUL-terminated and laid end to end, so the next starts one past the terminator.
    at += len + 1;
  }
  if (!line.empty()) line.Write();
  FlushOut();
}

void SymbolColumn(Line& line, int id) {
  line << " " << id << ": " << SymGet(id, SymLink) << " " << SymGet(id, SymNameAt) << "=" << SymText(id) << " "
       << SymGet(id, SymDefining) << " " << SymGet(id, SymNetPos);
}

void ListSymbols() {
  OutLine("");
  OutLine("==Symbols:");
  int count = SymAt / 4;
  int half = (count + 1) / 2;
  for (int i = 0; i < half; i++) {
    Line line;
    // Symbol ids step by 4. With 5 symbols half is 3, giving rows (0,12), (4,16) and (8).
    SymbolColumn(line, 4 * i);
    if (i + half < count) {
      line.PadTo(40);
      SymbolColumn(line, 4 * (i + half));
    }
    line.Write();
    FlushOut();
  }
}

void ListRawNetIndex() {
  OutLine("");
  OutLine("==NetIndex:");
  for (int pos = 1; pos < NextNetx;) {
    int end = RecordEnd(pos);
    if (end < 0) break;
    Line line;
    line << " " << pos << ":";
    for (int p = pos; p <= end; p++) line << " " << NetIndex[p];
    line.Write();
    FlushOut();
    pos = end + 1;
  }
  Line last;
  // The last line shows NextNetx, where the next record would begin.
  last << " " << NextNetx << ":";
  last.Write();
  FlushOut();
}

void ListHashTable() {
  OutLine("");
  OutLine("==HashTable:");
  Line line;
  bool used = false;
  for (int h = 0; h < kHashSize; h++) {
    if (HashTable[h] == 0) {
      line << ".";
    } else {
      line << " " << h << ": " << HashTable[h] << " ";
      used = true;
    }
    // A line is written only when it holds a used bucket, so runs of empty buckets leave no lines.
    if (line.length() > 60 || h == kHashSize - 1) {
      if (used) {
        line.Write();
        FlushOut();
      }
      line = Line();
      used = false;
    }
  }
}

void ListNetInvert() {
  OutLine("");
  for (int q = 0; q <= NetSize; q += 20) {
    Line line;
    if (q == 0) {
      line << "==NetInvert:";
    } else {
      line << " " << q << ":";
    }
    for (int i = 0; i < 20 && q + i <= NetSize; i++) {
      // Rows hold 20 values, with a wider gap after the tenth.
      if (i == 10) line << "  ";
      line << " " << NetInvert[q + i];
    }
    line.Write();
    FlushOut();
  }
}

void ListRawNetList() {
  OutLine("==NetList:");
  Line constants;
  constants << " 0: " << NetList[PosZero] << " 1: " << NetList[PosOne];
  constants.Write();
  for (int p = PosClkBar; p < NetSize && NetList[p] > 0;) {
    int id = InvertedId(p);
    Line line;
    line << " " << p;
    // The part above the low byte is printed unshifted, after a quote mark; the low byte follows a
    // backquote.
    if (id > 255) line << "'" << (id & ~0xFF);
    line << "`" << (id & 0xFF);
    if (id != 0) line << "/" << SymText(id);
    line << ":";
    for (int i = 1; i < NetList[p] && p + i <= NetSize; i++) line << " " << NetList[p + i];
    line.Write();
    FlushOut();
    p += NetList[p];
  }
  OutLine("");
  FlushOut();
}

}  // namespace

void DumpNet() {
  if (DebugLevel > 1) {
    // At DebugLevel 6 and above, the raw tables are listed before the NetIndex records.
    if (DebugLevel >= 6) {
      DumpNetTables();
    } else {
      OutLine("");
    }
    ListNetIndex();
  }
  if (NetList != nullptr && Memory != nullptr) {
    ListNodes();
    ListMemories();
  }
  OutLine("~~~~~~~~");
  OutLine("");
  OutLine(TraceHeading);
  FlushOut();
  HeadingCount = 0;
}

void DumpNetTables() {
  if (DebugLevel > 4) ListStrings();
  ListSymbols();
  ListRawNetIndex();
  if (DebugLevel > 7) ListHashTable();
  if (DebugLevel > 6 && NetInvert != nullptr) ListNetInvert();
  OutLine("");
  if (NetList != nullptr) ListRawNetList();
  FlushOut();
}
