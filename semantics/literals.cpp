// The string-literal pool: one entry per literal text, chained newest first from the root
// bound under the literal-pool key.
//
//   root         tk(-, -) while empty, then tk(newest entry)
//   string entry tk(next, ch{ck}(... ch{c1}(sz()) ...), st{s}()), the last character
//                outermost, each character masked to 7 bits; slot 0 later takes the
//                entry's image address
//   table entry  tk(next, elements) without child 3 (constant tables), passed over here
#include <cstdint>

#include "rules/frame.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Make;
using sem::Val;

namespace {

// The element list of the text of s: sz() wrapped in one ch per character, first to last.
Node* ElementsOf(int32_t s) {
  int32_t n = 0;
  length(s, &n);
  Node* list = Make(kSz, nullptr);
  for (int32_t i = 0; i < n; ++i) list = Make(kCh, MakeIntLeaf(StringChar(s, i) & 127), {list});
  return list;
}

}  // namespace

// StringConstant(in s, env; out entry) =
//   From(-6, env, root) aFindString(s, entry, root)
//   ( entry given | entry := tk(root's first entry, elements of s, st{s}()) InsertStuff(entry, root) )
int StringConstant(int32_t s, Node* env, Node** entry) {
  Rule r("StringConstant", IntArg(s), EnvArg(env));
  Node* root = nullptr;
  int32_t level = 0;
  const bool ok =
      From(KeyLiteralPool, env, &root, &level) && aFindString(s, entry, root) &&
      r.Choice([&] { return *entry != nullptr; },
               [&] {
                 Node* elements = ElementsOf(s);
                 Node* number = Make(kSt, MakeIntLeaf(s));
                 *entry = Make(kTk, nullptr, {At(root, 1), elements, number});
                 return InsertStuff(*entry, root) != 0;
               });
  return r.Exit(ok, TreeArg(entry));
}

// aFindString(in s; out entry; in p) =
//   p tk without child 3: aFindString(s, entry, p's child 1)
//   | p tk(.., st{s'}()): ( s' = s entry := p | aFindString(s, entry, p's child 1) )
//   | p empty: entry := empty
int aFindString(int32_t s, Node** entry, Node* p) {
  Rule r("aFindString", TreeArg(p), IntArg(s));
  Node* reached = nullptr;
  const bool ok = r.Choice(
      [&] {
        return Is(p, kTk) && treepart(p, 93, -1, &reached) && aFindString(s, entry, At(p, 1));
      },
      [&] {
        return Is(p, kTk) && treepart(p, 93, kSt, &reached) &&
               r.Choice([&] { return Val(reached) == s && Do([&] { *entry = p; }); },
                        [&] { return aFindString(s, entry, At(p, 1)); });
      },
      [&] { return p == nullptr && Do([&] { *entry = nullptr; }); });
  return r.Exit(ok, TreeArg(entry));
}
