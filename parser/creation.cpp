// Object and array creation: "new" with a class, or with an element type and a count.
#include <algorithm>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kCreatorMessages[] = {
    {1, "Class name (constructor) or array expected here"},
    {2, "Integer array size >0 expected here"},
    {3, "There is a problem with array size (missing ']')"},
    {4, kArrayTooLarge},
};
int CreatorErr(int32_t err) { return ReportMessage(kCreatorMessages, err); }

// ty(-, sz{size}(), shape), anonymous.
Node* AnonymousType(int32_t size, Node* shape) {
  return MakeNode(kTy, nullptr, nullptr, MakeNode(kSz, MakeIntLeaf(size)), shape);
}

// The 2-byte range type 0..hi over base; its nodes are built (and traced) in the order
// cn{hi}, cn{0}, rn, sz, ty.
Node* RangeType(int32_t hi, Node* base) {
  Node* high = MakeNode(kCn, MakeIntLeaf(hi));
  Node* low = MakeNode(kCn, MakeIntLeaf(0));
  return AnonymousType(2, MakeNode(kRn, nullptr, low, high, base));
}

// A count known at run time, of elements of elemSize bytes: the machine multiplies it by
// elemSize in 16 bits, and LENGTH and the index check read the block's size word as a
// signed word. So the count is checked like an index into an array of one-byte elements at
// address 0, which leaves the count itself, and a count the check refuses stops the run
// with the run-time error: a negative one, for every element size (its product would wrap
// to a small size, or give a size read as negative), and one whose array would hold more
// than 32767 bytes, as a constant count may not. The limit, 32767 / elemSize + 1, is at
// most 32767, the highest that the check's signed word holds: so for 1-byte elements a
// count of 32767 is refused too.
Node* CheckedCount(Node* count, int32_t elemSize) {
  const int32_t limit = std::min(kArrayByteLimit / std::max(elemSize, 1) + 1, kArrayByteLimit);
  Node* base = MakeNode(kCn, MakeIntLeaf(0));
  return MakeNode(kRx, MakeIntLeaf(limit), base, count);
}

}  // namespace

// Creator(in env; out tree, type) =
//   "new" !1 TypeName(env; T, name)
//   ( "[" From(1, env; int) E := TypeSize(T) !2 Expression(env; c, ct, clo, chi) ct = int
//     ( chi > 0 | clo > chi | the count's range may not decide )
//     ( clo = chi  I := 0..n-1 over int  !4 E * n <= 32767  bytes := E * n  count := -
//     | I := int  bytes := E
//       count := no(rx{min(32767 / E + 1, 32767)}(cn{0}, c)) )
//     S := ar(ty(-, sz{2}, rn(cn{0}, cn{-1}, I)), T)  InsertStuff(ty(-, sz{}, S), S)
//     type := ty(-, sz{2}, S)  tree := ar{bytes}(-, type, count)  !3 "]"
//   | IsObject(name, size, type; T) [ "(" ")" ]  tree := al{size}(T) )
// A new array is always an open-array reference. The count is constant, or refused for a
// range of no positive value, only where its range may decide (exactness.h). An array of a
// constant count holds at most 32767 bytes, as a fixed array does; a count known at run time
// is checked when it runs: it must not be negative, nor its array hold more than 32767 bytes
// (CheckedCount). A count range with clo above chi (a negation of a range that holds the
// least int) stands for every value, positive ones too.
int Creator(Node* env, Node** tree, Node** type) {
  Rule r("Creator", CreatorErr, EnvArg(env));
  Node* elementType = nullptr;
  int32_t name = 0;
  Node* intType = nullptr;
  int32_t level = 0;
  int32_t elemSize = 0;
  Node* count = nullptr;
  Node* countType = nullptr;
  int32_t clo = 0;
  int32_t chi = 0;
  Node* indexBase = nullptr;
  int32_t bytes = 0;
  Node* countChild = nullptr;
  int32_t className = 0;
  int32_t objectSize = 0;
  const bool ok =
      Tok("new") && r.Arm(1) && TypeName(env, &elementType, &name) != 0 &&
      r.MarkedChoice(
          [&] {
            return Tok("[") && Do([&] {
                     From(KeyInt, env, &intType, &level);
                     TypeSize(&elemSize, elementType);
                   }) &&
                   r.Arm(2) && Expression(env, &count, &countType, &clo, &chi) != 0 &&
                   TreeEq(countType, intType) != 0 &&
                   (chi > 0 || clo > chi || !RangeDecides(count)) &&
                   r.MarkedChoice(
                       [&] {
                         return FoldsToOneValue(count, clo, chi) && r.Arm(4) &&
                                ArrayFits(chi, elemSize) && Do([&] {
                                  indexBase = RangeType(WrapSub(chi, 1), intType);
                                  bytes = WrapMul(elemSize, chi);
                                  countChild = nullptr;
                                });
                       },
                       [&] {
                         return Do([&] {
                           indexBase = intType;
                           bytes = elemSize;
                           countChild = MakeNode(kNo, nullptr, CheckedCount(count, elemSize));
                         });
                       }) &&
                   Do([&] {
                     Node* shape = MakeNode(kAr, nullptr, RangeType(-1, indexBase), elementType);
                     Node* owner = MakeNode(kTy, nullptr, nullptr, MakeNode(kSz, nullptr), shape);
                     InsertStuff(owner, shape);
                     *type = AnonymousType(2, shape);
                     *tree = MakeNode(kAr, MakeIntLeaf(bytes), nullptr, *type, countChild);
                   }) &&
                   r.Arm(3) && Tok("]");
          },
          [&] {
            return IsObject(&className, &objectSize, type, elementType) != 0 &&
                   r.Option([&] { return Tok("(") && Tok(")"); }) &&
                   Do([&] { *tree = MakeNode(kAl, MakeIntLeaf(objectSize), elementType); });
          });
  return r.Exit(ok, TreeArg(tree), TreeArg(type));
}
