// Imports, modifiers and top-level declarations: the run of imports and of declarations
// that a program is made of.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/streams.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"

namespace {

constexpr int32_t TraceImportMark = 0xA5;

constexpr Message kImportMessages[] = {
    {1, "Undefined package %1"},
    {2, "Package name expected for %1"},
    {3, "Can't import %2from package %1"},
    {4, "Semicolon expected"},
};

int ImportDeclarationErr(int32_t package, int32_t member, int32_t err) {
  return ReportMessage(kImportMessages, err, {package, member});
}

}  // namespace

// Modifier(out bit) = "final" bit:=64 | "static" bit:=2 | "synchronized" bit:=8
int Modifier(int32_t* bit) {
  Rule r("Modifier");
  const bool ok = r.Choice([&] { return Tok("final") && Do([&] { *bit = 64; }); },
                           [&] { return Tok("static") && Do([&] { *bit = 2; }); },
                           [&] { return Tok("synchronized") && Do([&] { *bit = 8; }); });
  return r.Exit(ok, IntArg(bit));
}

// ModifiersOpt(out modifiers) =
//   modifiers:=0 { Modifier(bit) [ (modifiers / bit) % 2 = 0 modifiers:=modifiers+bit ] }
// A modifier written twice counts once.
int ModifiersOpt(int32_t* modifiers) {
  Rule r("ModifiersOpt");
  int32_t bit = 1;
  const bool ok = Do([&] { *modifiers = 0; }) && r.Repeat([&] {
    return Modifier(&bit) && r.Option([&] {
             return (*modifiers / bit) % 2 == 0 && Do([&] { *modifiers += bit; });
           });
  });
  return r.Exit(ok, IntArg(modifiers));
}

// ImportDeclaration(in env, in code; out codeOut, out envOut) =
//   "import" Identifier(package) !1 From(package, env; p) [ "." "*" ]
//   !2 p = pk(..., members) into(package, env, p; envOut) i:=0
//   { ixFrom(i, members; value, member) i:=i+1 !3 into(member, envOut, value; envOut) }
//   [ TraceLevel >= 1  0xA5 DumpTable(members) 0xA5 ] !4 ";"
// The package's name and then every member, newest first, are bound at the current level.
// Imports add no code: codeOut is never written.
int ImportDeclaration(Node* env, Node* code, Node** codeOut, Node** envOut) {
  int32_t package = 0;
  int32_t member = 0;
  Rule r("ImportDeclaration",
         [&](int32_t e) { return ImportDeclarationErr(package, member, e); }, EnvArg(env),
         TreeArg(code));
  Node* p = nullptr;
  Node* members = nullptr;
  int32_t level = 0;
  int32_t i = 0;
  const bool ok =
      Tok("import") && Identifier(&package) && r.Arm(1) && From(package, env, &p, &level) &&
      r.Option([&] { return Tok(".") && Tok("*"); }) && r.Arm(2) &&
      IsNode(p, kPk) &&
      (Slot(p, 5) == nullptr || AsEnv(Slot(p, 5)) != nullptr) &&
      Do([&] { members = Slot(p, 5); }) && into(package, env, p, envOut) &&
      Do([&] { i = 0; }) && r.Repeat([&] {
        Node* value = nullptr;
        int32_t memberLevel = 0;
        return ixFrom(i, members, &value, &memberLevel, &member) && Do([&] { ++i; }) &&
               r.Arm(3) && into(member, *envOut, value, envOut);
      }) &&
      r.Option([&] {
        return TraceLevel >= 1 && Do([&] {
                 PutCh(TraceStream, TraceImportMark);
                 DumpTable(members);
                 PutCh(TraceStream, TraceImportMark);
               });
      }) &&
      r.Arm(4) && Tok(";");
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}

// TypeDeclaration(in owner, in env, in code; out codeOut, out envOut) =
//     ModifiersOpt(modifiers)
//       ( ClassDecln(owner, modifiers, env, code; codeOut, envOut)
//       | MemberDecl(owner, modifiers, 0, env, code; codeOut, envOut) )
//   | ";" envOut:=env
int TypeDeclaration(Node* owner, Node* env, Node* code, Node** codeOut, Node** envOut) {
  Rule r("TypeDeclaration", TreeArg(owner), EnvArg(env), TreeArg(code));
  int32_t modifiers = 0;
  const bool ok = r.Choice(
      [&] {
        return ModifiersOpt(&modifiers) &&
               r.MarkedChoice(
                   [&] { return ClassDecln(owner, modifiers, env, code, codeOut, envOut) != 0; },
                   [&] {
                     return MemberDecl(owner, modifiers, 0, env, code, codeOut, envOut) != 0;
                   });
      },
      [&] { return Tok(";") && Do([&] { *envOut = env; }); });
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}

// ClassDecln(in owner, in modifiers, in env, in code; out codeOut, out envOut) =
//   "class" Identifier(name) ClassOrTypeDecln(owner, modifiers, name, env, code; codeOut, envOut)
int ClassDecln(Node* owner, int32_t modifiers, Node* env, Node* code, Node** codeOut,
               Node** envOut) {
  Rule r("ClassDecln", TreeArg(owner), IntArg(modifiers), EnvArg(env), TreeArg(code));
  int32_t name = 0;
  const bool ok = Tok("class") && Identifier(&name) &&
                  ClassOrTypeDecln(owner, modifiers, name, env, code, codeOut, envOut);
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}
