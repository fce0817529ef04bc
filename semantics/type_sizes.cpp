// Sizes, names and value ranges of types: queries that read type trees and change nothing.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Below;
using sem::Is;
using sem::Val;

// TypeSize(out size, in t) = ch size:=2 | ty with sz child 2: its value | cl with sz child 6:
//   its value
int TypeSize(int32_t* size, Node* t) {
  Rule r("TypeSize", TreeArg(t));
  const bool ok = r.Choice([&] { return Is(t, kCh) && Do([&] { *size = 2; }); },
                           [&] {
                             return Is(t, kTy) && Is(t, 2, kSz) &&
                                    Do([&] { *size = Val(At(t, 2)); });
                           },
                           [&] {
                             return Is(t, kCl) && Is(t, 6, kSz) &&
                                    Do([&] { *size = Val(At(t, 6)); });
                           });
  return r.Exit(ok, IntArg(size));
}

// NameOfType(out name, in t) = ty name:=slot 0 | cl name:=slot 0
int NameOfType(int32_t* name, Node* t) {
  Rule r("NameOfType", TreeArg(t));
  const bool ok = r.Choice([&] { return Is(t, kTy) && Do([&] { *name = Val(At(t, 8)); }); },
                           [&] { return Is(t, kCl) && Do([&] { *name = Val(At(t, 8)); }); });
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
    return Is(t, p, kRn) && Is(t, Below(p, 1), kCn) && Is(t, Below(p, 2), kCn) &&
           set(Val(At(t, Below(p, 1))), Val(At(t, Below(p, 2))));
  };
  auto enumeration = [&](int32_t p) {
    return Is(t, p, kEn) && Is(t, Below(p, 32), kCn) && set(0, Val(At(t, Below(p, 32))));
  };
  const bool ok = r.Choice(
      [&] { return Is(t, kTy) && range(3); },
      [&] { return Is(t, kTy) && enumeration(3); },
      [&] { return Is(t, kTy) && Is(t, 2, kSz) && Is(t, 3, kCh) && set(0, 255); },
      [&] { return range(0); },
      [&] { return enumeration(0); },
      [&] { return Is(t, kCh) && set(0, 255); },
      [&] {
        return (Is(t, kSt) || Is(t, kCl) || Is(t, kPk) || Is(t, kPt) ||
                Is(t, kAr)) &&
               Unbounded(lo, hi);
      },
      [&] { return Is(t, kTy) && Unbounded(lo, hi); });
  return r.Exit(ok, IntArg(lo), IntArg(hi));
}
