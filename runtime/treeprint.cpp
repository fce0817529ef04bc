// The tree printer: every tree, leaf, set and symbol list that reaches the trace.
#include "runtime/treeprint.h"

#include "runtime/sets.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/tree.h"

// While 0, PrintEnvCell leaves out each cell's level.
int32_t ScopesOpened = 0;
Node* LastTracedEnv = nullptr;

namespace {

struct WatchSlot {
  Node* node;
  int32_t stamp;  // the trace line before which a full print is not repeated
};
// PrintTree tags a watched node with "{i}", i being its slot.
WatchSlot WatchSlots[WatchSlotCount];

// Bit 16 is set in the kind word of every node on the current print path; no kind 0 to 7 has it,
// so reaching a marked node again prints "..#>" and a cyclic tree ends.
constexpr int32_t PrintMark = 1 << 16;
// Below trace level 3, a watched node printed in full shows only as ".." for the next 120 trace
// lines.
constexpr int32_t WatchLines = 120;
constexpr int32_t NewLineIndent = 60;
// The first 20 indent groups are ". " and later ones are ".", so deep indents stay narrow.
constexpr int32_t WideDotGroups = 20;
constexpr int32_t ListOnlyDepth = 7777;  // a remaining depth from which chains print one link

int32_t AddWrapping(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Restores a node's kind word when its print is left, on every path.
struct KindRestore {
  Node* node;
  int32_t kind;
  ~KindRestore() { node->kind = kind; }
};

// Follows the rest links from set while the number stays inside the table; at r below 2 only the
// first member shows: members 5 and 7 print "{ 5..}".
void PrintSetMembers(int32_t set, int32_t r) {
  TracePrint("{");
  int32_t n = set;
  while (n > 0 && n <= SetCount && n < SetCapacity) {
    TraceIntSp(SetTable[n].value);
    n = SetTable[n].rest;
    if (n != 0 && r < 2) {
      TracePrint("..");
      break;
    }
  }
  TracePrint("}");
}

void PrintTreeNode(TreeNode* t, int32_t r, int32_t indent) {
  int32_t code = t->functor;
  PrintFunctor(code);
  // Functor codes 0 and 1 always show "=", and code 1 shows "=$"; other codes show their number
  // only at trace level 3 and above.
  if (TraceLevel >= 3 || code == 0 || code == 1) TracePrint("=");
  if (code == 1) {
    TracePrint("$");
  } else if (code >= 2 && TraceLevel >= 3) {
    TraceInt(code);
  }
  TracePrint(" ");
  int32_t arity = t->arity < 0 ? 0 : (t->arity > MaxArity ? MaxArity : t->arity);
  for (int32_t i = 1; i <= arity; i++) {
    if (i > 1) TracePrint(" ");
    // From ListOnlyDepth on, child 1 prints as "<..>" on the same line and the other children are
    // printed at depth 1001.
    if (r < ListOnlyDepth) {
      PrintTree(t->slot[i], r, AddWrapping(indent, 1));
    } else if (i == 1) {
      PrintTree(t->slot[i], 0, 99);
    } else {
      PrintTree(t->slot[i], 1001, AddWrapping(indent, 1));
    }
  }
  TracePrint(">");
  // The annotation follows ">" after "%", at depth 1, so only its head shows.
  if (t->slot[0] != nullptr) {
    TracePrint("%");
    PrintTree(t->slot[0], 1, 99);
  }
}

void PrintEnvCell(EnvCell* e, int32_t r, int32_t indent) {
  // The older cells are printed first, so a list reads oldest first; from ListOnlyDepth on they
  // are only "<..>".
  if (r >= ListOnlyDepth) {
    PrintTree(e->next, 0, 99);
  } else {
    PrintTree(e->next, r, indent);
  }
  TraceNewline();
  if (ScopesOpened) TraceIntSp(e->level);
  TracePrint(":");
  if (IsStringNumber(e->key)) {
    WriteString(e->key, 1);
  } else {
    TraceIntSp(e->key);
  }
  // The value's depth is capped by trace level: 1 at level 1 or less, 3 at 2, 9 at 3 and 4; at
  // level 2 with r 8 the value prints 3 deep.
  int32_t cap = TraceLevel <= 1 ? 1 : TraceLevel == 2 ? 3 : TraceLevel <= 4 ? 9 : r;
  PrintTree(e->value, r < cap ? r : cap, AddWrapping(indent, 1));
  TracePrint(">");
}

void PrintContents(Node* t, int32_t kind, int32_t r, int32_t indent) {
  switch (kind) {
    case KindEmpty:
      TracePrint("?>");
      return;
    case KindIntLeaf: {
      int32_t v = static_cast<Leaf*>(t)->value;
      TracePrint("int");
      TraceIntSp(v);
      if (IsStringNumber(v)) {
        TracePrint(" '");
        WriteString(v, 1);
        TracePrint("'");
      }
      TracePrint(">");
      return;
    }
    case KindTruth:
      TracePrint(static_cast<Leaf*>(t)->value > 0 ? "T>" : "F>");
      return;
    case KindNameLeaf: {
      int32_t v = static_cast<Leaf*>(t)->value;
      TracePrint("snam");
      TraceIntSp(v);
      if (IsStringNumber(v)) {
        TracePrint("=");
        WriteString(v, 1);
      }
      TracePrint(">");
      return;
    }
    case KindSet: {
      int32_t n = static_cast<Leaf*>(t)->value;
      TraceInt(n);
      if (TraceLevel >= 3) PrintSetMembers(n, r);
      TracePrint(">");
      return;
    }
    case KindTree:
      PrintTreeNode(static_cast<TreeNode*>(t), r, indent);
      return;
    case KindEnv:
      PrintEnvCell(static_cast<EnvCell*>(t), r, indent);
      return;
    case KindRecord: {
      NumberedRecord* rec = static_cast<NumberedRecord*>(t);
      TracePrint("@");
      TraceIntSp(rec->number);
      for (int i = 1; i <= 5; i++) {
        TracePrint("/");
        PrintTree(rec->slot[i], r, AddWrapping(indent, 1));
      }
      TracePrint(">");
      return;
    }
    default:
      TraceInt(kind);
      TracePrint("HUH?>");
      TraceNewline();
      TracePrint("=================================================");
      TraceNewline();
      return;
  }
}

}  // namespace

void ResetWatchSlots() {
  for (WatchSlot& w : WatchSlots) w = WatchSlot{nullptr, 0};
}

// Stamp 0 makes the next print of t a full one.
int WatchTree(Node* t, int32_t slot) {
  if (slot < 0 || slot >= WatchSlotCount) return 0;
  WatchSlots[slot] = WatchSlot{t, 0};
  return 1;
}

void PrintFunctor(int32_t code) {
  const char* name = FunctorName(code);
  if (name != nullptr) TracePrint(name);
}

void PrintTree(Node* t, int32_t depth, int32_t indent) {
  // Tags are checked before "<" is written, so an abbreviated node shows "{i}.." on the current
  // line.
  for (int32_t i = 0; i < WatchSlotCount; i++) {
    if (t == nullptr || WatchSlots[i].node != t) continue;
    TracePrint("{");
    TraceInt(i);
    TracePrint("}");
    if (TraceLevel < 3 && WatchSlots[i].stamp > TraceLineCount) {
      TracePrint("..");
      return;
    }
    WatchSlots[i].stamp = AddWrapping(TraceLineCount, WatchLines);
  }
  if (indent < NewLineIndent) {
    TraceNewline();
    for (int32_t g = 0; g < indent; g++) TracePrint(g < WideDotGroups ? ". " : ".");
  }
  TracePrint("<");
  if (t == nullptr) {
    TracePrint(">");
    return;
  }
  int32_t r = AddWrapping(depth, -1);
  if (depth <= 0) {  // r below 0, also for the lowest depth, where depth - 1 wraps
    TracePrint("..>");
    return;
  }
  if ((t->kind & PrintMark) != 0) {
    TracePrint("..#>");
    return;
  }
  int32_t kind = t->kind;
  // The destructor clears the mark on every return from PrintContents.
  KindRestore restore{t, kind};
  t->kind = kind | PrintMark;
  PrintContents(t, kind, r, indent);
}

// Each cell prints at depth 9999 from indent 0, on its own line, with its older cells shown as
// "<..>".
int DumpTable(Node* list) {
  for (EnvCell* cell = AsEnv(list); cell != nullptr; cell = AsEnv(cell->next)) {
    PrintTree(cell, 9999, 0);
  }
  PrintTree(nullptr, 9999, 0);
  return 1;
}

// The same list as last time prints 1 deep on the current line; another list prints 3 deep on new
// lines, but only above trace level 1.
void TraceEnv(Node* e) {
  if (e == LastTracedEnv) {
    PrintTree(e, 1, 99);
  } else if (TraceLevel > 1) {
    PrintTree(e, 3, 0);
  }
  TracePrint(";");
  LastTracedEnv = e;
}

// Above trace level 1 the tree prints 9 deep on new lines followed by ","; otherwise 1 deep on the
// current line.
void TraceTree(Node* t) {
  TraceCh(' ');
  if (TraceLevel > 1) {
    PrintTree(t, 9, 0);
    TracePrint(",");
  } else {
    PrintTree(t, 1, 99);
  }
}
