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

// The ar shape of an array type (a ty with an ar shape, or a bare ar node), else null.
Node* ArrayShape(Node* t) {
  if (Is(t, kAr)) return t;
  return Is(t, kTy) && Is(t, 3, kAr) ? At(t, 3) : nullptr;
}

// The upper index bound of an array shape, read from its index type's range (-1 for an
// open array); false when the index type has no constant range. The element checks below
// read shapes directly, so that a pair that was accepted before traces as it did.
bool UpperBound(Node* shape, int32_t* upper) {
  Node* index = At(shape, 1);
  if (!Is(index, kTy) || !Is(index, 3, kRn) || !Is(index, 23, kCn)) return false;
  *upper = sem::Val(At(index, 23));
  return true;
}

// A ty whose shape is a no node: an opaque handle (Semaphore, FileId), which only its own
// calls make.
bool IsHandle(Node* t) { return Is(t, kTy) && Is(t, 3, kNo); }

// A value of type t is, or holds, a reference or a handle: a class reference, an open array
// (String among them), a Semaphore or a FileId, or a fixed array of such elements. A type
// read no further counts as one. A number stored in its place would become one.
bool HoldsReferenceOrHandle(Node* t) {
  Node* shape = ArrayShape(t);
  int32_t upper = 0;
  if (shape == nullptr) return IsReference(t) || IsHandle(t);
  return !UpperBound(shape, &upper) || upper < 0 || HoldsReferenceOrHandle(At(shape, 2));
}

// Two element types of one layout: equal trees, references to one target, or arrays of
// one length whose elements are so too (an alias's derived names, String and char[]).
bool SameElement(Node* a, Node* b) {
  if (TreeEq(a, b) == 1) return true;
  if (IsReference(a) || IsReference(b)) {
    return IsReference(a) && IsReference(b) && TreeEq(TargetOf(a), TargetOf(b)) == 1;
  }
  Node* shapeA = ArrayShape(a);
  Node* shapeB = ArrayShape(b);
  int32_t upperA = 0, upperB = 0;
  return shapeA != nullptr && shapeB != nullptr && UpperBound(shapeA, &upperA) &&
         UpperBound(shapeB, &upperB) && upperA == upperB &&
         SameElement(At(shapeA, 2), At(shapeB, 2));
}

// The elements of array type from may be read as those of array type to: the same element
// type, or elements that hold no reference or handle (numbers of other sizes: the run-time
// index check counts bytes). Any other pair would turn one value into a reference or a
// handle.
bool ElementsMeet(Node* to, Node* from) {
  Node* elemTo = At(ArrayShape(to), 2);
  Node* elemFrom = At(ArrayShape(from), 2);
  return SameElement(elemTo, elemFrom) ||
         (!HoldsReferenceOrHandle(elemTo) && !HoldsReferenceOrHandle(elemFrom));
}

// The package Dangerous is imported: its marker is visible in env.
bool DangerousVisible(Node* env) {
  Node* marker = nullptr;
  int32_t level = 0;
  return From(KeyDangerous, env, &marker, &level) == 1;
}

}  // namespace

bool TakesRawBytes(Node* env, Node* t) {
  Node* shape = ArrayShape(t);
  return shape != nullptr && (!HoldsReferenceOrHandle(At(shape, 2)) || DangerousVisible(env));
}

int CoerceErr(int32_t err) { return ReportMessage(kCoerceMessages, err); }

// Assignable(in env, in to, in from) =
//   to = from | IsNumeric(to) < IsNumeric(from) |
//   ArrayBounds(to) ( to is open and from is an array whose elements meet to's, the null
//   type or empty, or Dangerous is imported | ArrayBounds(from) with the same upper bound
//   and elements that meet to's, or Dangerous is imported ) |
//   from is the null type and to a reference | both references with equal targets
// An open-array target takes any other source only where Dangerous is imported: elsewhere a
// scalar stored there would later be counted and released as if it were a reference. The
// same holds for the elements of two arrays (ElementsMeet), where a Semaphore or a FileId
// counts as a reference.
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
                     return upperTo < 0 &&
                            (from == nullptr ||
                             (ArrayBounds(&upperFrom, &elemSize, from) && ElementsMeet(to, from)) ||
                             IsNullReference(from) || DangerousVisible(env));
                   },
                   [&] {
                     return ArrayBounds(&upperFrom, &elemSize, from) && upperFrom == upperTo &&
                            (ElementsMeet(to, from) || DangerousVisible(env));
                   });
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
