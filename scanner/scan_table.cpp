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

// An index of the actions by their steps, so that finding an action's number does not
// compare it with every action made before (the table is built at every start).
constexpr int32_t kIndexSlots = 1024;  // a power of two, well above ActionCapacity
int32_t ActionIndex[kIndexSlots];       // action numbers; 0 marks a free slot

uint32_t HashOf(const ScanAction& steps) {
  uint32_t h = static_cast<uint32_t>(steps.count) * 0x9E3779B9u;
  for (int32_t i = 0; i < steps.count; ++i) {
    h = (h ^ static_cast<uint32_t>(steps.steps[i].step)) * 0x01000193u;
    h = (h ^ static_cast<uint32_t>(steps.steps[i].arg)) * 0x01000193u;
  }
  return h;
}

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
  uint32_t slot = HashOf(steps) & (kIndexSlots - 1);
  for (; ActionIndex[slot] != 0; slot = (slot + 1) & (kIndexSlots - 1)) {
    if (ScanActions[ActionIndex[slot]] == steps) return ActionIndex[slot];
  }
  if (ActionCount >= ActionCapacity) Fatal(kTooFewStates);
  ScanActions[ActionCount] = steps;
  ActionIndex[slot] = ActionCount;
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
  std::memset(ActionIndex, 0, sizeof ActionIndex);

  FillStartRow();
  FillTransitions();

  CharClass[0] = ClsLineEnd;
  for (const ClassMembers& m : kClassMembers) {
    for (const char* c = m.chars; *c != 0; ++c) CharClass[static_cast<uint8_t>(*c)] = m.cls;
  }
}
