// The places through which declared items are reached: a variable's place for a
// declaration or a use, a named constant's value, a member selected with ".".
#include <cstdint>

#include "rules/frame.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Make;

namespace {

// A variable of type byte (the one scalar type of 1 byte) stored in a word of the frame, of
// a parameter or of the global area: of{k}(-) or of{k}(gl()).
bool IsWordedByte(Node* var) {
  Node* place = At(var, 4);
  return Is(place, kOf) && (At(place, 1) == nullptr || Is(place, 1, kGl)) &&
         Is(var, 2, kTy) && Is(var, 22, kSz) && sem::Val(At(var, 22)) == 1 &&
         Is(var, 32, kRn);
}

}  // namespace

// VarAccess(in byRef, in use, in offset, out loc, in item), the first that matches:
//   vr, use = 0: of{offset}(-) |
//   vr of a class-reference type, use = 1, byRef = 1, offset < 0: dr(place) |
//   vr of an open-array type, use = 1: byRef = 1 dr(place), else place |
//   vr, use = 1: place (of{1}(place) for a byte variable, below) | df, use = 1: its value
//
// A byte variable (local, global or parameter) fills a whole word: its initial value and an
// argument are pushed as a word, so its value lies in the word's low byte, the second byte
// of the big-endian word. Its use place therefore addresses that byte: of{1}(place), a new
// node around the declaration's own place, which stays shared so that the offset the
// declaration pass writes later is seen. The code generator's MultiOpt folds it to
// of{k+1}(-) for a frame slot or parameter at k and to gl{k+1}() for a global at k, and a
// byte read dr{1}(...) or store there touches that low byte. Declarations, the listing and
// the pushes keep the slot's own offset k; byte fields and byte array elements are packed
// bytes and are not reached through this alternative.
int VarAccess(int32_t byRef, int32_t use, int32_t offset, Node** loc, Node* item) {
  Rule r("VarAccess", TreeArg(item), BoolArg(byRef), BoolArg(use), IntArg(offset));
  int32_t upper = 0, elemSize = 0;
  Node* place = At(item, 4);
  const bool ok = r.Choice(
      [&] { return Is(item, kVr) && use == 0 && Do([&] { *loc = Make(kOf, MakeIntLeaf(offset), {nullptr}); }); },
      [&] {
        return Is(item, kVr) && Is(item, 2, kTy) && Is(item, 32, kPt) && Is(item, 132, kCl) &&
               use == 1 && byRef == 1 && offset < 0 && Do([&] { *loc = Make(kDr, nullptr, {place}); });
      },
      [&] {
        return Is(item, kVr) && Is(item, 2, kTy) && Is(item, 32, kAr) &&
               ArrayBounds(&upper, &elemSize, At(item, 2)) && upper < 0 && use == 1 &&
               Do([&] { *loc = byRef == 1 ? Make(kDr, nullptr, {place}) : place; });
      },
      [&] {
        return Is(item, kVr) && use == 1 && Do([&] {
                 *loc = IsWordedByte(item) ? Make(kOf, MakeIntLeaf(1), {place}) : place;
               });
      },
      [&] { return Is(item, kDf) && use == 1 && Do([&] { *loc = At(item, 3); }); });
  return r.Exit(ok, TreeArg(loc));
}

// MemberGet(in desig, in base, out loc, out memberEnv, out type, out lo, out hi, in member):
//   vr GetItsType(memberEnv, type, lo, hi, member): place of{k}(-): ki(of{k}(base)) with the
//   field's own offset leaf | any other place: place |
//   cn{v}: no scope, no type, v..v, no place | df: GetItsType of the member, no place
int MemberGet(Node* desig, Node* base, Node** loc, Node** memberEnv, Node** type, int32_t* lo,
              int32_t* hi, Node* member) {
  Rule r("MemberGet", TreeArg(desig), TreeArg(base), TreeArg(member));
  Node* place = At(member, 4);
  const bool ok = r.Choice(
      [&] {
        return Is(member, kVr) && GetItsType(memberEnv, type, lo, hi, member) &&
               r.Choice(
                   [&] {
                     return Is(place, kOf) && At(place, 1) == nullptr && Do([&] {
                              Node* field = Make(kOf, At(place, 8), {base});
                              *loc = Make(kKi, nullptr, {field});
                            });
                   },
                   [&] { return Do([&] { *loc = place; }); });
      },
      [&] {
        return Is(member, kCn) && Do([&] {
                 *memberEnv = nullptr;
                 *type = nullptr;
                 *lo = *hi = sem::Val(member);
                 *loc = nullptr;
               });
      },
      [&] {
        return Is(member, kDf) && GetItsType(memberEnv, type, lo, hi, member) &&
               Do([&] { *loc = nullptr; });
      });
  return r.Exit(ok, TreeArg(loc), EnvArg(memberEnv), TreeArg(type), IntArg(lo), IntArg(hi));
}
