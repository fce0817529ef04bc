// Symbol lists: binding, scope levels and lookups, with their trace lines.
#include "runtime/symlist.h"

#include <new>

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

}  // namespace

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
  EnvCell* found = nullptr;
  for (EnvCell* cell = AsEnv(list); cell != nullptr; cell = AsEnv(cell->next)) {
    if (cell->key == key) {
      found = cell;
      break;
    }
  }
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
