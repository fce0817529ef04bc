// Break contexts: the chain of while, do and switch statements that enclose the point being
// parsed, with the number of breaks counted for the innermost one.
//
// The context bound under the break-context key is one node, rewritten in place so that every
// list that binds it sees the current state:
//   no()                    nothing breakable encloses the point
//   yk{S}(E, cn{count}())   S the innermost wh, lp or sw node, E the context outside it
#include <cstdint>

#include "rules/frame.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Make;
using sem::Val;

// Breakable(in stmt, delta; out flag; in ctx) =
//   stmt given:             push: ctx := yk{stmt}(old ctx, cn{0}()), flag := 0
//   | delta > 0, ctx yk:    count: ctx := yk{S}(E, cn{n + delta}()), flag := 0
//   | delta = 0, ctx yk:    pop: flag := n > 0, ctx := E
//   (anything else fails, ctx and flag untouched)
int Breakable(Node* stmt, int32_t delta, int32_t* flag, Node* ctx) {
  Rule r("Breakable", TreeArg(ctx), TreeArg(stmt), IntArg(delta));
  const bool ok = r.Choice(
      [&] {
        return stmt != nullptr &&
               r.Choice(
                   [&] {
                     // The pushed context is a new copy sharing S, E and the count leaf.
                     return Is(ctx, kYk) && Do([&] {
                              Node* inner = At(ctx, 8);
                              Node* outside = At(ctx, 1);
                              Node* counter = Make(kCn, At(ctx, 82));
                              Node* saved = Make(kYk, inner, {outside, counter});
                              Node* fresh = Make(kCn, MakeIntLeaf(0));
                              ReplaceTree(ctx, Make(kYk, stmt, {saved, fresh}));
                            });
                   },
                   [&] {
                     return Is(ctx, kNo) && Do([&] {
                              Node* none = Make(kNo, nullptr);
                              Node* fresh = Make(kCn, MakeIntLeaf(0));
                              ReplaceTree(ctx, Make(kYk, stmt, {none, fresh}));
                            });
                   }) &&
               Do([&] { *flag = 0; });
      },
      [&] {
        return stmt == nullptr && delta > 0 && Is(ctx, kYk) && Do([&] {
                 Node* inner = At(ctx, 8);
                 Node* outside = At(ctx, 1);
                 const int32_t count = Val(At(ctx, 2));
                 Node* counter = Make(kCn, MakeIntLeaf(WrapAdd(count, delta)));
                 ReplaceTree(ctx, Make(kYk, inner, {outside, counter}));
                 *flag = 0;
               });
      },
      [&] {
        return stmt == nullptr && delta == 0 && Is(ctx, kYk) && Do([&] {
                 *flag = Val(At(ctx, 2)) > 0 ? 1 : 0;
                 ReplaceTree(ctx, At(ctx, 1));
               });
      });
  return r.Exit(ok, BoolArg(flag));
}

// IsLoop(out loop; in ctx) =
//   ctx yk{S}(E, ..) IsLoop(loop, S) loop := S     the innermost statement is a loop
//   | ctx yk{S}(E, ..) IsLoop(loop, E)             a switch: search on outward
//   | ctx wh loop := ctx | ctx lp loop := ctx
int IsLoop(Node** loop, Node* ctx) {
  Rule r("IsLoop", TreeArg(ctx));
  const bool ok = r.Choice(
      [&] { return Is(ctx, kYk) && IsLoop(loop, At(ctx, 8)) && Do([&] { *loop = At(ctx, 8); }); },
      [&] { return Is(ctx, kYk) && IsLoop(loop, At(ctx, 1)); },
      [&] { return Is(ctx, kWh) && Do([&] { *loop = ctx; }); },
      [&] { return Is(ctx, kLp) && Do([&] { *loop = ctx; }); });
  return r.Exit(ok, TreeArg(loop));
}
