// Storage and procedure numbers handed out while the program is parsed: variable offsets
// from the scope's location counter, procedure numbers from the procedure counter, and the
// list of a method's reference-holding locals.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::At;
using sem::Is;
using sem::Kid;
using sem::Make;
using sem::Val;

namespace {

// The largest offset a scope may reach: the machine addresses 16 bits.
constexpr int64_t kScopeLimit = 0xFFFF;

constexpr Message kNextVarInfoMessages[] = {
    {1, "Variables cannot be type 'void'"},
    {2, "Too much storage: a scope holds at most 65535 bytes"},
};

}  // namespace

int NextVarInfoErr(int32_t err) { return ReportMessage(kNextVarInfoMessages, err); }

// NextVarInfo(in t, in env, out owner, out level, out offset) =
//   From(-1, env, owner, level) From(-4, env, counter) TypeSize(size, t) !1 size > 0
//   [ size odd size:=size+1 ] !2 the counter stays within 65535 bytes
//   UpdateLoc(size, offset, counter)
// Sizes are added in 64 bits, so that no scope wraps past the 16-bit address range.
int NextVarInfo(Node* t, Node* env, Node** owner, int32_t* level, int32_t* offset) {
  Rule r("NextVarInfo", NextVarInfoErr, TreeArg(t), EnvArg(env));
  Node* counter = nullptr;
  int32_t counterLevel = 0, size = 0;
  int64_t bytes = 0;
  // A counter that is no lc node is left to UpdateLoc, which refuses it quietly.
  auto fits = [&] {
    if (!Is(counter, kLc)) return true;
    const int64_t start = Val(counter);
    return start >= 0 && start + bytes <= kScopeLimit;
  };
  const bool ok = From(KeyOwner, env, owner, level) == 1 &&
                  From(KeyLocationCounter, env, &counter, &counterLevel) == 1 &&
                  TypeSize(&size, t) && r.Arm(1) && size > 0 && Do([&] { bytes = size; }) &&
                  r.Option([&] { return bytes % 2 != 0 && Do([&] { bytes += 1; }); }) &&
                  r.Arm(2) && fits() && r.Arm(0) &&
                  UpdateLoc(static_cast<int32_t>(bytes), offset, counter);
  return r.Exit(ok, TreeArg(owner), IntArg(level), IntArg(offset));
}

// UpdateLoc(in delta, out old, in counter) =
//   lc old:=its value delta = 0 | lc old:=its value counter := lc{old + delta}(c1, c2)
int UpdateLoc(int32_t delta, int32_t* old, Node* counter) {
  Rule r("UpdateLoc", TreeArg(counter), IntArg(delta));
  const bool ok = r.Choice(
      [&] { return Is(counter, kLc) && Do([&] { *old = Val(counter); }) && delta == 0; },
      [&] {
        return Is(counter, kLc) && Do([&] {
                 *old = Val(counter);
                 Node* value = MakeIntLeaf(WrapAdd(*old, delta));
                 ReplaceTree(counter, Make(kLc, value, {Kid(counter, 1), Kid(counter, 2)}));
               });
      });
  return r.Exit(ok, IntArg(old));
}

// NewProcNo(out n, in counter) = fn n:=its value + 1 counter := fn{n}()
int NewProcNo(int32_t* n, Node* counter) {
  Rule r("NewProcNo", TreeArg(counter));
  const bool ok = Is(counter, kFn) && Do([&] {
                    *n = WrapAdd(Val(counter), 1);
                    ReplaceTree(counter, Make(kFn, MakeIntLeaf(*n)));
                  });
  return r.Exit(ok, IntArg(n));
}

// PointList(in add, in env, in var) =
//   add = 1 From(-1, env, owner) [ owner is a method fn(_, xf(_, _, _, L)) InsertStuff(var, L) ]
//   | add = 0
int PointList(int32_t add, Node* env, Node* var) {
  Rule r("PointList", BoolArg(add), EnvArg(env), TreeArg(var));
  Node* owner = nullptr;
  int32_t level = 0;
  const bool ok = r.Choice(
      [&] {
        return add == 1 && From(KeyOwner, env, &owner, &level) == 1 && r.Option([&] {
                 return Is(owner, kFn) && Is(owner, 2, kXf) && InsertStuff(var, At(owner, 42));
               });
      },
      [&] { return add == 0; });
  return r.Exit(ok);
}
