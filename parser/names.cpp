// Qualified names and type names: what a name denotes in the current symbol list.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kQualIdentMessages[] = {
    {1, "'void' is not a class member"},
    {2, "Undefined name %1"},
};
int QualIdentErr(int32_t name, int32_t err) {
  return ReportMessage(kQualIdentMessages, err, {name});
}

constexpr Message kTypeNameMessages[] = {
    {1, "Type name expected here"},
};
int TypeNameErr(int32_t err) { return ReportMessage(kTypeNameMessages, err); }

// A class node's member environment is its child 5 when that is empty or a symbol list.
bool HasMemberEnv(Node* item) {
  Node* members = Slot(item, 5);
  return IsNode(item, kCl) && (members == nullptr || AsEnv(members) != nullptr);
}

}  // namespace

// QualIdent(in withMods, in env; out name, entry, access, spare, mods) =
//     withMods = 1 ModifiersOpt(mods) QualIdent(0, env; name, entry, access, spare, m)
//   | "void" !1 From(7, env; entry) mods := 0 entry is ty name := its slot 0 spare, access := -
//   | Identifier(id) mods := 0 !2 From(id, env; item)
//     ( ( item is vr | item is df ) entry := item name := 0 VarAccess(0, 1, 0; access; item)
//       spare := -
//     | [ item is ty with a cl shape  item := that cl ]
//       ( item is cl with member environment M "." QualIdent(0, M; name, entry, access, spare, m)
//       | entry := item name := id spare, access := - ) )
int QualIdent(int32_t withMods, Node* env, int32_t* name, Node** entry, Node** access, Node** spare,
              int32_t* mods) {
  int32_t id = 0;
  Rule r(
      "QualIdent", [&](int32_t e) { return QualIdentErr(id, e); }, BoolArg(withMods), EnvArg(env));
  int32_t level = 0;
  int32_t innerMods = 0;
  Node* item = nullptr;
  auto noPlace = [&] {
    *spare = nullptr;
    *access = nullptr;
  };
  const bool ok = r.Choice(
      [&] {
        return withMods == 1 && ModifiersOpt(mods) != 0 &&
               QualIdent(0, env, name, entry, access, spare, &innerMods) != 0;
      },
      [&] {
        return Tok("void") && r.Arm(1) && From(KeyVoid, env, entry, &level) != 0 &&
               Do([&] { *mods = 0; }) && IsNode(*entry, kTy) && Do([&] {
                 LeafVal(Slot(*entry, 0), name);
                 noPlace();
               });
      },
      [&] {
        return Identifier(&id) != 0 && Do([&] { *mods = 0; }) && r.Arm(2) &&
               From(id, env, &item, &level) != 0 &&
               r.MarkedChoice(
                   [&] {
                     return r.MarkedChoice([&] { return IsNode(item, kVr); },
                                           [&] { return IsNode(item, kDf); }) &&
                            Do([&] {
                              *entry = item;
                              *name = 0;
                              VarAccess(0, 1, 0, access, item);
                              *spare = nullptr;
                            });
                   },
                   [&] {
                     return r.Option([&] {
                       return IsNode(item, kTy) && IsNode(Slot(item, 3), kCl) &&
                              Do([&] { item = Slot(item, 3); });
                     }) &&
                            r.MarkedChoice(
                                [&] {
                                  return HasMemberEnv(item) && Tok(".") &&
                                         QualIdent(0, Slot(item, 5), name, entry, access, spare,
                                                   &innerMods) != 0;
                                },
                                [&] {
                                  return Do([&] {
                                    *entry = item;
                                    *name = id;
                                    noPlace();
                                  });
                                });
                   });
      });
  return r.Exit(ok, IntArg(name), TreeArg(entry), TreeArg(access), TreeArg(spare), IntArg(mods));
}

// TypeName(in env; out type, name) =
//   QualIdent(0, env; name, type, access, spare, mods) !1 access is empty TypeSize(size; type)
int TypeName(Node* env, Node** type, int32_t* name) {
  Rule r("TypeName", TypeNameErr, EnvArg(env));
  Node* access = nullptr;
  Node* spare = nullptr;
  int32_t mods = 0;
  int32_t size = 0;
  const bool ok = QualIdent(0, env, name, type, &access, &spare, &mods) != 0 && r.Arm(1) &&
                  access == nullptr && TypeSize(&size, *type) != 0;
  return r.Exit(ok, TreeArg(type), IntArg(name));
}
