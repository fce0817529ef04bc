// Rewrites of storage places in place: offsets on offsets, on absolute addresses and on the
// global area fold into one, the base markers of final objects resolve, constant index
// arithmetic folds, and the member marker ki goes once its inside is known.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::F;
using sem::Is;
using sem::Make;
using sem::Val;

namespace {

// t takes the contents of the new node; every holder of t sees them.
bool Becomes(Node* t, Node* replacement) {
  ReplaceTree(t, replacement);
  return true;
}

Node* Slot0(Node* t) { return At(t, 8); }

}  // namespace

// VarOptimize(out changed, in t): one rewrite step on t, the first rule that applies:
//    1 cn | 2 gl | 3 of(-): no change
//    4 of{n}(dr(in())) -> of{n}(-)        5 dr(of{n}(in())) -> of{n}(-)
//    6 of{n}(dr(bg())) -> of{n}(gl())     7 dr(of{n}(bg())) -> of{n}(gl())
//    8 of{n}(in()) -> of{n}(-)            9 bg() -> gl()
//   10 of{n}(cn{m}()) -> cn{m+n}()       11 of{n}(gl{m}()) -> gl{m+n}()
//   12 of{n}(of{m}(x)) -> of{m+n}(x) after a step on x
//   13-15 mp, ad, su of two cn -> cn of the product, sum, difference (wrapping)
//   16 of(x), 17 dr(x): a step on x
//   18 ki(of{n}(x)) -> of{n}(x), 19 ki(dr{b}(x)) -> dr{b}(x), after a step on x
//   20 empty: no change
// Rule 19 keeps the dr's byte mark: a byte field read through it stays a byte fetch.
int VarOptimize(int32_t* changed, Node* t) {
  Rule r("VarOptimize", TreeArg(t));
  int32_t inner = 0;  // the flag of a step on x whose flag is dropped
  auto unchanged = [&] {
    *changed = 0;
    return true;
  };
  auto rewrite = [&](Node* replacement) {
    *changed = 1;
    return Becomes(t, replacement);
  };
  auto offsetOf = [&](int32_t path, Node* base) { return Make(F("of"), Slot0(At(t, path)), {base}); };
  auto folded = [&](int32_t f, int32_t v) { return Make(f, MakeIntLeaf(v)); };
  auto constants = [&](int32_t f) { return Is(t, f) && Is(t, 1, F("cn")) && Is(t, 2, F("cn")); };
  const bool ok = r.Choice(
      [&] { return Is(t, F("cn")) && unchanged(); },
      [&] { return Is(t, F("gl")) && unchanged(); },
      [&] { return Is(t, F("of")) && At(t, 1) == nullptr && unchanged(); },
      [&] { return Is(t, F("of")) && Is(t, 1, F("dr")) && Is(t, 11, F("in")) && rewrite(offsetOf(0, nullptr)); },
      [&] { return Is(t, F("dr")) && Is(t, 1, F("of")) && Is(t, 11, F("in")) && rewrite(offsetOf(1, nullptr)); },
      [&] {
        return Is(t, F("of")) && Is(t, 1, F("dr")) && Is(t, 11, F("bg")) &&
               rewrite(offsetOf(0, Make(F("gl"), nullptr)));
      },
      [&] {
        return Is(t, F("dr")) && Is(t, 1, F("of")) && Is(t, 11, F("bg")) &&
               rewrite(offsetOf(1, Make(F("gl"), nullptr)));
      },
      [&] { return Is(t, F("of")) && Is(t, 1, F("in")) && rewrite(offsetOf(0, nullptr)); },
      [&] { return Is(t, F("bg")) && rewrite(Make(F("gl"), nullptr)); },
      [&] {
        return Is(t, F("of")) && Is(t, 1, F("cn")) &&
               rewrite(folded(F("cn"), WrapAdd(Val(At(t, 1)), Val(t))));
      },
      [&] {
        return Is(t, F("of")) && Is(t, 1, F("gl")) &&
               rewrite(folded(F("gl"), WrapAdd(Val(At(t, 1)), Val(t))));
      },
      [&] {
        return Is(t, F("of")) && Is(t, 1, F("of")) && VarOptimize(&inner, At(t, 11)) &&
               rewrite(Make(F("of"), MakeIntLeaf(WrapAdd(Val(At(t, 1)), Val(t))), {At(t, 11)}));
      },
      [&] { return constants(F("mp")) && rewrite(folded(F("cn"), WrapMul(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return constants(F("ad")) && rewrite(folded(F("cn"), WrapAdd(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return constants(F("su")) && rewrite(folded(F("cn"), WrapSub(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return Is(t, F("of")) && At(t, 1) != nullptr && VarOptimize(changed, At(t, 1)); },
      [&] { return Is(t, F("dr")) && VarOptimize(changed, At(t, 1)); },
      [&] {
        return Is(t, F("ki")) && Is(t, 1, F("of")) && Do([&] { *changed = 1; }) &&
               VarOptimize(&inner, At(t, 11)) && rewrite(offsetOf(1, At(t, 11)));
      },
      [&] {
        return Is(t, F("ki")) && Is(t, 1, F("dr")) && Do([&] { *changed = 1; }) &&
               VarOptimize(&inner, At(t, 11)) && rewrite(Make(F("dr"), Slot0(At(t, 1)), {At(t, 11)}));
      },
      [&] { return t == nullptr && unchanged(); });
  return r.Exit(ok, BoolArg(changed));
}

// MultiOpt(in t) = changed:=true { changed VarOptimize(changed, t) }
int MultiOpt(Node* t) {
  Rule r("MultiOpt", TreeArg(t));
  int32_t changed = 1;
  const bool ok = r.Repeat([&] { return changed != 0 && VarOptimize(&changed, t); });
  return r.Exit(ok);
}

// OptDeref(in t) = [ dr(ki(x)): t := ki(dr{b}(x)) ]
// The dr's byte mark b goes with it, so that a byte item is still fetched as a byte.
int OptDeref(Node* t) {
  Rule r("OptDeref", TreeArg(t));
  const bool ok = r.Option([&] {
    return Is(t, F("dr")) && Is(t, 1, F("ki")) && Do([&] {
             Node* fetch = Make(F("dr"), Slot0(t), {At(t, 11)});
             Becomes(t, Make(F("ki"), nullptr, {fetch}));
           });
  });
  return r.Exit(ok);
}
