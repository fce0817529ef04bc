// How values of different types meet: assignability, the common type of two operands, and
// the conversion node that brings an expression to a type.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Make;

namespace {

constexpr Message kCoerceMessages[] = {
    {1, "Huh (Coerce)?"},
};

// A ty whose shape is a pt node.
bool IsReference(Node* t) { return Is(t, kTy) && Is(t, 3, kPt); }

// The type of null: a reference whose target is an nl node.
bool IsNullReference(Node* t) { return IsReference(t) && Is(t, 13, kNl); }

Node* TargetOf(Node* t) { return At(t, 13); }

bool IsOpenArray(Node* t) {
  int32_t upper = 0, elemSize = 0;
  return ArrayBounds(&upper, &elemSize, t) == 1 && upper < 0;
}

// The package Dangerous is imported: its marker is visible in env.
bool DangerousVisible(Node* env) {
  Node* marker = nullptr;
  int32_t level = 0;
  return From(KeyDangerous, env, &marker, &level) == 1;
}

}  // namespace

int CoerceErr(int32_t err) { return ReportMessage(kCoerceMessages, err); }

// Assignable(in env, in to, in from) =
//   to = from | IsNumeric(to) < IsNumeric(from) |
//   ArrayBounds(to) ( to is open and from is an array, the null type or empty, or Dangerous
//   is imported | ArrayBounds(from) with the same upper bound ) |
//   from is the null type and to a reference | both references with equal targets
// An open-array target takes any other source only where Dangerous is imported: elsewhere a
// scalar stored there would later be counted and released as if it were a reference.
int Assignable(Node* env, Node* to, Node* from) {
  Rule r("Assignable", EnvArg(env), TreeArg(to), TreeArg(from));
  int32_t kindTo = 0, kindFrom = 0, upperTo = 0, upperFrom = 0, elemSize = 0;
  const bool ok = r.Choice(
      [&] { return TreeEq(to, from) == 1; },
      [&] { return IsNumeric(env, to, &kindTo) && IsNumeric(env, from, &kindFrom) && kindTo < kindFrom; },
      [&] {
        return ArrayBounds(&upperTo, &elemSize, to) &&
               r.Choice(
                   [&] {
                     return upperTo < 0 && (from == nullptr || ArrayBounds(&upperFrom, &elemSize, from) ||
                                            IsNullReference(from) || DangerousVisible(env));
                   },
                   [&] { return ArrayBounds(&upperFrom, &elemSize, from) && upperFrom == upperTo; });
      },
      [&] { return IsNullReference(from) && IsReference(to); },
      [&] { return IsReference(to) && IsReference(from) && TreeEq(TargetOf(to), TargetOf(from)) == 1; });
  return r.Exit(ok);
}

// Comparable(in env, in t1, in t2, out common) =
//   t1 = t2: t1 | t1 is the null type and t2 a reference or an open array: t2 |
//   t2 is the null type and t1 a reference or an open array: t1 |
//   both references, Comparable(env, target1, target2, c): t1 when target1 = c, else t2
int Comparable(Node* env, Node* t1, Node* t2, Node** common) {
  Rule r("Comparable", EnvArg(env), TreeArg(t1), TreeArg(t2));
  Node* c = nullptr;
  const bool ok = r.Choice(
      [&] { return TreeEq(t1, t2) == 1 && Do([&] { *common = t1; }); },
      [&] { return IsNullReference(t1) && (IsReference(t2) || IsOpenArray(t2)) && Do([&] { *common = t2; }); },
      [&] { return IsNullReference(t2) && (IsReference(t1) || IsOpenArray(t1)) && Do([&] { *common = t1; }); },
      [&] {
        return IsReference(t1) && IsReference(t2) && Comparable(env, TargetOf(t1), TargetOf(t2), &c) &&
               Do([&] { *common = TreeEq(TargetOf(t1), c) == 1 ? t1 : t2; });
      });
  return r.Exit(ok, TreeArg(common));
}

// Coerce(in to, in from, in expr, out result) =
//   to = from: expr | ArrayBounds(to) ArrayBounds(from) !1 same upper bound: expr |
//   mt{to}(expr, ty{from}())
int Coerce(Node* to, Node* from, Node* expr, Node** result) {
  Rule r("Coerce", CoerceErr, TreeArg(to), TreeArg(from), TreeArg(expr));
  int32_t upperTo = 0, upperFrom = 0, elemSize = 0;
  const bool ok = r.Choice(
      [&] { return TreeEq(to, from) == 1 && Do([&] { *result = expr; }); },
      [&] {
        return ArrayBounds(&upperTo, &elemSize, to) && ArrayBounds(&upperFrom, &elemSize, from) &&
               r.Arm(1) && upperTo == upperFrom && Do([&] { *result = expr; });
      },
      [&] {
        return Do([&] {
          Node* holder = Make(kTy, from);
          *result = Make(kMt, to, {expr, holder});
        });
      });
  return r.Exit(ok, TreeArg(result));
}
