// Array bounds and the types, member scopes and value ranges of declared items.
#include <cstdint>
#include <vector>

#include "rules/frame.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Val;

// ArrayBounds(out upper, out elemSize, in t) =
//   ty whose shape is ar: ArrayBounds(upper, elemSize, shape)
//   | ar(index, element, _): TypeSize(elemSize, element) GetTypeRange(_, upper, index)
int ArrayBounds(int32_t* upper, int32_t* elemSize, Node* t) {
  Rule r("ArrayBounds", TreeArg(t));
  int32_t size = 0, lo = 0, hi = 0;
  const bool ok = r.Choice(
      [&] { return Is(t, kTy) && Is(t, 3, kAr) && ArrayBounds(upper, elemSize, At(t, 3)); },
      [&] {
        return Is(t, kAr) && TypeSize(&size, At(t, 2)) && GetTypeRange(&lo, &hi, At(t, 1)) &&
               Do([&] {
                 *elemSize = size;
                 *upper = hi;
               });
      });
  return r.Exit(ok, IntArg(upper), IntArg(elemSize));
}

// GetItsType(out scope, out type, out lo, out hi, in item), the first that matches:
//   ty: type:=item, the rest of its shape | df with a cn value: its type, value..value |
//   df: its type, the rest of the type | vr: its type, the rest of the type |
//   fn: child 2, the rest of child 2 | pt(x): type:=item, the rest of x |
//   cl: own type, its member list, GetTypeRange(own type) |
//   pk: type:=item, its member list, GetTypeRange(item) |
//   xf(result, ...): result, GetTypeRange(result) | rn(_, _, base): base, GetTypeRange(base) |
//   en(e, _): e, GetTypeRange(e) | ch: type:=item, 0..255 | pt(x): x, GetTypeRange(x) |
//   ar(_, _, owner): owner, GetTypeRange(item) | st: type:=item, Unbounded |
//   no: type:=item, Unbounded
// "The rest of x" is the scope and range of GetItsType(x); its type is dropped. A member
// list is an EnvCell; an absent one is no scope, any other tree fails.
int GetItsType(Node** scope, Node** type, int32_t* lo, int32_t* hi, Node* item) {
  Rule r("GetItsType", TreeArg(item));
  Node* innerType = nullptr;
  Node* list = nullptr;
  // Scope and range from GetItsType(x); type from the alternative.
  auto rest = [&](Node* x, Node* itsType) {
    return GetItsType(scope, &innerType, lo, hi, x) && Do([&] { *type = itsType; });
  };
  // Type and range without a scope.
  auto ranged = [&](Node* itsType, Node* rangeOf) {
    return GetTypeRange(lo, hi, rangeOf) && Do([&] {
             *type = itsType;
             *scope = nullptr;
           });
  };
  auto fixed = [&](Node* itsType, int32_t a, int32_t b) {
    *type = itsType;
    *scope = nullptr;
    *lo = a;
    *hi = b;
    return true;
  };
  // Child 5 as a member list: an EnvCell, or absent for none.
  auto members = [&](Node* holder) {
    list = At(holder, 5);
    return list == nullptr || AsEnv(list) != nullptr;
  };
  auto scoped = [&](Node* itsType, Node* rangeOf) {
    return GetTypeRange(lo, hi, rangeOf) && Do([&] {
             *type = itsType;
             *scope = list;
           });
  };
  int32_t u = 0, v = 0;
  const bool ok = r.Choice(
      [&] { return Is(item, kTy) && rest(At(item, 3), item); },
      [&] { return Is(item, kDf) && Is(item, 3, kCn) && fixed(At(item, 2), Val(At(item, 3)), Val(At(item, 3))); },
      [&] { return Is(item, kDf) && rest(At(item, 2), At(item, 2)); },
      [&] { return Is(item, kVr) && rest(At(item, 2), At(item, 2)); },
      [&] { return Is(item, kFn) && rest(At(item, 2), At(item, 2)); },
      [&] { return Is(item, kPt) && rest(At(item, 1), item); },
      [&] { return Is(item, kCl) && members(item) && scoped(At(item, 2), At(item, 2)); },
      [&] { return Is(item, kPk) && members(item) && scoped(item, item); },
      [&] { return Is(item, kXf) && ranged(At(item, 1), At(item, 1)); },
      [&] { return Is(item, kRn) && ranged(At(item, 3), At(item, 3)); },
      [&] { return Is(item, kEn) && ranged(At(item, 1), At(item, 1)); },
      [&] { return Is(item, kCh) && fixed(item, 0, 255); },
      [&] { return Is(item, kPt) && ranged(At(item, 1), At(item, 1)); },
      [&] { return Is(item, kAr) && ranged(At(item, 3), item); },
      [&] { return Is(item, kSt) && Unbounded(&u, &v) && fixed(item, u, v); },
      [&] { return Is(item, kNo) && Unbounded(&u, &v) && fixed(item, u, v); });
  return r.Exit(ok, EnvArg(scope), TreeArg(type), IntArg(lo), IntArg(hi));
}

// The fields are the class's own members, the cells at its member list's level; a field of
// a user class is placed at an offset of its own, of{offset}(-).
std::vector<ArrayField> ArrayFields(Node* classNode) {
  std::vector<ArrayField> fields;
  EnvCell* head = Is(classNode, kCl) ? AsEnv(At(classNode, 5)) : nullptr;
  for (EnvCell* cell = head; cell != nullptr && cell->level == head->level;
       cell = AsEnv(cell->next)) {
    Node* field = cell->value;
    int32_t upper = 0, elemSize = 0, size = 0;
    if (cell->key > 0 && Is(field, kVr) && Is(field, 4, kOf) &&
        ArrayBounds(&upper, &elemSize, At(field, 2)) && upper >= 0 && TypeSize(&size, At(field, 2))) {
      fields.push_back({Val(At(field, 4)), size});
    }
  }
  return fields;
}
