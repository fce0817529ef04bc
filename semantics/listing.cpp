// The symbol listing: one block of "! " lines in the output file per scope, naming where each
// variable of the scope lives and what kind of value it holds; and, in the trace at every
// trace level, a summary of every variable, named constant and function of the scope.
//
// Block: line end, "! " title ("@" without one), then per variable, newest first,
//   line end, "! ", mark, offset, " ", letter, " ", name
// and a closing line end. Marks: " " frame, "+" global area, "*" absolute address.
// Letters: I int, B boolean, C char, P reference, A array or String, ? anything else.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "runtime/streams.h"
#include "runtime/writers.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Make;
using sem::Val;

namespace {

// The byte that brackets each summary in the trace.
constexpr int kSummaryMark = 0xA5;

// One character into the output; at trace level 1 and above into the trace as well.
void Put(int c) {
  PutCh(OutStream, c);
  if (TraceLevel > 0) {
    if (c == '\r') {
      TraceNewline();
    } else {
      TraceCh(c);
    }
  }
}

void PutText(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) Put(*p);
}

// The mark of a place of{offset}(base); 0 when no case holds.
int MarkOf(Node* base) {
  if (base == nullptr) return ' ';
  if (Is(base, kGl)) return '+';
  if (TreeEq(base, Make(kIn, nullptr)) != 0) return ' ';
  if (Is(base, kBg)) return '+';
  if (Is(base, kCn)) return '*';
  return 0;
}

struct BasicTypes {
  Node* intType = nullptr;
  Node* booleanType = nullptr;
  Node* charType = nullptr;
};

char LetterOf(Node* env, const BasicTypes& basic, Node* t) {
  if (Assignable(env, basic.intType, t) != 0) return 'I';
  if (Assignable(env, basic.booleanType, t) != 0) return 'B';
  if (Assignable(env, basic.charType, t) != 0) return 'C';
  if (Is(t, kTy) && Is(At(t, 3), kPt)) return 'P';
  if (Is(t, kTy) && Is(At(t, 3), kAr)) return 'A';
  return '?';
}

// The summary of one item in the trace: a line end, 0xA5, a copy of the item without its
// name and its link to the item before it, and for a variable a second 0xA5.
void Summary(Node* item, Node* owner) {
  TraceNewline();
  TraceCh(kSummaryMark);
  if (Is(item, kVr)) {
    Make(kVr, nullptr, {nullptr, At(item, 2), owner, At(item, 4)});
    TraceCh(kSummaryMark);
  } else if (Is(item, kDf)) {
    Make(kDf, nullptr, {nullptr, At(item, 2), At(item, 3), At(item, 4)});
  } else {
    Make(kFn, nullptr, {nullptr, At(item, 2), At(item, 3), At(item, 4), At(item, 5)});
  }
}

}  // namespace

// ShoSyms(in env, title, level) =
//   From(1..4, env) line end "! " (title | "@")
//   { the next cell of env at level: a variable with an of place: its line and summary
//     | a named constant or function: its summary | anything else: nothing }
//   line end
int ShoSyms(Node* env, int32_t title, int32_t level) {
  Rule r("ShoSyms", EnvArg(env), IntArg(title), IntArg(level));
  BasicTypes basic;
  Node* stringType = nullptr;
  Node* owner = nullptr;
  int32_t found = 0;
  int32_t index = 0;
  Node* value = nullptr;
  int32_t cellLevel = 0;
  int32_t key = 0;
  const bool ok =
      From(KeyInt, env, &basic.intType, &found) && From(KeyBoolean, env, &basic.booleanType, &found) &&
      From(KeyChar, env, &basic.charType, &found) && From(KeyString, env, &stringType, &found) &&
      Do([&] {
        owner = Make(kUp, nullptr);
        Put('\r');
        PutText("! ");
        if (title > 0 && IsStringNumber(title)) {
          WriteString(title, 0);
        } else {
          Put('@');
        }
      }) &&
      r.Repeat([&] {
        return ixFrom(index, env, &value, &cellLevel, &key) && cellLevel == level && Do([&] { ++index; }) &&
               r.Choice(
                   [&] {
                     return key >= 1 && Is(value, kVr) && Is(At(value, 4), kOf) && Do([&] {
                              Node* place = At(value, 4);
                              Put('\r');
                              const int mark = MarkOf(At(place, 1));
                              if (mark == 0) return;
                              PutText("! ");
                              Put(mark);
                              OutInt(Val(place));
                              Put(' ');
                              Put(LetterOf(env, basic, At(value, 2)));
                              Put(' ');
                              WriteString(key, 0);
                              Summary(value, owner);
                            });
                   },
                   [&] { return key >= 1 && Is(value, kDf) && Do([&] { Summary(value, owner); }); },
                   [&] { return key >= 1 && Is(value, kFn) && Do([&] { Summary(value, owner); }); },
                   [&] { return true; });
      }) &&
      Do([&] { Put('\r'); });
  return r.Exit(ok);
}
