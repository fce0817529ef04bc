// The rule frame: the one shape of every grammar, semantic and code-generation rule.
//
// A rule function states only its elements in order; the frame supplies the rest:
//
//   // ParExpn(in env; out tree, type, lo, hi) = "(" Expression(env; tree, type, lo, hi) !1 ")"
//   int ParExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
//     Rule r("ParExpn", ParExpnErr, EnvArg(env));
//     bool ok = Tok("(") && Expression(env, tree, type, lo, hi) && r.Arm(1) && Tok(")");
//     return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
//   }
//
// - `Rule r(name, reporter, inputs...)` starts the call: error number 0 and, at trace level
//   1 and above, the entry line "+name" with the inputs in the order given (list them in
//   the trace order that the rule's description gives). Leave out the reporter for a rule
//   without messages.
// - Elements are joined with && so that the first one that fails ends the sequence:
//   `Tok("text")` a terminal, acceptors and sub-rules by their calls, predicates as plain
//   tests, `r.Arm(n)` an error annotation, `Do([&] { ... })` an action.
// - Groups take their bodies as lambdas: `r.Choice(a, b, ...)` (no entry mark),
//   `r.MarkedChoice(a, b, ...)` (entry mark "'"), `r.Option(body)`, `r.Repeat(body)` and
//   `r.List(",", element)` (one or more elements with a separator, marks "(" and ")$").
// - `return r.Exit(ok, outputs...)` reports a failed sequence through the reporter, writes
//   the exit line with the outputs in the order given and returns 1 or 0.
//
// A sequence (the rule's body, an alternative, an option body, an iteration, a list element)
// must give false as soon as one of its elements fails, with nothing written in between: the
// frame then calls the reporter with the armed number at that point. Group bodies are
// referenced only while their group runs; write them inline.
//
// A reporter is a function `XErr(names..., err)` whose body is one call of ReportMessage
// with the rule's message table (data: number and text, "%1".."%9" for the names). A rule
// whose messages splice names declares those locals (0 until read) before `Rule r` and
// passes a lambda: `[&](int32_t e) { return XErr(package, member, e); }`.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "rules/terminals.h"
#include "runtime/rulestack.h"
#include "scanner/scanner.h"

struct Node;

// ---- Attributes as the trace lines show them ----

enum class AttrKind : uint8_t { Tree, Env, Int, Bool };

// One attribute for the entry or exit line: an input by value, or an output through the
// caller's pointer, read only when the exit line is written.
struct TraceArg {
  AttrKind kind = AttrKind::Int;
  Node* node = nullptr;
  Node* const* nodeAt = nullptr;
  int32_t value = 0;
  const int32_t* valueAt = nullptr;
};

inline TraceArg TreeArg(Node* t) { return {AttrKind::Tree, t, nullptr, 0, nullptr}; }
inline TraceArg TreeArg(std::nullptr_t) { return {AttrKind::Tree, nullptr, nullptr, 0, nullptr}; }
inline TraceArg TreeArg(Node* const* t) { return {AttrKind::Tree, nullptr, t, 0, nullptr}; }
inline TraceArg EnvArg(Node* e) { return {AttrKind::Env, e, nullptr, 0, nullptr}; }
inline TraceArg EnvArg(std::nullptr_t) { return {AttrKind::Env, nullptr, nullptr, 0, nullptr}; }
inline TraceArg EnvArg(Node* const* e) { return {AttrKind::Env, nullptr, e, 0, nullptr}; }
inline TraceArg IntArg(int32_t v) { return {AttrKind::Int, nullptr, nullptr, v, nullptr}; }
inline TraceArg IntArg(const int32_t* v) { return {AttrKind::Int, nullptr, nullptr, 0, v}; }
inline TraceArg BoolArg(int32_t b) { return {AttrKind::Bool, nullptr, nullptr, b, nullptr}; }
inline TraceArg BoolArg(const int32_t* b) { return {AttrKind::Bool, nullptr, nullptr, 0, b}; }

// Writes one attribute by its kind; a symbol list also becomes LastTracedEnv.
void TraceAttr(const TraceArg& a);

// ---- Elements ----

// A terminal: the current token matches the code of the text (taken and counted) or not.
inline bool Tok(Terminal t) { return MatchToken(t.code) != 0; }

// An action: runs and never fails.
template <class F>
inline bool Do(F&& action) {
  action();
  return true;
}

// A group body: a non-owning reference to a callable that returns whether it matched.
class GroupBody {
 public:
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, GroupBody>)
  GroupBody(F&& f)  // NOLINT: implicit, so that lambdas pass straight in
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_(&Invoke<std::remove_reference_t<F>>) {}
  bool operator()() const { return call_(obj_); }

 private:
  template <class F>
  static bool Invoke(void* f) {
    return static_cast<bool>((*static_cast<F*>(f))());
  }

  void* obj_;
  bool (*call_)(void*);
};

// ---- Reporters and their message tables ----

// One numbered message. "%1" to "%9" splice the reporter's names, in its parameter order.
struct Message {
  int32_t number;
  const char* text;
};

// The reporter of every rule: 0 for err <= 0; otherwise the message err (line break, its
// texts and names, up to the first name that is no string number), the number in decimal
// when one is given (and every name was written), and "Nested error".
// Every group exit calls a reporter, so the common case (err <= 0) is inline.
int ReportMessageText(const Message* table, size_t count, int32_t err, const int32_t* names,
                      size_t nameCount, const int32_t* number);
inline int ReportMessage(const Message* table, size_t count, int32_t err, const int32_t* names,
                         size_t nameCount, const int32_t* number = nullptr) {
  return err <= 0 ? 0 : ReportMessageText(table, count, err, names, nameCount, number);
}

template <size_t N>
int ReportMessage(const Message (&table)[N], int32_t err, std::initializer_list<int32_t> names = {}) {
  return ReportMessage(table, N, err, names.begin(), names.size());
}

// A reporter whose messages end with a number (an address, a line).
template <size_t N>
int ReportNumbered(const Message (&table)[N], int32_t err, std::initializer_list<int32_t> names,
                   int32_t number) {
  return ReportMessage(table, N, err, names.begin(), names.size(), &number);
}

// The reporter of a rule without messages: 0 for err <= 0, "Nested error" otherwise.
struct NoMessages {
  int operator()(int32_t err) const { return ReportMessage(nullptr, 0, err, nullptr, 0); }
};

// ---- The call of a rule ----

class RuleBase {
 public:
  RuleBase(const RuleBase&) = delete;
  RuleBase& operator=(const RuleBase&) = delete;

  // Error annotation !n: a failure from here on reports message n.
  bool Arm(int32_t n) {
    errorNumber_ = n;
    return true;
  }
  int32_t ErrorNumber() const { return errorNumber_; }

  // Alternatives tried in order; n alternatives nest as n-1 two-way groups, first two
  // innermost. Choice writes no entry mark, MarkedChoice writes "'".
  template <class... Alts>
  bool Choice(Alts&&... alts) {
    static_assert(sizeof...(Alts) >= 2, "a choice has two alternatives or more");
    const GroupBody bodies[] = {GroupBody(alts)...};
    return Alternatives(false, bodies, sizeof...(Alts));
  }
  template <class... Alts>
  bool MarkedChoice(Alts&&... alts) {
    static_assert(sizeof...(Alts) >= 2, "a choice has two alternatives or more");
    const GroupBody bodies[] = {GroupBody(alts)...};
    return Alternatives(true, bodies, sizeof...(Alts));
  }

  // [ body ]: always matches; a body that fails after taking a token ends the compile.
  bool Option(GroupBody body);
  // { body }: iterations while the body matches; always matches.
  bool Repeat(GroupBody body);
  // element { separator element }: matches when every element did; an element that fails
  // after any element or token of the list was taken ends the compile.
  bool List(Terminal separator, GroupBody element);

  // The end of the call: a failed sequence goes to the reporter, then the exit line.
  template <class... Outs>
  int Exit(bool ok, const Outs&... outs) {
    const TraceArg args[sizeof...(Outs) + 1] = {outs...};
    return ExitWith(ok, args, sizeof...(Outs));
  }

  // Every reporter returns 0 at once for err <= 0, so such a call is not made.
  void Report(int32_t err) const {
    if (err > 0) report_(reporter_, err);
  }

 protected:
  RuleBase(const char* name, int (*report)(const void*, int32_t), const void* reporter)
      : name_(name), report_(report), reporter_(reporter) {}
  void Enter(const TraceArg* ins, size_t count) const;

 private:
  bool Alternatives(bool mark, const GroupBody* alts, size_t count);
  int ExitWith(bool ok, const TraceArg* outs, size_t count);

  int32_t errorNumber_ = 0;
  const char* name_;
  int (*report_)(const void*, int32_t);
  const void* reporter_;
};

template <class R = NoMessages>
  requires(!std::same_as<R, TraceArg>)
class Rule : public RuleBase {
 public:
  template <class... Ins>
    requires(std::same_as<Ins, TraceArg> && ...)
  Rule(const char* name, R reporter, const Ins&... ins)
      : RuleBase(name, &Call, std::addressof(reporter_)), reporter_(reporter) {
    const TraceArg args[sizeof...(Ins) + 1] = {ins...};
    Enter(args, sizeof...(Ins));
  }
  template <class... Ins>
    requires(std::same_as<R, NoMessages> && (std::same_as<Ins, TraceArg> && ...))
  explicit Rule(const char* name, const Ins&... ins)
      : RuleBase(name, &Call, std::addressof(reporter_)) {
    const TraceArg args[sizeof...(Ins) + 1] = {ins...};
    Enter(args, sizeof...(Ins));
  }

 private:
  static int Call(const void* reporter, int32_t err) { return (*static_cast<const R*>(reporter))(err); }
  R reporter_{};
};

template <class... Ins>
  requires(std::same_as<Ins, TraceArg> && ...)
Rule(const char*, Ins...) -> Rule<NoMessages>;
template <class R, class... Ins>
  requires(!std::same_as<R, TraceArg> && (std::same_as<Ins, TraceArg> && ...))
Rule(const char*, R, Ins...) -> Rule<R>;
