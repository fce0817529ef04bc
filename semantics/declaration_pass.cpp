// The declaration pass: turns one scope's declaration list into its stretch of the code
// chain, gives offsets to the variables that got none while they were parsed, and builds
// the pushes that make the scope's storage at run time: the initialised variables' values,
// the two header words of the newest fixed-size array, then one block of zero words.
//
// That order leaves a variable declared without an initial value unmade while the initial
// values run: its word lies above the words pushed so far, where an earlier computation or
// call left something. So when an initial value reads such a variable of its own scope
// (ReadsUnsetVariable), or an initial value of a global makes a call (HoldsCall: the
// called function would run with its frame where the later globals are still to be
// pushed, and reach them there through the global base), each initialised variable's push
// is a zero word (zz{1}), the storage is completed as always (the header words, the zero
// block, the header stores below the newest array and in final objects), and only then is
// each initial value computed and stored into its variable's place, in declaration order,
// as an assignment would store it: a byte through bt, a reference value counted once (pt
// where the push counts it, pm where it is counted already), the old reference (null, or
// what a call stored there first) released. Every offset stays as it is; a variable read
// before its initial value is stored reads 0, false, null or an empty fixed array.
#include <cstdint>
#include <vector>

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

namespace {

// Modes of the pass.
constexpr int32_t kDriver = 9;
constexpr int32_t kFirst = 0;
constexpr int32_t kHeader = -1;
constexpr int32_t kStorage = 2;
constexpr int32_t kBelowArray = 1;
constexpr int32_t kMethods = -2;
constexpr int32_t kReserve = 3;
constexpr int32_t kValues = 4;

// The array header word that marks a fixed-size array in storage.
constexpr int32_t kArrayMark = -16;

constexpr Message kCopyOverMessages[] = {
    {1, "No storage could be given to variable %1"},
};

int CopyOverErr(int32_t name, int32_t err) { return ReportMessage(kCopyOverMessages, err, {name}); }

// A new node like item, with child 1 replaced: item's functor, annotation, arity and its
// children 2 and up.
Node* WithFirstChild(Node* item, Node* first) {
  TreeNode* t = AsTree(item);
  Node* c[MaxArity] = {};
  c[0] = first;
  for (int32_t i = 2; i <= t->arity; i++) c[i - 1] = Kid(item, i);
  return Build(t->functor, t->slot[0], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], t->arity);
}

// The same with an arity fixed by the item's row of the pass.
Node* WithFirstChild(Node* item, Node* first, int32_t arity) {
  Node* c[MaxArity] = {};
  c[0] = first;
  for (int32_t i = 2; i <= arity; i++) c[i - 1] = Kid(item, i);
  return Build(AsTree(item)->functor, AsTree(item)->slot[0], c[0], c[1], c[2], c[3], c[4], c[5],
               c[6], c[7], arity);
}

Node* Owned(Node* owner) { return Make(kUp, owner); }

// The variable of an initialised variable's item as(nn(vr), ..) or as(vr, ..).
Node* InitialisedVar(Node* item) { return Is(item, 1, kNn) ? At(item, 11) : At(item, 1); }

// Whether an initial value of a global variable in the list makes a call: an as item whose
// variable's place is of(gl()) and whose value holds a call.
bool GlobalValueCalls(Node* decls) {
  for (Node* item = decls; item != nullptr; item = At(item, 1)) {
    Node* var = InitialisedVar(item);
    if (Is(item, kAs) && Is(var, 14, kGl) && HoldsCall(At(item, 3))) return true;
  }
  return false;
}

// The older items of a list item: child 1, or the variable's child 1 in an initialised
// variable's item as(nn(vr(older, ..)), ..) or as(vr(older, ..), ..).
Node* Older(Node* item) { return Is(item, kAs) ? At(InitialisedVar(item), 1) : At(item, 1); }

// Whether an initial value of a variable in the list (a global or a local) reads a variable
// of the list declared without one (a plain variable, a fixed-size array, an object stored
// in place): the value holds that variable's declaration or its place, which every use
// shares.
bool ReadsUnsetVariable(Node* decls) {
  std::vector<Node*> unset;
  for (Node* item = decls; item != nullptr; item = Older(item)) {
    if (Is(item, kVr)) {
      unset.push_back(item);
      unset.push_back(At(item, 4));
    }
  }
  for (Node* item = decls; item != nullptr && !unset.empty(); item = Older(item)) {
    if (Is(item, kAs) && HoldsAnyOf(At(item, 3), unset)) return true;
  }
  return false;
}

}  // namespace

// CopyOver(in env, in mode, in code, out codeOut, out lineNode, in decls)
//
// Mode 9 runs the passes: first (0): classes, named-constant links, initialised locals'
// pushes; header (-1): the newest fixed-size array with its header words pushed; storage
// (2, and 1 below the newest array): the other variables; the zero-word block counts the
// words between; then the line node nn(...) for the caller; methods (-2) above it. When an
// initial value of a global makes a call, or an initial value reads a variable of the scope
// declared without one, reserve (3) takes the place of first and values (4) follows storage.
//
// Each other mode walks the list, older items first, by the first row that matches:
//   no(older, c2): modes 0 and 3 no(chain, c2)
//   as{T}(nn{L}(vr{V}(older, ...)), -, X, Y) and as{T}(vr{V}(older, ...), -, X, Y): mode 0
//   the same on chain; mode 3 zz{1}(chain); mode 4 as{T}(the same on chain, P, X, Y'), where
//   P is the variable's place as an assignment's target (bt(P) for a byte) and Y' is Y for
//   a reference, pm() for a reference whose push Y does not count it, empty otherwise
//   vr{V}(older, T, cn{b}(), d4): a fixed-size array, laid out in modes -1 and 1
//   vr{V}(older, T, -, d4): modes 1 and 2 NextVarInfo, Decorate(offset, d4),
//   vr{V}(chain, T, up{owner}(), d4); for an object stored in place (T is its class node)
//   the chain first stores the header words of each of its fixed-size array fields
//   vr{V}(older, ...): modes 1 and 2 the same on chain
//   fn{F}(older, ...): mode -2 the same on chain | cl{C}(older, ...): modes 0 and 3 the same
//   on chain
//   none: code
// A variable whose storage request fails ends the compile with a message: left without an
// offset it would lie at offset 0, over the frame's linkage or another variable.
int CopyOver(Node* env, int32_t mode, Node* code, Node** codeOut, Node** lineNode, Node* decls) {
  int32_t failedName = 0;
  Rule r("CopyOver", [&](int32_t e) { return CopyOverErr(failedName, e); }, TreeArg(decls),
         EnvArg(env), IntArg(mode), TreeArg(code));
  Node* chain = nullptr;
  Node* discarded = nullptr;
  Node* owner = nullptr;
  int32_t level = 0;
  // The older items in the given mode; their result is chain.
  auto older = [&](int32_t path, int32_t olderMode, Node** line) {
    return CopyOver(env, olderMode, code, &chain, line, At(decls, path)) == 1;
  };
  auto emit = [&](Node* node) {
    *codeOut = node;
    return true;
  };
  auto nothing = [&] { return emit(chain); };
  // A storage request that must not fail quietly.
  auto request = [&](Node* type, int32_t* offset) {
    return r.Arm(1) && Do([&] { failedName = sem::Val(At(decls, 8)); }) &&
           NextVarInfo(type, env, &owner, &level, offset) && r.Arm(0);
  };

  // Mode 9.
  Node* counter = nullptr;
  Node* first = nullptr;
  Node* headed = nullptr;
  Node* header = nullptr;
  Node* block = nullptr;
  Node* stored = nullptr;
  Node* line = nullptr;
  Node* valued = nullptr;
  int32_t start = 0, end = 0, base = 0;
  Node* from = nullptr;
  const bool reserved = mode == kDriver && (GlobalValueCalls(decls) || ReadsUnsetVariable(decls));
  auto driver = [&] {
    return From(KeyLocationCounter, env, &counter, &level) &&
           CopyOver(env, reserved ? kReserve : kFirst, code, &first, &discarded, decls) &&
           UpdateLoc(0, &start, counter) &&
           CopyOver(env, kHeader, first, &headed, &header, decls) &&
           r.Choice(
               [&] {
                 return header == nullptr && Do([&] {
                          block = Make(kZz, nullptr, {headed});
                          base = start;
                          from = block;
                        });
               },
               [&] {
                 return Do([&] {
                   block = header;
                   base = WrapAdd(start, 2);
                   from = headed;
                 });
               }) &&
           CopyOver(env, kStorage, from, &stored, &discarded, decls) && UpdateLoc(0, &end, counter) &&
           Decorate(WrapSub(end, base) / 2, block) &&
           (!reserved || CopyOver(env, kValues, stored, &valued, &discarded, decls)) && Do([&] {
             line = Make(kNn, nullptr, {reserved ? valued : stored});
             *lineNode = line;
           }) &&
           CopyOver(env, kMethods, line, codeOut, &discarded, decls);
  };

  // A fixed-size array vr{V}(older, T, cn{b}(), of(X)).
  Node* intType = nullptr;
  int32_t h1 = 0, h2 = 0, d = 0;
  auto array = [&] {
    Node* type = At(decls, 2);
    Node* size = At(decls, 3);
    Node* place = At(decls, 4);
    Node* x = At(place, 1);
    Node* top = nullptr;
    auto headerWord = [&](Node* before, int32_t offset) {
      Node* link = Owned(owner);
      Node* at = Make(kOf, MakeIntLeaf(offset), {x});
      return Make(kVr, nullptr, {before, intType, link, at});
    };
    auto set = [&](Node* before, Node* at, Node* value) {
      return Make(kAs, intType, {before, at, value, nullptr});
    };
    Node* p1 = nullptr;
    Node* p2 = nullptr;
    return r.Choice(
        [&] {
          return (mode == kFirst || mode == kReserve || mode == kValues) && older(1, mode, lineNode) &&
                 nothing();
        },
        [&] { return mode == kStorage && older(1, kBelowArray, lineNode) && nothing(); },
        [&] { return mode == kMethods && older(1, kMethods, lineNode) && nothing(); },
        [&] {
          return (mode == kHeader || mode == kBelowArray) &&
                 From(KeyInt, env, &intType, &level) &&
                 r.Choice([&] { return mode == kBelowArray && older(1, kBelowArray, &discarded); },
                          [&] { return mode == kHeader && Do([&] { chain = code; }); }) &&
                 request(intType, &h1) && request(intType, &h2) && request(type, &d) &&
                 r.Choice(
                     [&] {
                       return mode == kHeader && Do([&] {
                                Node* w1 = headerWord(chain, h1);
                                Node* mark = Make(kCn, MakeIntLeaf(kArrayMark));
                                Node* a1 = set(w1, nullptr, mark);
                                Node* w2 = headerWord(a1, h2);
                                Node* length = set(w2, nullptr, size);
                                top = Make(kZz, nullptr, {length});
                                *lineNode = top;
                              });
                     },
                     [&] {
                       Node* w1 = nullptr;
                       Node* w2 = nullptr;
                       return Do([&] {
                                w1 = headerWord(chain, h1);
                                w2 = headerWord(w1, h2);
                              }) &&
                              VarAccess(0, 0, h1, &p1, w1) && VarAccess(0, 0, h2, &p2, w2) &&
                              Do([&] {
                                Node* mark = Make(kCn, MakeIntLeaf(kArrayMark));
                                Node* a1 = set(w2, p1, mark);
                                top = set(a1, p2, size);
                                *lineNode = nullptr;
                              });
                     }) &&
                 Decorate(d, place) &&
                 emit(Make(kVr, At(decls, 8), {top, type, Owned(owner), place}));
        });
  };

  // The header words of the fixed-size array fields of an object stored in place at offset
  // (a final object, whose type T is its class node), stored on chain as a fixed-size
  // array's are below the newest one: -16, then the byte size, in the four bytes before the
  // field's data. An object made by new gets them from the allocation's code; these
  // objects are made by the scope's storage alone.
  auto inPlaceHeaders = [&](Node* type, int32_t offset) {
    Node* headed = chain;
    for (const ArrayField& field : ArrayFields(type)) {
      auto store = [&](Node* before, int32_t at, int32_t value) {
        Node* place = Make(kOf, MakeIntLeaf(WrapAdd(offset, at)), {nullptr});
        return Make(kAs, intType, {before, place, Make(kCn, MakeIntLeaf(value)), nullptr});
      };
      Node* marked = store(headed, WrapSub(field.offset, 4), kArrayMark);
      headed = store(marked, WrapSub(field.offset, 2), field.size);
    }
    return headed;
  };

  // An initialised variable's item as{T}(A, -, X, Y), whose older items gave chain;
  // rebuilt() is its child A on chain: the push in mode 0, a zero word in mode 3, the
  // store of X into var's place in mode 4 (an assignment's target and counting mark).
  auto initialised = [&](Node* var, auto rebuilt) {
    int32_t size = 0;
    int32_t isRef = 0;
    Node* place = nullptr;
    auto store = [&] {
      Node* target = size == 1 ? Make(kBt, nullptr, {place}) : place;
      Node* counting = isRef != 1 ? nullptr : Is(decls, 4, kPt) ? At(decls, 4) : Make(kPm, nullptr);
      return Make(kAs, AsTree(decls)->slot[0], {rebuilt(), target, At(decls, 3), counting});
    };
    if (mode == kValues) {
      return IsPointer(At(var, 2), &size, &isRef) && VarAccess(0, 1, 0, &place, var) && emit(store());
    }
    return emit(mode == kFirst     ? WithFirstChild(decls, rebuilt())
                : mode == kReserve ? Make(kZz, MakeIntLeaf(1), {chain})
                                   : chain);
  };

  int32_t offset = 0;
  const bool storageMode = mode == kStorage || mode == kBelowArray;
  const bool firstMode = mode == kFirst || mode == kReserve;
  const bool ok = r.Choice(
      [&] { return mode == kDriver && driver(); },
      [&] {
        return mode != kDriver && Is(decls, kNo) && older(1, mode, lineNode) &&
               emit(firstMode ? Make(kNo, nullptr, {chain, At(decls, 2)}) : chain);
      },
      [&] {
        return mode != kDriver && Is(decls, kAs) && Is(decls, 1, kNn) && Is(decls, 11, kVr) &&
               At(decls, 2) == nullptr && older(111, mode, lineNode) &&
               initialised(At(decls, 11), [&] {
                 Node* var = WithFirstChild(At(decls, 11), chain);
                 return WithFirstChild(At(decls, 1), var);
               });
      },
      [&] {
        return mode != kDriver && Is(decls, kAs) && Is(decls, 1, kVr) && At(decls, 2) == nullptr &&
               older(11, mode, lineNode) &&
               initialised(At(decls, 1), [&] { return WithFirstChild(At(decls, 1), chain); });
      },
      [&] { return mode != kDriver && Is(decls, kVr) && Is(decls, 3, kCn) && array(); },
      [&] {
        return mode != kDriver && Is(decls, kVr) && At(decls, 3) == nullptr && older(1, mode, lineNode) &&
               r.Choice(
                   [&] {
                     return storageMode && request(At(decls, 2), &offset) && Decorate(offset, At(decls, 4)) &&
                            (!Is(decls, 2, kCl) || From(KeyInt, env, &intType, &level)) &&
                            emit(Make(kVr, At(decls, 8),
                                      {inPlaceHeaders(At(decls, 2), offset), At(decls, 2), Owned(owner),
                                       At(decls, 4)}));
                   },
                   [&] { return !storageMode && nothing(); });
      },
      [&] {
        return mode != kDriver && Is(decls, kVr) && At(decls, 3) != nullptr && !Is(decls, 3, kCn) &&
               older(1, mode, lineNode) && emit(storageMode ? WithFirstChild(decls, chain) : chain);
      },
      [&] {
        return mode != kDriver && Is(decls, kFn) && older(1, mode, lineNode) &&
               emit(mode == kMethods ? WithFirstChild(decls, chain, 5) : chain);
      },
      [&] {
        return mode != kDriver && Is(decls, kCl) && older(1, mode, lineNode) &&
               emit(firstMode ? WithFirstChild(decls, chain, 6) : chain);
      },
      [&] {
        return mode != kDriver && decls == nullptr && Do([&] {
                 *codeOut = code;
                 *lineNode = nullptr;
               });
      });
  return r.Exit(ok, TreeArg(codeOut), TreeArg(lineNode));
}
