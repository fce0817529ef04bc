// The rule frame: entry and exit trace lines, groups on the rule stack, the reporter.
#include "rules/frame.h"

#include <string>

#include "runtime/fatal.h"
#include "runtime/rulestack.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "runtime/writers.h"

namespace {

int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void Mark(const char* text) {
  if (TraceLevel > 0) TracePrint(text);
}

// Group entry: the armed number and the token count are saved and both start again at 0.
void PushPair(int32_t& errorNumber) {
  KivPush(errorNumber);
  errorNumber = 0;
  KivPush(TokensTaken);
  TokensTaken = 0;
}

// Group exit: the saved count is added back and the saved number restored.
void PopPair(int32_t& errorNumber) {
  TokensTaken = Add32(TokensTaken, KivPop());
  errorNumber = KivPop();
}

// The n pairs of a run of alternatives at once: the saved number and count, then n - 1 pairs
// of zeros, as n PushPair calls leave them. Only where no push is traced and all fit; else
// one pair at a time, so that a full stack ends the compile at the same push.
void PushPairs(int32_t& errorNumber, size_t n) {
  const int64_t entries = 2 * static_cast<int64_t>(n);
  if (TraceLevel >= KivTraceLevel || KivDepth < 0 || KivDepth + entries > KivCapacity) {
    for (size_t k = 0; k < n; ++k) PushPair(errorNumber);
    return;
  }
  int32_t* top = KivStack + KivDepth;
  top[0] = errorNumber;
  top[1] = TokensTaken;
  for (int64_t k = 2; k < entries; ++k) top[k] = 0;
  KivDepth += static_cast<int32_t>(entries);
  if (KivDepth > KivHighWater) KivHighWater = KivDepth;
  errorNumber = 0;
  TokensTaken = 0;
}

// The n pairs on top popped as n PopPair calls would: the upper pairs hold zeros, so only the
// lowest restores anything.
void PopPairs(int32_t& errorNumber, size_t n) {
  const int64_t entries = 2 * static_cast<int64_t>(n);
  if (n == 0) return;
  if (TraceLevel >= KivTraceLevel || KivDepth > KivCapacity || KivDepth < entries) {
    for (size_t k = 0; k < n; ++k) PopPair(errorNumber);
    return;
  }
  KivDepth -= static_cast<int32_t>(entries);
  const int32_t* bottom = KivStack + KivDepth;
  TokensTaken = Add32(TokensTaken, bottom[1]);
  errorNumber = bottom[0];
}

// A part that failed after taking a token cannot be given back.
void FailIfTokensTaken() {
  if (TokensTaken > 0) Fatal(" syntax error");
}

// "+Name" or "-Name" as one trace text.
void TraceRuleName(char sign, const char* name) {
  char text[96];
  size_t n = 0;
  text[n++] = sign;
  for (const char* p = name; *p != '\0' && n < sizeof text - 1; ++p) text[n++] = *p;
  text[n] = '\0';
  TracePrint(text);
}

void TraceEnvAttr(Node* e) {
  if (e == LastTracedEnv) {
    PrintTree(e, 1, 99);
  } else if (TraceLevel >= 5) {
    PrintTree(e, 999, 0);
  } else if (TraceLevel >= 2) {
    PrintTree(e, 3, 0);
  }
  TracePrint(";");
  LastTracedEnv = e;
}

}  // namespace

void TraceAttr(const TraceArg& a) {
  switch (a.kind) {
    case AttrKind::Tree:
      TraceTree(a.nodeAt != nullptr ? *a.nodeAt : a.node);
      break;
    case AttrKind::Env:
      TraceEnvAttr(a.nodeAt != nullptr ? *a.nodeAt : a.node);
      break;
    case AttrKind::Int:
      TraceIntSp(a.valueAt != nullptr ? *a.valueAt : a.value);
      break;
    case AttrKind::Bool:
      TraceBool(a.valueAt != nullptr ? *a.valueAt : a.value);
      break;
  }
}

void RuleBase::Enter(const TraceArg* ins, size_t count) const {
  if (TraceLevel <= 0) return;
  TraceRuleName('+', name_);
  for (size_t i = 0; i < count; ++i) TraceAttr(ins[i]);
  TraceNewline();
}

int RuleBase::ExitWith(bool ok, const TraceArg* outs, size_t count) {
  if (!ok) Report(errorNumber_);
  if (TraceLevel > 0) {
    TraceRuleName('-', name_);
    if (ok) {
      for (size_t i = 0; i < count; ++i) TraceAttr(outs[i]);
    } else {
      TracePrint("  ----");
    }
    TraceBool(ok ? 1 : 0);
    TraceNewline();
  }
  return ok ? 1 : 0;
}

// n alternatives as the nested two-way groups ((A1 | A2) | A3) ...: all n-1 pairs are
// pushed at entry (the outermost holds the saved number and count, the others 0 and 0),
// and each pair is popped when the two-way group that owns it is done.
bool RuleBase::Alternatives(bool mark, const GroupBody* alts, size_t count) {
  PushPairs(errorNumber_, count - 1);
  if (mark) Mark("'");
  size_t pairs = count - 1;
  for (size_t i = 0; i < count; ++i) {
    if (alts[i]()) {
      PopPairs(errorNumber_, pairs);
      return true;
    }
    Report(errorNumber_);
    if (i > 0) {
      // The last alternative of a two-way group failed: so did the group.
      FailIfTokensTaken();
      PopPair(errorNumber_);
      --pairs;
      Report(errorNumber_);
      if (pairs == 0) return false;
      // That group is the first alternative of the next one out.
      Report(errorNumber_);
    }
    errorNumber_ = 0;
    FailIfTokensTaken();
    Mark("|");
  }
  return false;  // not reached: the last alternative empties the pairs
}

bool RuleBase::Option(GroupBody body) {
  PushPair(errorNumber_);
  Mark("'");
  if (!body()) {
    Report(errorNumber_);
    FailIfTokensTaken();
    Mark("|");
  }
  PopPair(errorNumber_);
  return true;
}

bool RuleBase::Repeat(GroupBody body) {
  KivPush(errorNumber_);
  KivPush(TokensTaken);
  for (;;) {
    errorNumber_ = 0;
    TokensTaken = 0;
    Mark("(");
    const bool ok = body();
    if (!ok) Report(errorNumber_);
    Mark(")*");
    if (TokensTaken > 0) {
      if (!ok) Fatal(" syntax error");
      KivPush(Add32(KivPop(), TokensTaken));
    }
    if (!ok) break;
  }
  TokensTaken = KivPop();
  errorNumber_ = KivPop();
  return true;
}

// Saved number, saved count and the count of the elements (separators not counted).
bool RuleBase::List(Terminal separator, GroupBody element) {
  KivPush(errorNumber_);
  errorNumber_ = 0;
  KivPush(TokensTaken);
  KivPush(0);
  bool ok = true;
  do {
    errorNumber_ = 0;
    TokensTaken = 0;
    Mark("(");
    ok = element();
    if (!ok) Report(errorNumber_);
    Mark(")$");
    if (ok) KivPush(Add32(KivPop(), TokensTaken));
  } while (ok && Tok(separator));
  const int32_t failedElementTokens = ok ? 0 : TokensTaken;
  TokensTaken = KivPop();
  // Tokens taken by the failing element itself count as well: they are gone too.
  if (!ok && (TokensTaken > 0 || failedElementTokens > 0)) Fatal(" syntax error");
  PopPair(errorNumber_);
  return ok;
}

int ReportMessageText(const Message* table, size_t count, int32_t err, const int32_t* names,
                      size_t nameCount, const int32_t* number) {
  if (err <= 0) return 0;
  const Message* message = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (table[i].number == err) {
      message = &table[i];
      break;
    }
  }
  if (message == nullptr) Fatal("Nested error");
  if (TraceLevel > 0) TraceNewline();
  PutCh(OutStream, '\r');
  std::string part;
  for (const char* p = message->text; *p != '\0'; ++p) {
    if (p[0] != '%' || p[1] < '1' || p[1] > '9') {
      part += *p;
      continue;
    }
    if (!part.empty()) OutStr(part.c_str());
    part.clear();
    const size_t which = static_cast<size_t>(p[1] - '1');
    ++p;
    if (which >= nameCount || !IsStringNumber(names[which])) Fatal("Nested error");
    WriteString(names[which], 0);
  }
  if (!part.empty()) OutStr(part.c_str());
  if (number != nullptr) OutInt(*number);
  Fatal("Nested error");
}
