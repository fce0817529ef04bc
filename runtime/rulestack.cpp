// The rule stack of the rule functions' groups.
#include "runtime/rulestack.h"

#include "runtime/fatal.h"
#include "runtime/trace.h"

int32_t KivStack[KivCapacity];
int32_t KivDepth = 0;
int32_t KivHighWater = 0;
int32_t TokensTaken = 0;

void ResetKivStack() {
  KivDepth = 0;
  KivHighWater = 0;
  TokensTaken = 0;
}

void KivPushChecked(int32_t v) {
  if (KivDepth < 0 || KivDepth >= KivCapacity) Fatal(" KivStack overflow error");
  KivStack[KivDepth] = v;
  KivDepth += 1;
  if (KivDepth > KivHighWater) KivHighWater = KivDepth;
  if (TraceLevel >= KivTraceLevel) {
    // " depth#", then every entry from the bottom up to the new one, then ".".
    TraceIntSp(KivDepth - 1);
    TraceCh('#');
    for (int32_t i = 0; i < KivDepth; i++) TraceIntSp(KivStack[i]);
    TraceCh('.');
    TraceNewline();
  }
}

int32_t KivPopChecked() {
  if (KivDepth <= 0 || KivDepth > KivCapacity) Fatal(" KivStack underflow error");
  KivDepth -= 1;
  int32_t v = KivStack[KivDepth];
  if (TraceLevel >= KivTraceLevel) {
    TraceCh('^');
    TraceInt(v);
    PutStr(TraceStream, ". ");
  }
  return v;
}
