// Symbol lists: binding, scope levels and lookups, with their trace lines.
#include "runtime/symlist.h"

#include <cstdint>
#include <new>
#include <unordered_map>

#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"

namespace {

// " 'text'" after a key that names a string.
void TraceKeyText(int32_t key) {
  if (!IsStringNumber(key)) return;
  TracePrint(" '");
  WriteString(key, 1);
  TracePrint("'");
}

int32_t ListLevel(Node* list) { return LeftmostValue(list); }

// A lookup walks a list from its newest cell, and the global scope's list grows with the
// program: every function's lookups of global and built-in names would walk past all the
// declarations before them. So at some cells, about one in sixteen (chosen by the cell's
// address, the same for every walk that passes the cell), the result of a lookup of a key
// from that cell on is kept, and a later walk that reaches the cell takes it instead of
// walking on. Cells never change once made, so a kept result stays right.
struct KeptLookup {
  const EnvCell* cell;
  int32_t key;
  bool operator==(const KeptLookup& o) const { return cell == o.cell && key == o.key; }
};
struct KeptLookupHash {
  size_t operator()(const KeptLookup& k) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k.cell)) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(k.key)) << 40);
    return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull >> 16);
  }
};
std::unordered_map<KeptLookup, EnvCell*, KeptLookupHash>& Kept() {
  static auto* kept = new std::unordered_map<KeptLookup, EnvCell*, KeptLookupHash>();
  return *kept;
}

bool KeepsLookups(const EnvCell* cell) {
  uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(cell)) >> 4;
  return (a * 0x9E3779B97F4A7C15ull) >> 60 == 0;
}

// The newest cell binding key in list, or null.
EnvCell* Lookup(int32_t key, Node* list) {
  constexpr int MaxPassed = 64;
  const EnvCell* passed[MaxPassed];  // cells that keep lookups, passed on the way
  int count = 0;
  EnvCell* found = nullptr;
  for (EnvCell* cell = AsEnv(list); cell != nullptr; cell = AsEnv(cell->next)) {
    if (cell->key == key) {
      found = cell;
      break;
    }
    if (KeepsLookups(cell)) {
      auto kept = Kept().find(KeptLookup{cell, key});
      if (kept != Kept().end()) {
        found = kept->second;
        break;
      }
      if (count < MaxPassed) passed[count++] = cell;
    }
  }
  for (int i = 0; i < count; i++) Kept()[KeptLookup{passed[i], key}] = found;
  return found;
}

}  // namespace

void ForgetKeptLookups() { Kept().clear(); }

int into(int32_t key, Node* list, Node* value, Node** out) {
  int32_t level = ListLevel(list);
  bool refused = false;
  if (key == 0) {
    level = static_cast<int32_t>(static_cast<uint32_t>(level) + 1u);
  } else {
    for (EnvCell* cell = AsEnv(list); cell != nullptr && cell->level == level;
         cell = AsEnv(cell->next)) {
      if (cell->key == key) {
        refused = true;
        break;
      }
    }
  }
  if (TraceLevel > 0) {
    TracePrint("*into:");
    TraceIntSp(key);
    TraceKeyText(key);
    TracePrint(",");
    TraceIntSp(level);
    TracePrint(",");
    if (refused) TracePrint("=F,");
    TraceTree(value);
    TraceNewline();
  }
  *out = nullptr;
  if (refused) return 0;
  EnvCell* cell = new (NodeStorage(sizeof(EnvCell))) EnvCell{};
  cell->kind = KindEnv;
  cell->level = level;
  cell->key = key;
  cell->value = value;
  cell->next = list;
  CountNode();
  *out = cell;
  return 1;
}

int open(Node* list, Node** out) {
  int result = into(0, list, nullptr, out);
  ScopesOpened = 1;
  if (TraceLevel > 0) {
    TracePrint("*open+");
    TraceInt(ListLevel(*out));
    TracePrint("*");
  }
  return result;
}

int From(int32_t key, Node* list, Node** value, int32_t* level) {
  *value = nullptr;
  *level = 0;
  if (TraceLevel > 1) {
    TracePrint("*From:");
    TraceIntSp(key);
    TraceKeyText(key);
    TracePrint(",");
    if (list != nullptr) TraceEnv(list);
  }
  EnvCell* found = Lookup(key, list);
  if (found != nullptr) {
    *value = found->value;
    *level = found->level;
  }
  if (TraceLevel > 1) {
    TracePrint(" =");
    if (found != nullptr) {
      TraceIntSp(found->level);
      TracePrint(",");
      TraceTree(found->value);
    } else {
      TracePrint("F");
    }
    TraceNewline();
  }
  return found != nullptr ? 1 : 0;
}

int ixFrom(int32_t i, Node* list, Node** value, int32_t* level, int32_t* key) {
  *value = nullptr;
  *level = 0;
  if (TraceLevel > 1) {
    TracePrint("*ixFrom:");
    TraceIntSp(i);
    TracePrint(",");
    if (list != nullptr) TraceEnv(list);
  }
  EnvCell* cell = i < 0 ? nullptr : AsEnv(list);
  for (int32_t step = 0; cell != nullptr && step < i; step++) cell = AsEnv(cell->next);
  if (cell != nullptr) {
    *value = cell->value;
    *level = cell->level;
    *key = cell->key;
  }
  if (TraceLevel > 1) {
    TracePrint(" =");
    if (cell != nullptr) {
      TraceIntSp(cell->level);
      TracePrint(":");
      TraceIntSp(cell->key);
      TraceKeyText(cell->key);
      TracePrint(",");
      TraceTree(cell->value);
    } else {
      TracePrint("F");
    }
    TraceNewline();
  }
  return cell != nullptr ? 1 : 0;
}
