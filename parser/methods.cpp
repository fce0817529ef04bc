// Method headers, parameters and bodies.
//
// One method node per name, made by its first declaration (prototype or definition):
//   fn{name}(code, xf{N}(result, parameters, nn{local words}(), no{}(pointer locals)),
//            up{owner}(), fn{procedure number}(), body)
// N is 1 + the number of parameters (the words that the method's return removes). The
// parameters are a chain vr{name}(rest, type, -, of{offset}(-)), the first parameter
// outermost; parameter i of k lies at frame offset 2i - 2(k + 1), the result slot at -2N.
// A later declaration of the name reuses the node; a definition must then repeat the
// result type and the parameter types of the first declaration.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kMethodRestMessages[] = {
    {1, "Method body (or ';') expected here"},
};
constexpr Message kMethodHeaderMessages[] = {
    {1, "Function %1 is already defined"},
    {2, "Function return type limited to 2 bytes"},
    {3, "There is something wrong with this function's param list"},
};
constexpr Message kFormParamMessages[] = {
    {1, "Another parameter expected after comma"},
    {2, "Parameter type expected here"},
    {3, "Parameter type must be 1 or 2 bytes"},
    {4, "Parameter name expected here"},
    {5, "Malformed parameter or missing close paren"},
};

int MethodRestErr(int32_t err) { return ReportMessage(kMethodRestMessages, err); }
int MethodHeaderErr(int32_t name, int32_t err) {
  return ReportMessage(kMethodHeaderMessages, err, {name});
}
int FormParamErr(int32_t err) { return ReportMessage(kFormParamMessages, err); }

// Whether the method bound to key -1 of env is being declared for the first time: its
// signature count is set only after its parameters have been read.
bool FirstDeclaration(Node* env) {
  Node* method = nullptr;
  int32_t level = 0;
  if (From(KeyOwner, env, &method, &level) == 0) return false;
  Node* signature = Slot(method, 2);
  return IsNode(signature, kXf) && Slot(signature, 0) == nullptr;
}

// The parameter list read by the declaration whose parameter scope is paramEnv: the first
// parameter, bound last, is the newest cell, and its vr node heads the whole list.
Node* ParametersOf(Node* paramEnv) {
  Node* value = nullptr;
  int32_t level = 0;
  int32_t key = 0;
  if (ixFrom(0, paramEnv, &value, &level, &key) == 0 || key <= 0) return nullptr;
  return IsNode(value, kVr) ? value : nullptr;
}

// Two parameter lists of the same length with structurally equal types, in order.
bool SameParameters(Node* a, Node* b) {
  while (a != nullptr && b != nullptr) {
    if (TreeEq(Slot(a, 2), Slot(b, 2)) == 0) return false;
    a = Slot(a, 1);
    b = Slot(b, 1);
  }
  return a == nullptr && b == nullptr;
}

// FormParam(in afterComma, in env, in tail, in sig; out sigOut, out params, out envOut,
//           out count) =
//     ")" count:=1 envOut:=env params:=tail sigOut:=sig !1 afterComma = 0
//   | !2 aType(env; ptype) IsPointer(ptype; size, isRef) !3 0 < size < 3
//     ptype is no fixed array
//     !4 Identifier(pname) NameOfType(tname, ptype) NewIdent(sig, tname; sig2)
//     ( "," FormParam(1, env, tail, sig2; sigOut, rest, restEnv, restCount)
//     | restEnv:=env rest:=tail restCount:=1 sigOut:=sig2 !5 ")" )
//     count:=restCount+1  params:=vr{pname}(rest, ptype, -, of{2 - 2 count}(-))
//     [first declaration] PointList(isRef, env, params)  into(pname, restEnv, params; envOut)
// The parameters are laid out and bound from the last to the first, on the way back. A fixed
// array argument is passed by its address, which a parameter of a fixed array type would
// read as its elements: such a parameter is refused whatever its size, as one of 3 bytes or
// more is.
int FormParam(int32_t afterComma, Node* env, Node* tail, int32_t sig, int32_t* sigOut,
              Node** params, Node** envOut, int32_t* count) {
  Rule r("FormParam", FormParamErr, IntArg(afterComma), EnvArg(env), TreeArg(tail),
         IntArg(sig));
  const bool ok = r.Choice(
      [&] {
        return Tok(")") && Do([&] {
                 *count = 1;
                 *envOut = env;
                 *params = tail;
                 *sigOut = sig;
               }) &&
               r.Arm(1) && afterComma == 0;
      },
      [&] {
        Node* ptype = nullptr;
        Node* rest = nullptr;
        Node* restEnv = nullptr;
        int32_t size = 0;
        int32_t isRef = 0;
        int32_t pname = 0;
        int32_t tname = 0;
        int32_t sig2 = 0;
        int32_t restCount = 0;
        return r.Arm(2) && aType(env, &ptype) && IsPointer(ptype, &size, &isRef) && r.Arm(3) &&
               size > 0 && size < 3 && !IsFixedArray(ptype) && r.Arm(4) && Identifier(&pname) &&
               NameOfType(&tname, ptype) && NewIdent(sig, tname, &sig2) &&
               r.MarkedChoice(
                   [&] {
                     return Tok(",") && FormParam(1, env, tail, sig2, sigOut, &rest, &restEnv,
                                                  &restCount) != 0;
                   },
                   [&] {
                     return Do([&] {
                              restEnv = env;
                              rest = tail;
                              restCount = 1;
                              *sigOut = sig2;
                            }) &&
                            r.Arm(5) && Tok(")");
                   }) &&
               Do([&] {
                 *count = (size + 1) / 2 + restCount;
                 Node* place = MakeNode(kOf, MakeIntLeaf(2 - 2 * *count), nullptr);
                 *params = MakeNode(kVr, MakeIntLeaf(pname), rest, ptype, nullptr,
                                    place);
               }) &&
               (!FirstDeclaration(env) || PointList(isRef, env, *params)) &&
               into(pname, restEnv, *params, envOut);
      });
  return r.Exit(ok, IntArg(sigOut), TreeArg(params), EnvArg(envOut), IntArg(count));
}

// MethodHeader(in owner, in prev, in ownerName, in modifiers, in name, in type, in env,
//              in code; out method, out paramEnv, out envOut, out ownerLevel) =
//   ( prev empty  X:=xf{}(type, -, nn{}(), no{}(-))  From(-1, env; ownerValue, ownerLevel)
//       From(-5, env; counter) NewProcNo(p, counter)
//       method:=fn{name}(code, X, up{ownerValue}(), fn{p}(), -) !1 into(name, env, method; envOut)
//   | prev not empty envOut:=env  prev = fn(...) method:=prev X:=prev.2
//       From(-1, env; ownerValue, ownerLevel) )
//   TypeSize(size, type) !2 size < 3
//   open(envOut; p1) into(-1, p1, method; p2) into(-2, p2, no(); p3)
//   !3 FormParam(0, p3, -, ownerName; sig, params, paramEnv, count)
//   [ prev empty Decorate(count, X) InsertStuff(params, X) ]
int MethodHeader(Node* owner, Node* prev, int32_t ownerName, int32_t modifiers, int32_t name,
                 Node* type, Node* env, Node* code, Node** method, Node** paramEnv,
                 Node** envOut, int32_t* ownerLevel) {
  Rule r("MethodHeader", [&](int32_t e) { return MethodHeaderErr(name, e); }, TreeArg(owner),
         TreeArg(prev), IntArg(ownerName), IntArg(modifiers), IntArg(name), TreeArg(type),
         EnvArg(env), TreeArg(code));
  Node* signature = nullptr;
  Node* ownerValue = nullptr;
  Node* scope = nullptr;
  Node* params = nullptr;
  int32_t size = 0;
  int32_t sig = 0;
  int32_t count = 0;
  const bool ok =
      r.MarkedChoice(
          [&] {
            Node* counter = nullptr;
            int32_t level = 0;
            int32_t p = 0;
            return prev == nullptr && Do([&] {
                     Node* localWords = MakeNode(kNn, nullptr);
                     Node* pointers = MakeNode(kNo, nullptr, nullptr);
                     signature = MakeNode(kXf, nullptr, type, nullptr, localWords,
                                          pointers);
                   }) &&
                   From(KeyOwner, env, &ownerValue, ownerLevel) &&
                   From(KeyProcCounter, env, &counter, &level) && NewProcNo(&p, counter) &&
                   Do([&] {
                     Node* up = MakeNode(kUp, ownerValue);
                     Node* number = MakeNode(kFn, MakeIntLeaf(p));
                     *method = MakeNode(kFn, MakeIntLeaf(name), code, signature, up,
                                        number, nullptr);
                   }) &&
                   r.Arm(1) && into(name, env, *method, envOut);
          },
          [&] {
            return prev != nullptr && Do([&] { *envOut = env; }) &&
                   IsNode(prev, kFn) && Do([&] {
                     *method = prev;
                     signature = Slot(prev, 2);
                   }) &&
                   From(KeyOwner, env, &ownerValue, ownerLevel);
          }) &&
      TypeSize(&size, type) && r.Arm(2) && size < 3 && open(*envOut, &scope) &&
      into(KeyOwner, scope, *method, &scope) &&
      into(KeyBreakContext, scope, MakeNode(kNo, nullptr), &scope) && r.Arm(3) &&
      FormParam(0, scope, nullptr, ownerName, &sig, &params, paramEnv, &count) &&
      r.Option([&] {
        return prev == nullptr && Decorate(count, signature) && InsertStuff(params, signature);
      });
  return r.Exit(ok, TreeArg(method), EnvArg(paramEnv), EnvArg(envOut), IntArg(ownerLevel));
}

}  // namespace

// MethodRest(in owner, in ownerName, in modifiers, in name, in type, in env, in code;
//            out codeOut, out envOut) =
//   "(" ( From(name, env; prev) | prev:=- )
//   MethodHeader(owner, prev, ownerName, modifiers, name, type, env, code;
//                method, paramEnv, envOut, ownerLevel)
//   codeOut:=(method if new, else code)
//   ( ";"
//   | F:=lc{6}(dl{ownerLevel}(), -) into(-4, paramEnv, F; e2) into(-3, e2, method; e3)
//     !1 Blocks(method, e3, 1, -; body, reach, bodyEnv) InsertStuff(body, method)
//     method = fn(-, xf(result, ...)) TreeEq(result, type)
//     the parameter types equal those of the method's signature
//     UpdateLoc(0; end, F) Decorate(end / 2 - 3, the xf's nn)
//     From(-1, bodyEnv; o, level) ShoSyms(bodyEnv, name, level) )
int MethodRest(Node* owner, int32_t ownerName, int32_t modifiers, int32_t name, Node* type,
               Node* env, Node* code, Node** codeOut, Node** envOut) {
  Rule r("MethodRest", MethodRestErr, TreeArg(owner), IntArg(ownerName), IntArg(modifiers),
         IntArg(name), TreeArg(type), EnvArg(env), TreeArg(code));
  Node* prev = nullptr;
  Node* method = nullptr;
  Node* paramEnv = nullptr;
  int32_t ownerLevel = 0;
  const bool ok =
      Tok("(") &&
      r.MarkedChoice(
          [&] {
            int32_t level = 0;
            return From(name, env, &prev, &level) != 0;
          },
          [&] { return Do([&] { prev = nullptr; }); }) &&
      MethodHeader(owner, prev, ownerName, modifiers, name, type, env, code, &method, &paramEnv,
                   envOut, &ownerLevel) &&
      Do([&] { *codeOut = prev == nullptr ? method : code; }) &&
      r.MarkedChoice([&] { return Tok(";"); },
                     [&] {
                       Node* counter = nullptr;
                       Node* bodyEnv = nullptr;
                       Node* body = nullptr;
                       Node* signature = nullptr;
                       Node* self = nullptr;
                       int32_t reach = 0;
                       int32_t end = 0;
                       int32_t level = 0;
                       return Do([&] {
                                Node* levelNode = MakeNode(kDl, MakeIntLeaf(ownerLevel));
                                counter = MakeNode(kLc, MakeIntLeaf(6), levelNode,
                                                   nullptr);
                              }) &&
                              into(KeyLocationCounter, paramEnv, counter, &bodyEnv) &&
                              into(KeyFunction, bodyEnv, method, &bodyEnv) && r.Arm(1) &&
                              Blocks(method, bodyEnv, 1, nullptr, &body, &reach, &bodyEnv) &&
                              InsertStuff(body, method) && IsNode(method, kFn) &&
                              treepart(method, 92, kXf, &signature) &&
                              TreeEq(Slot(signature, 1), type) &&
                              SameParameters(Slot(signature, 2), ParametersOf(paramEnv)) &&
                              UpdateLoc(0, &end, counter) &&
                              Decorate(end / 2 - 3, Slot(signature, 3)) &&
                              From(KeyOwner, bodyEnv, &self, &level) &&
                              ShoSyms(bodyEnv, name, level);
                     });
  return r.Exit(ok, TreeArg(codeOut), EnvArg(envOut));
}
