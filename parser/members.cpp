// Member declarations: a type and a name, then a method (at top level only) or variables.
#include "parser/parser.h"
#include "rules/frame.h"

namespace {

constexpr Message kMemberMessages[] = {
    {1, "Member declaration (starting with type) expected"},
    {2, "Invalid declaration or missing semicolon ';'"},
};

int MemberDeclErr(int32_t err) { return ReportMessage(kMemberMessages, err); }

}  // namespace

// MemberDecl(in owner, in modifiers, in ownerName, in env, in code; out codeOut, out envOut) =
//   aType(env; type) !1 Identifier(name)
//   ( owner empty  MethodRest(owner, ownerName, modifiers, name, type, env, code; codeOut, envOut)
//   | VarDecln(owner, name, modifiers, type, env, code; codeOut, envOut) !2 ";" )
// In a class body (owner the class node) the method alternative is never taken.
int MemberDecl(Node* owner, int32_t modifiers, int32_t ownerName, Node* env, Node* code,
               Node** codeOut, Node** envOut) {
  Rule r("MemberDecl", MemberDeclErr, TreeArg(owner), IntArg(modifiers), IntArg(ownerName),
         EnvArg(env), TreeArg(code));
  Node* type = nullptr;
  int32_t name = 0;
  const bool ok =
      aType(env, &type) && r.Arm(1) && Identifier(&name) &&
      r.MarkedChoice(
          [&] {
            return owner == nullptr &&
                   MethodRest(owner, ownerName, modifiers, name, type, env, code, codeOut,
                              envOut) != 0;
          },
          [&] {
            return VarDecln(owner, name, modifiers, type, env, code, codeOut, envOut) &&
                   r.Arm(2) && Tok(";");
          });
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}
