// Sizes, names and value ranges of types: queries that read type trees and change nothing.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Below;
using sem::F;
using sem::Is;
using sem::Val;

// TypeSize(out size, in t) = ch size:=2 | ty with sz child 2: its value | cl with sz child 6:
//   its value
int TypeSize(int32_t* size, Node* t) {
  Rule r("TypeSize", TreeArg(t));
  const bool ok = r.Choice([&] { return Is(t, F("ch")) && Do([&] { *size = 2; }); },
                           [&] {
                             return Is(t, F("ty")) && Is(t, 2, F("sz")) &&
                                    Do([&] { *size = Val(At(t, 2)); });
                           },
                           [&] {
                             return Is(t, F("cl")) && Is(t, 6, F("sz")) &&
                                    Do([&] { *size = Val(At(t, 6)); });
                           });
  return r.Exit(ok, IntArg(size));
}

// NameOfType(out name, in t) = ty name:=slot 0 | cl name:=slot 0
int NameOfType(int32_t* name, Node* t) {
  Rule r("NameOfType", TreeArg(t));
  const bool ok = r.Choice([&] { return Is(t, F("ty")) && Do([&] { *name = Val(At(t, 8)); }); },
                           [&] { return Is(t, F("cl")) && Do([&] { *name = Val(At(t, 8)); }); });
  return r.Exit(ok, IntArg(name));
}

// Unbounded(out lo, out hi) = hi:=2147483647 lo:=-1-hi
int Unbounded(int32_t* lo, int32_t* hi) {
  Rule r("Unbounded");
  const bool ok = Do([&] {
    *hi = INT32_MAX;
    *lo = WrapSub(-1, *hi);
  });
  return r.Exit(ok, IntArg(lo), IntArg(hi));
}

// GetTypeRange(out lo, out hi, in t), the first that matches:
//   ty whose shape is rn(cn{a}, cn{b}, _): a..b | ty whose shape is en(_, last) with a cn
//   value: 0..value | ty with an sz size and shape ch(): 0..255 | the same three shapes bare |
//   st, cl, pk, pt or ar: Unbounded | any other ty: Unbounded
int GetTypeRange(int32_t* lo, int32_t* hi, Node* t) {
  Rule r("GetTypeRange", TreeArg(t));
  auto set = [&](int32_t a, int32_t b) {
    *lo = a;
    *hi = b;
    return true;
  };
  // The range of a shape at path (0: t itself).
  auto range = [&](int32_t p) {
    return Is(t, p, F("rn")) && Is(t, Below(p, 1), F("cn")) && Is(t, Below(p, 2), F("cn")) &&
           set(Val(At(t, Below(p, 1))), Val(At(t, Below(p, 2))));
  };
  auto enumeration = [&](int32_t p) {
    return Is(t, p, F("en")) && Is(t, Below(p, 32), F("cn")) && set(0, Val(At(t, Below(p, 32))));
  };
  const bool ok = r.Choice(
      [&] { return Is(t, F("ty")) && range(3); },
      [&] { return Is(t, F("ty")) && enumeration(3); },
      [&] { return Is(t, F("ty")) && Is(t, 2, F("sz")) && Is(t, 3, F("ch")) && set(0, 255); },
      [&] { return range(0); },
      [&] { return enumeration(0); },
      [&] { return Is(t, F("ch")) && set(0, 255); },
      [&] {
        return (Is(t, F("st")) || Is(t, F("cl")) || Is(t, F("pk")) || Is(t, F("pt")) ||
                Is(t, F("ar"))) &&
               Unbounded(lo, hi);
      },
      [&] { return Is(t, F("ty")) && Unbounded(lo, hi); });
  return r.Exit(ok, IntArg(lo), IntArg(hi));
}
