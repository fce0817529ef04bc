// Type expressions as declarations write them: a type name and its array suffixes.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kATypeMessages[] = {
    {1, "Type name expected here"},
    {2, "Array size must be >0"},
    {3, "Missing ']' (or bad array size value)"},
    {4, kArrayTooLarge},
};

int aTypeErr(int32_t err) { return ReportMessage(kATypeMessages, err); }

}  // namespace

// aType(in env; out type) =
//   TypeName(env; t0, t) !1 From(t, env; T) TypeSize(s; T) From(1, env; int) int = ty(R, ..)
//   { "[" ( ConstExpn(env; c, ct, n) !2 n > 0 !4 n*s <= 32767 !2 size:=sz{n*s}
//           I:=ty{}(-, sz{2}, rn(cn{0}, cn{n-1}, int))
//           NewIdent(t, -n; t2)
//         | NewIdent(t, 1; t2) I:=R size:=sz{2} )
//     !3 "]" X:=ty{t2}(-, size, ar(I, T)) InsertStuff(X, ar) T:=X t:=t2 s:=size }
//   type:=T
//
// A fixed array holds at most 32767 bytes (kArrayByteLimit), an array of arrays included.
// The type is looked up again by its own name, so that every writing of a type ends at the
// descriptor bound under that name. An alias of an array type denotes a derived type whose
// name (t[n] or t[]) is bound nowhere: then the type that TypeName found is the one used.
int aType(Node* env, Node** type) {
  Rule r("aType", aTypeErr, EnvArg(env));
  Node* found = nullptr;
  int32_t name = 0;
  Node* current = nullptr;
  int32_t size = 0;
  Node* intType = nullptr;
  Node* root = nullptr;
  int32_t level = 0;
  const bool ok =
      TypeName(env, &found, &name) && r.Arm(1) && Do([&] {
        if (From(name, env, &current, &level) == 0 || current == nullptr) current = found;
      }) &&
      TypeSize(&size, current) && From(KeyInt, env, &intType, &level) && IsNode(intType, kTy) &&
      Do([&] { root = Slot(intType, 1); }) && r.Repeat([&] {
        int32_t n = 0;
        Node* constant = nullptr;
        Node* constantType = nullptr;
        Node* index = nullptr;
        Node* holder = nullptr;
        int32_t derived = 0;
        int32_t newSize = 0;
        return Tok("[") &&
               r.MarkedChoice(
                   [&] {
                     return ConstExpn(env, &constant, &constantType, &n) && r.Arm(2) && n > 0 &&
                            r.Arm(4) && ArrayFits(n, size) && r.Arm(2) && Do([&] {
                              newSize = WrapMul(n, size);
                              holder = MakeNode(kSz, MakeIntLeaf(newSize));
                              // Built (and traced) upper bound first, the range before its size.
                              Node* high = MakeNode(kCn, MakeIntLeaf(n - 1));
                              Node* low = MakeNode(kCn, MakeIntLeaf(0));
                              Node* range = MakeNode(kRn, nullptr, low, high, intType);
                              Node* indexSize = MakeNode(kSz, MakeIntLeaf(2));
                              index = MakeNode(kTy, nullptr, nullptr, indexSize, range);
                            }) &&
                            NewIdent(name, -n, &derived) != 0;
                   },
                   [&] {
                     return NewIdent(name, 1, &derived) != 0 && Do([&] {
                              index = root;
                              newSize = 2;
                              holder = MakeNode(kSz, MakeIntLeaf(2));
                            });
                   }) &&
               r.Arm(3) && Tok("]") && Do([&] {
                 Node* shape = MakeNode(kAr, nullptr, index, current);
                 Node* array = MakeNode(kTy, MakeIntLeaf(derived), nullptr, holder, shape);
                 InsertStuff(array, shape);
                 current = array;
                 name = derived;
                 size = newSize;
               });
      }) &&
      Do([&] { *type = current; });
  return r.Exit(ok, TreeArg(type));
}
