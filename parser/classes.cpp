// Classes and type aliases: the rest of a declaration after "class" and its name.
//
// A class C (name n) is two nodes that refer to each other:
//   class node K = cl{n}(code, T, -, member code, member list, sz{size})
//   type T       = ty{n}(-, sz{2}, pt(K))        (a variable of class type holds a reference)
// The name is bound to T, and K joins the code chain. The member list, in which the members
// are read, is Object's member list, a new level, key -1 bound to K and key -4 bound to the
// member counter lc{0}(dl{1}(), -), then the fields.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"
#include "runtime/symlist.h"

namespace {

constexpr Message kClassMessages[] = {
    {1, "Type name %1 is already defined here"},
    {2, "Malformed class member or missing close brace '}'"},
};

int ClassOrTypeDeclnErr(int32_t name, int32_t err) {
  return ReportMessage(kClassMessages, err, {name});
}

// NewType(in env, in name, in code; out type, out envOut) = aType(env; type) envOut:=env
int NewType(Node* env, int32_t name, Node* code, Node** type, Node** envOut) {
  Rule r("NewType", EnvArg(env), IntArg(name), TreeArg(code));
  const bool ok = aType(env, type) && Do([&] { *envOut = env; });
  return r.Exit(ok, TreeArg(type), EnvArg(envOut));
}

// ClassBodyDecln(in class, in className, in env, in code; out codeOut, out envOut) =
//   ModifiersOpt(modifiers) MemberDecl(class, modifiers, className, env, code; codeOut, envOut)
int ClassBodyDecln(Node* classNode, int32_t className, Node* env, Node* code, Node** codeOut,
                   Node** envOut) {
  Rule r("ClassBodyDecln", TreeArg(classNode), IntArg(className), EnvArg(env), TreeArg(code));
  int32_t modifiers = 0;
  const bool ok = ModifiersOpt(&modifiers) &&
                  MemberDecl(classNode, modifiers, className, env, code, codeOut, envOut);
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}

}  // namespace

// ClassOrTypeDecln(in owner, in modifiers, in name, in env, in code; out codeOut, out envOut) =
//     "=" NewType(env, name, code; T, env2) !1 into(name, env2, T; envOut) codeOut:=code ";"
//   | L:=LineNo  From(15, env; O)  O = ty(-, -, cl(..., B))
//     K:=cl{name}(code, -, -)  T:=ty{name}(-, sz{2}, pt(K))  InsertStuff(T, K)
//     into(name, env, T; envOut)  codeOut:=K
//     B is empty or a list  open(B; M0) into(-1, M0, K; M1) counter:=lc{0}(dl{1}, -)
//     into(-4, M1, counter; M)  members:=-
//     "{" { ClassBodyDecln(K, name, M, members; members, M) } !2 "}"
//     CopyOver(M, 9, code; memberCode, lineNode, members)
//     [ lineNode not empty  Decorate(L, lineNode) ]
//     UpdateLoc(0; size, counter)  ClassParts(memberCode, M, size, K)
// Modifiers before "class" have no effect.
int ClassOrTypeDecln(Node* owner, int32_t modifiers, int32_t name, Node* env, Node* code,
                     Node** codeOut, Node** envOut) {
  Rule r("ClassOrTypeDecln", [&](int32_t e) { return ClassOrTypeDeclnErr(name, e); },
         TreeArg(owner), IntArg(modifiers), IntArg(name), EnvArg(env), TreeArg(code));
  const bool ok = r.Choice(
      [&] {
        Node* aliased = nullptr;
        Node* env2 = nullptr;
        return Tok("=") && NewType(env, name, code, &aliased, &env2) && r.Arm(1) &&
               into(name, env2, aliased, envOut) && Do([&] { *codeOut = code; }) && Tok(";");
      },
      [&] {
        const int32_t line = LineNo;
        Node* object = nullptr;
        Node* objectClass = nullptr;
        Node* base = nullptr;
        Node* classNode = nullptr;
        Node* type = nullptr;
        Node* counter = nullptr;
        Node* memberEnv = nullptr;
        Node* members = nullptr;
        Node* memberCode = nullptr;
        Node* lineNode = nullptr;
        int32_t level = 0;
        int32_t size = 0;
        return From(KeyObject, env, &object, &level) && IsNode(object, kTy) &&
               treepart(object, 93, kCl, &objectClass) &&
               Do([&] {
                 base = Slot(objectClass, 5);
                 classNode = MakeNode(kCl, MakeIntLeaf(name), code, nullptr, nullptr);
                 Node* refSize = MakeNode(kSz, MakeIntLeaf(2));
                 Node* shape = MakeNode(kPt, nullptr, classNode);
                 type = MakeNode(kTy, MakeIntLeaf(name), nullptr, refSize, shape);
               }) &&
               InsertStuff(type, classNode) &&
               into(name, env, type, envOut) &&
               Do([&] { *codeOut = classNode; }) &&
               (base == nullptr || AsEnv(base) != nullptr) && open(base, &memberEnv) &&
               into(KeyOwner, memberEnv, classNode, &memberEnv) && Do([&] {
                 Node* levelNode = MakeNode(kDl, MakeIntLeaf(1));
                 counter = MakeNode(kLc, MakeIntLeaf(0), levelNode, nullptr);
               }) &&
               into(KeyLocationCounter, memberEnv, counter, &memberEnv) && Tok("{") &&
               r.Repeat([&] {
                 return ClassBodyDecln(classNode, name, memberEnv, members, &members,
                                       &memberEnv) != 0;
               }) &&
               r.Arm(2) && Tok("}") &&
               CopyOver(memberEnv, 9, code, &memberCode, &lineNode, members) &&
               r.Option([&] { return lineNode != nullptr && Decorate(line, lineNode); }) &&
               UpdateLoc(0, &size, counter) && ClassParts(memberCode, memberEnv, size, classNode);
      });
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}
