// The operand level: prefix operators, brace lists, parentheses, creation, literals and the
// value of a name.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kPrimaryMessages[] = {
    {1, "Import 'Dangerous' to use this"},
    {2, "Can't get address of that"},
    {3, "NOT operator requires boolean type"},
    {4, "Bit operator requires integer operand"},
    {5, "Positive sign operator requires numeric operand"},
    {6, "Sign operator requires numeric operand"},
    {7, "Invalid expression value"},
};
int PrimaryErr(int32_t err) { return ReportMessage(kPrimaryMessages, err); }

}  // namespace

// Primary(in env; out tree, type, lo, hi) =
//     "&" !1 From(19, env) LeftOrCall(-, env, -, -; loc, d, type, isCall, lo, hi) !2 isCall = 0
//     ( d is vr | d is ax | d is df(.., .., tk) ) tree := loc  type := int  full range
//   | "!" Primary(env; t, type, lo', hi') !3 IsBool(env, type)  tree := nt{type}(t)  1-hi'..1-lo'
//   | "~" Primary(env; t, type, lo', hi') !4 type = int  tree := xo{type}(t, cn{-1}())
//   -1-hi'..-1-lo' | "+" Primary(env; tree, type, lo, hi) !5 IsNumeric(env, type) | "-"
//   Primary(env; t, type, lo', hi') !6 IsNumeric(env, type)  tree := ng{type}(t)  -hi'..-lo' | "{"
//   [ Expression(env; tree, type, lo, hi) { "," Expression(env; tree, type, lo, hi) } ] "}"
//     an element was read  GetTypeRange(lo, hi; type)
//   | ParExpn(env; tree, type, lo, hi)
//   | Creator(env; tree, type) GetTypeRange(lo, hi; type)
//   | Literal(env; tree, type, lo, hi)
//   | LeftOrCall(-, env, -, -; loc, d, type, isCall, lo, hi) TypeSize(size; type) !7
//     ( isCall = 1  tree := d | d is vr of a fixed array  tree := loc
//     | size = 1 and d is vr  dr{1}(loc) | size = 1 and d is ax  dr{1}(loc)
//     | d is vr  dr(loc) | d is ax  dr(loc) | d is df  child 3 of d | d is cn  d )
//     OptDeref(tree)
// A char or boolean loaded or returned by a user call has the range of its type, which the
// word need not keep: it is noted typed (exactness.h).
// An address ("&", or a fixed array read as a value, which is its place as "&" gives it)
// has the full range. A fixed array in a frame or the global area has the FF F0 header and
// its size in front of it, so its address is an uncounted reference; an element that is
// itself a fixed array has none and has no value (message 7). An empty brace list is
// refused.
int Primary(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("Primary", PrimaryErr, EnvArg(env));
  Node* marker = nullptr;
  int32_t level = 0;
  Node* loc = nullptr;
  Node* d = nullptr;
  int32_t isCall = 0;
  Node* t = nullptr;
  int32_t opLo = 0;
  int32_t opHi = 0;
  int32_t kind = 0;
  Node* intType = nullptr;
  bool element = false;
  int32_t size = 0;
  // tree := op{type}(t, ..) with the operand's facts.
  auto prefix = [&](int32_t functor, Node* second, int32_t newLo, int32_t newHi) {
    return Do([&] {
      Node* node =
          second != nullptr ? MakeNode(functor, *type, t, second) : MakeNode(functor, *type, t);
      const uint32_t facts = OperatorFacts(FactsOf(t), newLo, newHi);
      NoteFacts(node, functor == kNt ? TruthFacts(facts, newLo, newHi) : facts);
      *tree = node;
      *lo = newLo;
      *hi = newHi;
    });
  };
  const bool ok = r.Choice(
      [&] {
        return Tok("&") && r.Arm(1) && From(KeyDangerous, env, &marker, &level) != 0 &&
               LeftOrCall(nullptr, env, nullptr, nullptr, &loc, &d, type, &isCall, lo, hi) != 0 &&
               r.Arm(2) && isCall == 0 &&
               r.MarkedChoice([&] { return IsNode(d, kVr); }, [&] { return IsNode(d, kAx); },
                              [&] { return IsNode(d, kDf) && IsNode(Slot(d, 3), kTk); }) &&
               Do([&] {
                 *tree = loc;
                 From(KeyInt, env, type, &level);
                 Unbounded(lo, hi);
               });
      },
      [&] {
        return Tok("!") && Primary(env, &t, type, &opLo, &opHi) != 0 && r.Arm(3) &&
               IsBool(env, *type) != 0 && prefix(kNt, nullptr, WrapSub(1, opHi), WrapSub(1, opLo));
      },
      [&] {
        return Tok("~") && Primary(env, &t, type, &opLo, &opHi) != 0 && r.Arm(4) &&
               Do([&] { From(KeyInt, env, &intType, &level); }) && TreeEq(*type, intType) != 0 &&
               prefix(kXo, MakeNode(kCn, MakeIntLeaf(-1)), WrapSub(-1, opHi), WrapSub(-1, opLo));
      },
      [&] {
        return Tok("+") && Primary(env, tree, type, lo, hi) != 0 && r.Arm(5) &&
               IsNumeric(env, *type, &kind) != 0;
      },
      [&] {
        return Tok("-") && Primary(env, &t, type, &opLo, &opHi) != 0 && r.Arm(6) &&
               IsNumeric(env, *type, &kind) != 0 &&
               prefix(kNg, nullptr, WrapNeg(opHi), WrapNeg(opLo));
      },
      [&] {
        return Tok("{") && r.Option([&] {
          return r.List(",", [&] {
            return Expression(env, tree, type, lo, hi) != 0 && Do([&] { element = true; });
          });
        }) && Tok("}") &&
               element && GetTypeRange(lo, hi, *type) != 0;
      },
      [&] { return ParExpn(env, tree, type, lo, hi) != 0; },
      [&] { return Creator(env, tree, type) != 0 && GetTypeRange(lo, hi, *type) != 0; },
      [&] { return Literal(env, tree, type, lo, hi) != 0; },
      [&] {
        bool loaded = false;
        const auto load = [&](Node* byteMark) {
          return Do([&] {
            *tree = MakeNode(kDr, byteMark, loc);
            loaded = true;
          });
        };
        // An element that is itself a fixed array has no header in front of it: no value.
        const auto element = [&] { return IsNode(d, kAx) && !IsFixedArray(*type); };
        return LeftOrCall(nullptr, env, nullptr, nullptr, &loc, &d, type, &isCall, lo, hi) != 0 &&
               TypeSize(&size, *type) != 0 && r.Arm(7) &&
               r.MarkedChoice([&] { return isCall == 1 && Do([&] { *tree = d; }); },
                              [&] {
                                return IsNode(d, kVr) && IsFixedArray(*type) &&
                                       Do([&] { *tree = loc; });
                              },
                              [&] { return size == 1 && IsNode(d, kVr) && load(MakeIntLeaf(1)); },
                              [&] { return size == 1 && element() && load(MakeIntLeaf(1)); },
                              [&] { return IsNode(d, kVr) && load(nullptr); },
                              [&] { return element() && load(nullptr); },
                              [&] { return IsNode(d, kDf) && Do([&] { *tree = Slot(d, 3); }); },
                              [&] { return IsNode(d, kCn) && Do([&] { *tree = d; }); }) &&
               OptDeref(*tree) != 0 && Do([&] {
                 if ((loaded || IsNode(d, kFc)) && RestsOnItsType(*type)) {
                   NoteFacts(*tree, FactExact | FactTyped);
                 }
               });
      });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
