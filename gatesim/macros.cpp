#include "gatesim/macros.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gatesim/netindex.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

namespace {

// The id of prefix + "." + suffix.
int InternJoined(const std::string& prefix, const char* suffix) {
  std::string name = prefix;
  name += '.';
  name += suffix;
  return InternName(name.c_str());
}

void DebugLine(int level, const char* label, int a, const char* sep, int b) {
  if (DebugLevel <= level) return;
  OutText(label);
  OutDecimal(a);
  OutText(sep);
  OutDecimal(b);
  FlushOut();
}

}  // namespace

bool IsChipName(int id) {
  int def = SymGet(id, SymDefining);
  return def > 0 && NetWord(def) == CHIP;
}

void ChipStatement(const Statement& st) {
  // A count not read whole is reported, and the definition opens without
  // inputs so that its body and END still pair up.
  int inputs = 0;
  if (st.count() >= 3) RefusedNumber(ReadDecimal(st.word(3), inputs));
  int outputs = st.count() > 3 ? st.count() - 3 : 0;
  DebugLine(1, " CHIP ", inputs, ",", NextNetx);
  std::vector<int> names;
  for (int k = 4; k <= st.count(); k++) {
    int id = InternName(st.word(k));
    names.push_back(id == 0 ? static_cast<int>(IdX) : id);
  }
  if (!NetIndexFits(7 + 5 * outputs)) return;
  int record = NextNetx;
  SymSet(st.id1, SymDefining, record);
  PutNetWord(CHIP);
  PutNetWord(st.id1);
  PutNetWord(inputs);
  PutNetWord(record + 7 + outputs);
  PutNetWord(0);
  PutNetWord(outputs);
  for (int id : names) PutNetWord(id);
  PutNetWord(-1);
  OpenChip = record;
  // Output k is the body-local name "k", an alias of the k-th listed name.
  for (int k = 0; k < outputs; k++) {
    int alias = InternName(IntText(k));
    PutNetWord(EQU);
    PutNetWord(-alias);
    PutNetWord(StoredName(names[static_cast<size_t>(k)]));
    PutNetWord(-1);
  }
}

void EndStatement(const Statement& st) {
  if (st.count() > 2) ReportWithLine(" Excess inputs ignored: ");
  int chipName = OpenChip > 0 ? NetWord(OpenChip + RecName) : 0;
  if (OpenChip > 0 && st.id1 == chipName) {
    NetIndex[OpenChip + ChipBodyEnd] = NextNetx;
  } else {
    ReportError("Name mismatch in CHIP END ");
    OutText(SymText(chipName));
    OutText("/");
    OutText(LastLine());
    FlushOut();
  }
  if (OpenChip <= 0) return;
  // Free the body's local names for later definitions and the netlist.
  int pos = NetWord(OpenChip + ChipBodyStart);
  while (pos > 0 && pos < NextNetx) {
    int len = RecordLength(pos);
    if (len == 0) break;
    int kind = NetIndex[pos];
    int name = NetIndex[pos + RecName];
    if ((kind == EQU || kind == GATE) && name < 0 && SymGet(name, SymDefining) == pos) SymSet(name, SymDefining, 0);
    pos += len;
  }
  OpenChip = 0;
}

void InstanceStatement(const Statement& st) {
  int chip = SymGet(st.id2, SymDefining);
  // The open definition has no body yet: its instance would copy nothing.
  if (chip == OpenChip) return ReportWithLine("Invalid CHIP component: ");
  int inputs = NetWord(chip + ChipInputs);
  int bodyStart = NetWord(chip + ChipBodyStart);
  int bodyEnd = NetWord(chip + ChipBodyEnd);
  int given = st.count() - 2;
  std::string inst = st.word(1);
  std::string chipName = SymText(st.id2);

  std::vector<int> targets;
  for (int k = 3; k <= st.count(); k++) targets.push_back(InternName(st.word(k)));
  int64_t body = bodyEnd > bodyStart ? bodyEnd - bodyStart : 0;
  if (inputs < 0 || !NetIndexFits(static_cast<int>(std::min<int64_t>(4 + 4 * static_cast<int64_t>(inputs) + body, kNetIndexSize + 1)))) return;

  bool clash = false;
  int zero = InternJoined(inst, "0");
  SymSet(st.id1, SymDefining, NextNetx);
  PutNetWord(EQU);
  PutNetWord(StoredName(st.id1));
  PutNetWord(StoredName(zero));
  PutNetWord(-1);

  if (given > inputs) {
    ReportWithLine(" Excess inputs ignored: ");
  } else if (given < inputs && st.id2 != RenumSym) {
    ReportWithLine(" Undefined inputs set to X: ");
  }

  // Input k: inst.Chip.k, an alias of the k-th net given (X when none).
  std::string inputPrefix = inst + "." + chipName;
  for (int k = 0; k < inputs; k++) {
    int alias = InternJoined(inputPrefix, IntText(k));
    // A name defined before keeps its definition; the alias is left out.
    if (SymGet(alias, SymDefining) != 0) {
      clash = true;
      continue;
    }
    SymSet(alias, SymDefining, NextNetx);
    int target = k < given ? targets[static_cast<size_t>(k)] : static_cast<int>(IdX);
    PutNetWord(EQU);
    PutNetWord(StoredName(alias));
    PutNetWord(StoredName(target));
    PutNetWord(-1);
  }
  DebugLine(1, " Macro ", bodyStart, ",", chip);

  // Copy the body, renaming every local name after the instance.
  int pos = bodyStart;
  while (pos > 0 && pos < bodyEnd) {
    int len = RecordLength(pos);
    if (len == 0) break;
    int kind = NetIndex[pos];
    int copy = NextNetx;
    // The record's own name, renamed when it is local. A name defined before
    // keeps its definition, and this copy is left out: it would otherwise
    // take the other's net position.
    int ownName = NetIndex[pos + RecName];
    bool ownLocal = ownName < -1;
    int ownRenamed = ownLocal ? InternJoined(inst, SymText(ownName)) : 0;
    if (ownLocal && ownRenamed > kLastReservedId && SymGet(ownRenamed, SymDefining) != 0) {
      clash = true;
      pos += len;
      continue;
    }
    int reserved = 0;
    if (kind == GATE && OpenChip == 0) {
      reserved = NetSize;
      NetSize += 2;
    }
    for (int i = 0; i < len; i++) {
      int word = NetIndex[pos + i];
      bool local = i > RecKind && word < -1 && (kind != DATA || i == RecName);
      if (local) {
        int renamed = i == RecName ? ownRenamed : InternJoined(inst, SymText(word));
        if (i == RecName && renamed > kLastReservedId) {
          SymSet(renamed, SymDefining, copy);
          if (kind == GATE && reserved > 0) SymSet(renamed, SymNetPos, reserved);
          if (DebugLevel > 3) {
            OutText(" ~ ");
            OutDecimal(copy);
            OutText(": ");
            OutDecimal(renamed);
            OutText("=");
            OutDecimal(reserved);
            FlushOut();
          }
        }
        word = StoredName(renamed);
      }
      PutNetWord(word);
      if (kind == GATE && OpenChip == 0 && i > RecName && i < len - 1) NetSize++;
    }
    pos += len;
  }
  if (clash) ReportWithLine("Name already defined: ");
}
