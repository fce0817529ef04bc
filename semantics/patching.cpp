// In-place patches of shared nodes: an annotation (Decorate), a child or a list entry
// (InsertStuff), the completion of a class (ClassParts). Each builds the new contents as a
// new node and copies it over the old one, so every holder of the node sees the change.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::ArityOf;
using sem::Is;
using sem::Kid;
using sem::Make;

namespace {

constexpr Message kDecorateMessages[] = {
    {1, "Oops (Decorate)"},
};

// node{s0}(its children 1..arity), copied over node.
void Rebuild(Node* node, Node* slot0, int32_t arity) {
  Node* c[MaxArity] = {};
  for (int32_t i = 1; i <= arity && i <= MaxArity; i++) c[i - 1] = Kid(node, i);
  TreeNode* t = AsTree(node);
  ReplaceTree(node, Build(t->functor, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], arity));
}

}  // namespace

int DecorateErr(int32_t err) { return ReportMessage(kDecorateMessages, err); }

// Decorate(in value, in node): node{value}(its children), by functor:
//   xf 4 children | wh 2 | lp 2 | sw 3 | cs 3 | of 1 | sz 0 | nn its arity | zz 1 | !1 fail
int Decorate(int32_t value, Node* node) {
  Rule r("Decorate", DecorateErr, TreeArg(node), IntArg(value));
  auto annotate = [&](int32_t f, int32_t arity) {
    return [&, f, arity] {
      return Is(node, f) && Do([&] {
               Node* leaf = MakeIntLeaf(value);
               Rebuild(node, leaf, arity < 0 ? ArityOf(node) : arity);
             });
    };
  };
  const bool ok = r.Choice(annotate(kXf, 4), annotate(kWh, 2), annotate(kLp, 2),
                           annotate(kSw, 3), annotate(kCs, 3), annotate(kOf, 1),
                           annotate(kSz, 0), annotate(kNn, -1), annotate(kZz, 1),
                           [&] { return r.Arm(1) && false; });
  return r.Exit(ok);
}

// InsertStuff(in item, in node): puts item into node's fixed slot or list, by functor:
//   fn{s0}(c1..c4, item) when child 5 is empty | xf{s0}(c1, item, c3, c4) when child 2 is
//   empty | sw{s0}(c1, c2, item) when child 3 is empty | wh(c1, item), lp(c1, item) when
//   child 2 is empty | tk(item) | ar{s0}(c1, c2, item) | cl{s0}(c1, item, c3, -, -, sz())
//   when child 2 is empty | vr{s0}(c1, c2, item, c4) when child 3 is empty |
//   no(vr(c1, item)) | ty{s0}(c1, c2, item)
// A child above the node's arity counts as empty.
int InsertStuff(Node* item, Node* node) {
  Rule r("InsertStuff", TreeArg(node), TreeArg(item));
  auto c = [&](int32_t i) { return Kid(node, i); };
  auto s0 = [&] { return AsTree(node)->slot[0]; };
  auto put = [&](Node* replacement) {
    ReplaceTree(node, replacement);
    return true;
  };
  const bool ok = r.Choice(
      [&] { return Is(node, kFn) && c(5) == nullptr && put(Make(kFn, s0(), {c(1), c(2), c(3), c(4), item})); },
      [&] { return Is(node, kXf) && c(2) == nullptr && put(Make(kXf, s0(), {c(1), item, c(3), c(4)})); },
      [&] { return Is(node, kSw) && c(3) == nullptr && put(Make(kSw, s0(), {c(1), c(2), item})); },
      [&] { return Is(node, kWh) && c(2) == nullptr && put(Make(kWh, nullptr, {c(1), item})); },
      [&] { return Is(node, kLp) && c(2) == nullptr && put(Make(kLp, nullptr, {c(1), item})); },
      [&] { return Is(node, kTk) && put(Make(kTk, nullptr, {item})); },
      [&] { return Is(node, kAr) && put(Make(kAr, s0(), {c(1), c(2), item})); },
      [&] {
        return Is(node, kCl) && c(2) == nullptr && put([&] {
                 Node* size = Make(kSz, nullptr);
                 return Make(kCl, s0(), {c(1), item, c(3), nullptr, nullptr, size});
               }());
      },
      [&] { return Is(node, kVr) && c(3) == nullptr && put(Make(kVr, s0(), {c(1), c(2), item, c(4)})); },
      [&] {
        return Is(node, kNo) && put([&] {
                 Node* pair = Make(kVr, nullptr, {c(1), item});
                 return Make(kNo, nullptr, {pair});
               }());
      },
      [&] { return Is(node, kTy) && put(Make(kTy, s0(), {c(1), c(2), item})); });
  return r.Exit(ok);
}

// ClassParts(in members, in memberEnv, in size, in classNode):
//   classNode is cl  [ size > 0  Decorate(size, child 6) ]
//   classNode := cl{s0}(c1, c2, c3, members, memberEnv, c6)
int ClassParts(Node* members, Node* memberEnv, int32_t size, Node* classNode) {
  Rule r("ClassParts", TreeArg(classNode), TreeArg(members), TreeArg(memberEnv), IntArg(size));
  auto c = [&](int32_t i) { return Kid(classNode, i); };
  const bool ok =
      Is(classNode, kCl) && r.Option([&] { return size > 0 && Decorate(size, c(6)); }) &&
      Do([&] {
        ReplaceTree(classNode, Make(kCl, AsTree(classNode)->slot[0],
                                    {c(1), c(2), c(3), members, memberEnv, c(6)}));
      });
  return r.Exit(ok);
}
