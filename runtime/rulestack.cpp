// The rule stack of the rule functions' groups.
#include "runtime/rulestack.h"

#include "runtime/fatal.h"

int32_t KivStack[KivCapacity];
int32_t KivDepth = 0;
int32_t KivHighWater = 0;
int32_t TokensTaken = 0;

void ResetKivStack() {
  KivDepth = 0;
  KivHighWater = 0;
  TokensTaken = 0;
}

void KivPush(int32_t v) {
  if (KivDepth < 0 || KivDepth >= KivCapacity) Fatal(" KivStack overflow error");
  KivStack[KivDepth] = v;
  KivDepth += 1;
  if (KivDepth > KivHighWater) KivHighWater = KivDepth;
}

int32_t KivPop() {
  if (KivDepth <= 0 || KivDepth > KivCapacity) Fatal(" KivStack underflow error");
  KivDepth -= 1;
  return KivStack[KivDepth];
}
