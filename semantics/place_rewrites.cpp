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
  auto offsetOf = [&](int32_t path, Node* base) { return Make(kOf, Slot0(At(t, path)), {base}); };
  auto folded = [&](int32_t f, int32_t v) { return Make(f, MakeIntLeaf(v)); };
  auto constants = [&](int32_t f) { return Is(t, f) && Is(t, 1, kCn) && Is(t, 2, kCn); };
  const bool ok = r.Choice(
      [&] { return Is(t, kCn) && unchanged(); },
      [&] { return Is(t, kGl) && unchanged(); },
      [&] { return Is(t, kOf) && At(t, 1) == nullptr && unchanged(); },
      [&] { return Is(t, kOf) && Is(t, 1, kDr) && Is(t, 11, kIn) && rewrite(offsetOf(0, nullptr)); },
      [&] { return Is(t, kDr) && Is(t, 1, kOf) && Is(t, 11, kIn) && rewrite(offsetOf(1, nullptr)); },
      [&] {
        return Is(t, kOf) && Is(t, 1, kDr) && Is(t, 11, kBg) &&
               rewrite(offsetOf(0, Make(kGl, nullptr)));
      },
      [&] {
        return Is(t, kDr) && Is(t, 1, kOf) && Is(t, 11, kBg) &&
               rewrite(offsetOf(1, Make(kGl, nullptr)));
      },
      [&] { return Is(t, kOf) && Is(t, 1, kIn) && rewrite(offsetOf(0, nullptr)); },
      [&] { return Is(t, kBg) && rewrite(Make(kGl, nullptr)); },
      [&] {
        return Is(t, kOf) && Is(t, 1, kCn) &&
               rewrite(folded(kCn, WrapAdd(Val(At(t, 1)), Val(t))));
      },
      [&] {
        return Is(t, kOf) && Is(t, 1, kGl) &&
               rewrite(folded(kGl, WrapAdd(Val(At(t, 1)), Val(t))));
      },
      [&] {
        return Is(t, kOf) && Is(t, 1, kOf) && VarOptimize(&inner, At(t, 11)) &&
               rewrite(Make(kOf, MakeIntLeaf(WrapAdd(Val(At(t, 1)), Val(t))), {At(t, 11)}));
      },
      [&] { return constants(kMp) && rewrite(folded(kCn, WrapMul(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return constants(kAd) && rewrite(folded(kCn, WrapAdd(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return constants(kSu) && rewrite(folded(kCn, WrapSub(Val(At(t, 1)), Val(At(t, 2))))); },
      [&] { return Is(t, kOf) && At(t, 1) != nullptr && VarOptimize(changed, At(t, 1)); },
      [&] { return Is(t, kDr) && VarOptimize(changed, At(t, 1)); },
      [&] {
        return Is(t, kKi) && Is(t, 1, kOf) && Do([&] { *changed = 1; }) &&
               VarOptimize(&inner, At(t, 11)) && rewrite(offsetOf(1, At(t, 11)));
      },
      [&] {
        return Is(t, kKi) && Is(t, 1, kDr) && Do([&] { *changed = 1; }) &&
               VarOptimize(&inner, At(t, 11)) && rewrite(Make(kDr, Slot0(At(t, 1)), {At(t, 11)}));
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
    return Is(t, kDr) && Is(t, 1, kKi) && Do([&] {
             Node* fetch = Make(kDr, Slot0(t), {At(t, 11)});
             Becomes(t, Make(kKi, nullptr, {fetch}));
           });
  });
  return r.Exit(ok);
}
