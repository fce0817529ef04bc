// Object and array creation: "new" with a class, or with an element type and a count.
#include "parser/exactness.h"
#include "parser/parser.h"
#include "parser/trees.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kCreatorMessages[] = {
    {1, "Class name (constructor) or array expected here"},
    {2, "Integer array size >0 expected here"},
    {3, "There is a problem with array size (missing ']')"},
};
int CreatorErr(int32_t err) { return ReportMessage(kCreatorMessages, err); }

// ty(-, sz{size}(), shape), anonymous.
Node* AnonymousType(int32_t size, Node* shape) {
  using expr::Fn;
  return expr::Make(Fn("ty"), nullptr, {nullptr, expr::Make(Fn("sz"), MakeIntLeaf(size)), shape});
}

// The 2-byte range type 0..hi over base.
Node* RangeType(int32_t hi, Node* base) {
  using expr::Fn;
  using expr::MakeConstant;
  return AnonymousType(2, expr::Make(Fn("rn"), nullptr, {MakeConstant(0), MakeConstant(hi), base}));
}

}  // namespace

// Creator(in env; out tree, type) =
//   "new" !1 TypeName(env; T, name)
//   ( "[" From(1, env; int) E := TypeSize(T) !2 Expression(env; c, ct, clo, chi) ct = int chi > 0
//     ( clo = chi  I := 0..n-1 over int  bytes := E * n  count := -
//     | I := int  bytes := E  count := no(c) )
//     S := ar(ty(-, sz{2}, rn(cn{0}, cn{-1}, I)), T)  InsertStuff(ty(-, sz{}, S), S)
//     type := ty(-, sz{2}, S)  tree := ar{bytes}(-, type, count)  !3 "]"
//   | IsObject(name, size, type; T) [ "(" ")" ]  tree := al{size}(T) )
// A new array is always an open-array reference. The count is constant only where its
// range may decide (exactness.h).
int Creator(Node* env, Node** tree, Node** type) {
  using expr::Fn;
  using expr::Make;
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
                   TreeEq(countType, intType) != 0 && chi > 0 &&
                   r.MarkedChoice(
                       [&] {
                         return clo == chi && RangeDecides(count) && Do([&] {
                                  indexBase = RangeType(WrapSub(chi, 1), intType);
                                  bytes = WrapMul(elemSize, chi);
                                  countChild = nullptr;
                                });
                       },
                       [&] {
                         return Do([&] {
                           indexBase = intType;
                           bytes = elemSize;
                           countChild = Make(Fn("no"), nullptr, {count});
                         });
                       }) &&
                   Do([&] {
                     Node* shape = Make(Fn("ar"), nullptr, {RangeType(-1, indexBase), elementType});
                     Node* owner =
                         Make(Fn("ty"), nullptr, {nullptr, Make(Fn("sz"), nullptr), shape});
                     InsertStuff(owner, shape);
                     *type = AnonymousType(2, shape);
                     *tree = Make(Fn("ar"), MakeIntLeaf(bytes), {nullptr, *type, countChild});
                   }) &&
                   r.Arm(3) && Tok("]");
          },
          [&] {
            return IsObject(&className, &objectSize, type, elementType) != 0 &&
                   r.Option([&] { return Tok("(") && Tok(")"); }) &&
                   Do([&] { *tree = Make(Fn("al"), MakeIntLeaf(objectSize), {elementType}); });
          });
  return r.Exit(ok, TreeArg(tree), TreeArg(type));
}
