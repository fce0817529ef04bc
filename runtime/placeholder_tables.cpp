// Minimal definitions of the run-time tables until their own modules replace them.
#include "runtime/rulestack.h"
#include "runtime/sets.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"

int32_t KivStack[KivCapacity];
int32_t KivDepth = 0;
int32_t KivHighWater = 0;
int32_t TokensTaken = 0;
void ResetKivStack() { KivDepth = 0; KivHighWater = 0; }

int32_t EndStrs = 0;
int32_t EndChars = 0;
void ResetStringTables() { EndChars = 1; EndStrs = 30; }

int32_t SetCount = 0;
void ResetSetTable() { SetCount = 0; }

Node* LastTracedEnv = nullptr;
void ResetWatchSlots() {}
void TraceEnv(Node*) {}
void TraceTree(Node*) {}
