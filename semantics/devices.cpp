// Builders of the device classes: a device object is a class with its type and a variable of
// that type at a fixed absolute address, whose int fields lie at fixed absolute addresses.
//
//   class type   ty{name}(-, sz{size}(), class)
//   class        cl{name}(-, class type, -, last field, member list, sz())
//   device       vr{name}(-, class type, up{class}(), cn{address}())
//   field        vr{name}(previous, type, up{owner}(), cn{address + offset}())
//   constant     df{name}(previous, type, cn{value}())
//
// The member list of a device class is a list of its own: a level mark on an empty list, the
// owner key bound to the class, then the fields (all at level 1).
#include <cstdint>

#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Make;

namespace {

// The watch slots that show the item just declared and the list it was bound in.
constexpr int32_t kItemWatch = 8;
constexpr int32_t kListWatch = 9;

void WatchDeclared(Node* item, Node* list) {
  WatchTree(item, kItemWatch);
  WatchTree(list, kListWatch);
}

}  // namespace

// BasicIOclass(in name, address, size, previous, list;
//              out newList, classNode, memberList, place) =
//   type := ty{name}(-, sz{size}(), -)  classNode := cl{name}(-, type, -, -, -, sz())
//   InsertStuff(classNode, type)  place := cn{address}()
//   into(name, list, vr{name}(-, type, up{classNode}(), place), newList)
//   open(empty, m) into(-1, m, classNode, memberList)
int BasicIOclass(int32_t name, int32_t address, int32_t size, Node* previous, Node* list,
                 Node** newList, Node** classNode, Node** memberList, Node** place) {
  Rule r("BasicIOclass", IntArg(name), IntArg(address), IntArg(size), TreeArg(previous),
         EnvArg(list));
  Node* type = nullptr;
  Node* device = nullptr;
  Node* levelMark = nullptr;
  const bool ok =
      Do([&] {
        Node* nameLeaf = MakeIntLeaf(name);
        Node* sizeHolder = Make(kSz, MakeIntLeaf(size));
        type = Make(kTy, nameLeaf, {nullptr, sizeHolder, nullptr});
        Node* classLeaf = MakeIntLeaf(name);
        Node* noSize = Make(kSz, nullptr);
        *classNode = Make(kCl, classLeaf, {nullptr, type, nullptr, nullptr, nullptr, noSize});
      }) &&
      InsertStuff(*classNode, type) && Do([&] {
        *place = Make(kCn, MakeIntLeaf(address));
        Node* deviceLeaf = MakeIntLeaf(name);
        Node* owner = Make(kUp, *classNode);
        device = Make(kVr, deviceLeaf, {nullptr, type, owner, *place});
      }) &&
      into(name, list, device, newList) &&
      open(nullptr, &levelMark) && into(KeyOwner, levelMark, *classNode, memberList);
  return r.Exit(ok, EnvArg(newList), TreeArg(classNode), EnvArg(memberList), TreeArg(place));
}

// BasicIOfield(in name, offset, owner, type, base, previous, list; out newList, field) =
//   place := of{offset}(base) MultiOpt(place)
//   field := vr{name}(previous, type, up{owner}(), place) into(name, list, field, newList)
//   watch field and newList
int BasicIOfield(int32_t name, int32_t offset, Node* owner, Node* type, Node* base,
                 Node* previous, Node* list, Node** newList, Node** field) {
    Rule r("BasicIOfield", IntArg(name), IntArg(offset), TreeArg(owner), TreeArg(type),
         TreeArg(base), TreeArg(previous), EnvArg(list));
  Node* place = nullptr;
  const bool ok = Do([&] { place = Make(kOf, MakeIntLeaf(offset), {base}); }) && MultiOpt(place) &&
                  Do([&] {
                    Node* nameLeaf = MakeIntLeaf(name);
                    Node* ownerLink = Make(kUp, owner);
                    *field = Make(kVr, nameLeaf, {previous, type, ownerLink, place});
                  }) &&
                  into(name, list, *field, newList) && Do([&] { WatchDeclared(*field, *newList); });
  return r.Exit(ok, EnvArg(newList), TreeArg(field));
}

// BasicIOparts(in classNode, lastMember, memberList; out result) =
//   result := classNode ClassParts(lastMember, memberList, 0, classNode)
int BasicIOparts(Node* classNode, Node* lastMember, Node* memberList, Node** result) {
  Rule r("BasicIOparts", TreeArg(classNode), TreeArg(lastMember), EnvArg(memberList));
  const bool ok = Do([&] { *result = classNode; }) && ClassParts(lastMember, memberList, 0, classNode);
  return r.Exit(ok, TreeArg(result));
}

// BasicIOconst(in name, value, type, previous, list; out newList, constant) =
//   constant := df{name}(previous, type, cn{value}()) into(name, list, constant, newList)
//   watch constant and newList
int BasicIOconst(int32_t name, int32_t value, Node* type, Node* previous, Node* list,
                 Node** newList, Node** constant) {
  Rule r("BasicIOconst", IntArg(name), IntArg(value), TreeArg(type), TreeArg(previous),
         EnvArg(list));
  const bool ok = Do([&] {
                    Node* nameLeaf = MakeIntLeaf(name);
                    Node* valueNode = Make(kCn, MakeIntLeaf(value));
                    *constant = Make(kDf, nameLeaf, {previous, type, valueNode});
                  }) &&
                  into(name, list, *constant, newList) && Do([&] { WatchDeclared(*constant, *newList); });
  return r.Exit(ok, EnvArg(newList), TreeArg(constant));
}
