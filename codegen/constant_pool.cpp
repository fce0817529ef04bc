// The constant pool: every constant table and string literal laid out in the image after
// the procedure table, oldest first, each block FF F0, its byte size, its data; then the
// root's lone FF F0. Each entry's tk node gets the address of its first data byte.
#include "codegen/codegen.h"
#include "codegen/generate.h"
#include "codegen/image.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"

// ConstantPool(in count, in at, out end, in t) =
//     tk(next, elements): ConstantPool(count, at, mid, next) PutIntger(FF F0, mid, a)
//                         ConstantPool(0, a, end, elements) t := tk{a + 2}(next, elements)
//   | in{v}(rest): ConstantPool(count + 2, at, mid, rest) PutIntger(v, mid, end)
//   | ch{c}(rest): the same with c
//   | bt{v}(rest): ConstantPool(count + 1, at, mid, rest) PutBy(v, mid, end)
//   | sz: PutIntger(count, at, end)
//   | empty: end := at
int ConstantPool(int32_t count, int32_t at, int32_t* end, Node* t) {
  Rule r("ConstantPool", TreeArg(t), IntArg(count), IntArg(at));
  Node* next = nullptr;
  Node* elements = nullptr;
  int32_t mid = 0;
  int32_t a = 0;
  int32_t v = 0;
  // A word or a byte element: the elements before it, then its value.
  auto element = [&](int32_t functor, int32_t size) {
    return Is(t, functor) && ConstantPool(WrapAdd(count, size), at, &mid, Child(t, 1)) &&
           LeafVal(t, &v) &&
           (size == 2 ? PutIntger(v, mid, end) : PutBy(v, mid, end));
  };
  const bool ok = r.Choice(
      [&] {
        return Is(t, kTk) && Do([&] {
                 next = Child(t, 1);
                 elements = Child(t, 2);
               }) &&
               ConstantPool(count, at, &mid, next) && PutIntger(ConstantMarker, mid, &a) &&
               ConstantPool(0, a, end, elements) && Do([&] {
                 ReplaceTree(t, Build(kTk, MakeIntLeaf(a + 2), next, elements,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2));
               });
      },
      [&] { return element(kIn, 2); },
      [&] { return element(kCh, 2); },
      [&] { return element(kBt, 1); },
      [&] { return Is(t, kSz) && PutIntger(count, at, end); },
      [&] { return Is(t, -1) && Do([&] { *end = at; }); });
  return r.Exit(ok, IntArg(end));
}
