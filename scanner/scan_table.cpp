// Storage of the scanner's automaton, its actions and its character classes.
#include "scanner/scan_table.h"

#include <cstring>

#include "runtime/fatal.h"

int32_t CharClass[128];
TransitionCell TransitionTable[CellCapacity];
int32_t TransitionRowWidth = 0;
int32_t TransitionCapacity = 0;
uint8_t TransitionWrites[CellCapacity];
ScanAction ScanActions[ActionCapacity];
int32_t ActionCount = 0;

namespace {

constexpr const char* kTooFewStates = "Egad! Too few states";

}  // namespace

ScanAction::ScanAction(std::initializer_list<ScanStep> list) {
  for (const ScanStep& s : list) {
    if (count >= MaxActionSteps) Fatal(kTooFewStates);
    steps[count++] = s;
  }
}

ScanAction ScanAction::operator+(const ScanAction& then) const {
  ScanAction joined = *this;
  for (int32_t i = 0; i < then.count; ++i) {
    if (joined.count >= MaxActionSteps) Fatal(kTooFewStates);
    joined.steps[joined.count++] = then.steps[i];
  }
  return joined;
}

bool ScanAction::operator==(const ScanAction& other) const {
  if (count != other.count) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (steps[i].step != other.steps[i].step || steps[i].arg != other.steps[i].arg) return false;
  }
  return true;
}

int32_t ActionNumber(const ScanAction& steps) {
  for (int32_t a = 1; a < ActionCount; ++a) {
    if (ScanActions[a] == steps) return a;
  }
  if (ActionCount >= ActionCapacity) Fatal(kTooFewStates);
  ScanActions[ActionCount] = steps;
  return ActionCount++;
}

void SetTransition(int32_t state, int32_t cls, int32_t action, int32_t next) {
  const int64_t index = int64_t{state} * TransitionRowWidth + cls;
  if (state < 0 || cls < 0 || cls >= TransitionRowWidth || index >= TransitionCapacity ||
      index >= CellCapacity) {
    Fatal(kTooFewStates);
  }
  TransitionTable[index] = {action, next};
  if (TransitionWrites[index] < 255) ++TransitionWrites[index];
}

void BuildScanTable() {
  std::memset(TransitionTable, 0, sizeof TransitionTable);
  std::memset(TransitionWrites, 0, sizeof TransitionWrites);
  ScanActions[0] = ScanAction{};
  ActionCount = 1;  // action 0 names no sequence

  FillStartRow();
  FillTransitions();

  CharClass[0] = ClsLineEnd;
  for (const ClassMembers& m : kClassMembers) {
    for (const char* c = m.chars; *c != 0; ++c) CharClass[static_cast<uint8_t>(*c)] = m.cls;
  }
}
