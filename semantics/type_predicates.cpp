// Yes-or-no questions about types: boolean, numeric, passed by reference, class, ordinal.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Val;

namespace {

// t is present and equals the type bound under key in env.
bool IsBoundType(Node* env, int32_t key, Node* t) {
  Node* bound = nullptr;
  int32_t level = 0;
  return t != nullptr && From(key, env, &bound, &level) == 1 && bound != nullptr &&
         TreeEq(t, bound) == 1;
}

}  // namespace

// IsBool(in env, in t) = t equals the type under key 2
int IsBool(Node* env, Node* t) {
  Rule r("IsBool", EnvArg(env), TreeArg(t));
  return r.Exit(IsBoundType(env, KeyBoolean, t));
}

// IsNumeric(in env, in t, out kind) = t is the type under key 1: kind:=1 | under key 5:
//   kind:=0 | under key 6: kind:=-1
int IsNumeric(Node* env, Node* t, int32_t* kind) {
  Rule r("IsNumeric", EnvArg(env), TreeArg(t));
  const bool ok = r.Choice([&] { return IsBoundType(env, 1, t) && Do([&] { *kind = 1; }); },
                           [&] { return IsBoundType(env, 5, t) && Do([&] { *kind = 0; }); },
                           [&] { return IsBoundType(env, 6, t) && Do([&] { *kind = -1; }); });
  return r.Exit(ok, IntArg(kind));
}

// IsPointer(in t, out size, out isPtr) =
//   ArrayBounds(upper, _, t) upper < 0: size:=2 isPtr:=1 | ty whose shape is pt: size:=2
//   isPtr:=1 | TypeSize(size, t) isPtr:=0
int IsPointer(Node* t, int32_t* size, int32_t* isPtr) {
  Rule r("IsPointer", TreeArg(t));
  int32_t upper = 0, elemSize = 0, bytes = 0;
  auto reference = [&] {
    *size = 2;
    *isPtr = 1;
    return true;
  };
  const bool ok = r.Choice(
      [&] { return ArrayBounds(&upper, &elemSize, t) && upper < 0 && reference(); },
      [&] { return Is(t, kTy) && Is(t, 3, kPt) && reference(); },
      [&] {
        return TypeSize(&bytes, t) && Do([&] {
                 *size = bytes;
                 *isPtr = 0;
               });
      });
  return r.Exit(ok, IntArg(size), BoolArg(isPtr));
}

// IsObject(out name, out size, out classType, in t) =
//   cl with an sz child 6: its name, its size, its child 2 | pt(x): IsObject(x) |
//   ty whose shape is pt: IsObject(shape)
int IsObject(int32_t* name, int32_t* size, Node** classType, Node* t) {
  Rule r("IsObject", TreeArg(t));
  const bool ok = r.Choice(
      [&] {
        return Is(t, kCl) && Is(t, 6, kSz) && Do([&] {
                 *name = Val(At(t, 8));
                 *size = Val(At(t, 6));
                 *classType = At(t, 2);
               });
      },
      [&] { return Is(t, kPt) && IsObject(name, size, classType, At(t, 1)); },
      [&] { return Is(t, kTy) && Is(t, 3, kPt) && IsObject(name, size, classType, At(t, 3)); });
  return r.Exit(ok, IntArg(name), IntArg(size), TreeArg(classType));
}

// IsScalar(in t) = rn(cn, cn, _) | en(_, last) with a cn value | ch | ty: IsScalar(shape)
int IsScalar(Node* t) {
  Rule r("IsScalar", TreeArg(t));
  const bool ok = r.Choice([&] { return Is(t, kRn) && Is(t, 1, kCn) && Is(t, 2, kCn); },
                           [&] { return Is(t, kEn) && Is(t, 32, kCn); },
                           [&] { return Is(t, kCh); },
                           [&] { return Is(t, kTy) && IsScalar(At(t, 3)); });
  return r.Exit(ok);
}
