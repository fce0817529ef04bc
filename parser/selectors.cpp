// Selectors: an index in square brackets or a member after ".", turning a designator's place
// into the place of the element or member.
#include "parser/exactness.h"
#include "parser/parser.h"
#include "parser/trees.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kSelectorMessages[] = {
    {1, "Compatible index expression expected here"},
    {2, "Badly formed index expression (or missing ']')"},
    {3, "Incompatible array type"},
    {4, "Member name expected after '.'"},
};
int SelectorErr(int32_t err) { return ReportMessage(kSelectorMessages, err); }

}  // namespace

// Selector(in env, memberEnv, desig, type, addr;
//          out addrOut, desigOut, typeOut, memberEnvOut, lo, hi) =
//     "[" !1 Expression(env; idx, idxType, ilo, ihi) IsScalar(idxType) !2 "]" !3
//     IsPointer(type; size, isPtr) ArrayBounds(upper, S; type) type is ty(.., .., ar)
//     typeOut := the element type
//     ( upper < 0  L := upper  ( desig is df  B := addr | B := dr(addr) ) | B := addr  L := upper +
//     1 ) [ S > 1  idx := mp(idx, cn{S}())  L := L * S ]  MultiOpt(idx)  [ isPtr = 1  B := un(B) ]
//     ( the index may leave the bounds: addrOut := rx{L}(B, idx)
//     | ilo = ihi: addrOut := of{S * ilo}(B) | addrOut := ad(B, idx) )
//     desigOut := ax{type}(desig, addrOut) memberEnvOut := - GetTypeRange(lo, hi; typeOut)
//   | "." !4 Identifier(m) From(m, memberEnv; desigOut)
//     ( desig is df  B := addr | B := dr(addr) )
//     MemberGet(desig, B; addrOut, memberEnvOut, typeOut, lo, hi; desigOut)
// An index must be scalar. Its range drops the bounds check only when the index is exact
// (exactness.h); a range with lo above hi keeps it too.
int Selector(Node* env, Node* memberEnv, Node* desig, Node* type, Node* addr, Node** addrOut,
             Node** desigOut, Node** typeOut, Node** memberEnvOut, int32_t* lo, int32_t* hi) {
  using expr::At;
  using expr::Fn;
  using expr::Is;
  using expr::Make;
  Rule r("Selector", SelectorErr, EnvArg(env), EnvArg(memberEnv), TreeArg(desig), TreeArg(type),
         TreeArg(addr));
  Node* idx = nullptr;
  Node* idxType = nullptr;
  int32_t ilo = 0;
  int32_t ihi = 0;
  bool exact = false;
  int32_t size = 0;
  int32_t isPtr = 0;
  int32_t upper = 0;
  int32_t elemSize = 0;
  int32_t limit = 0;
  Node* base = nullptr;
  int32_t member = 0;
  int32_t level = 0;
  auto baseOf = [&] {
    return r.MarkedChoice([&] { return Is(desig, Fn("df")) && Do([&] { base = addr; }); },
                          [&] { return Do([&] { base = Make(Fn("dr"), nullptr, {addr}); }); });
  };
  const bool ok = r.Choice(
      [&] {
        return Tok("[") && r.Arm(1) && Expression(env, &idx, &idxType, &ilo, &ihi) != 0 &&
               IsScalar(idxType) != 0 && Do([&] { exact = IsExact(idx); }) && r.Arm(2) &&
               Tok("]") && r.Arm(3) && IsPointer(type, &size, &isPtr) != 0 &&
               ArrayBounds(&upper, &elemSize, type) != 0 && Is(type, Fn("ty")) &&
               Is(At(type, 3), Fn("ar")) && Do([&] { *typeOut = At(type, 23); }) &&
               r.MarkedChoice([&] { return upper < 0 && Do([&] { limit = upper; }) && baseOf(); },
                              [&] {
                                return Do([&] {
                                  base = addr;
                                  limit = WrapAdd(upper, 1);
                                });
                              }) &&
               r.Option([&] {
                 return elemSize > 1 && Do([&] {
                          idx = Make(Fn("mp"), nullptr, {idx, expr::MakeConstant(elemSize)});
                          limit = WrapMul(limit, elemSize);
                        });
               }) &&
               MultiOpt(idx) != 0 && r.Option([&] {
                 return isPtr == 1 && Do([&] { base = Make(Fn("un"), nullptr, {base}); });
               }) &&
               r.MarkedChoice(
                   [&] {
                     return (ilo < 0 || ihi > upper || ilo > ihi || !exact) && Do([&] {
                              *addrOut = Make(Fn("rx"), MakeIntLeaf(limit), {base, idx});
                            });
                   },
                   [&] {
                     return ilo == ihi && Do([&] {
                              *addrOut =
                                  Make(Fn("of"), MakeIntLeaf(WrapMul(elemSize, ilo)), {base});
                            });
                   },
                   [&] { return Do([&] {
                           *addrOut = Make(Fn("ad"), nullptr, {base, idx});
                         }); }) &&
               Do([&] {
                 *desigOut = Make(Fn("ax"), type, {desig, *addrOut});
                 *memberEnvOut = nullptr;
                 GetTypeRange(lo, hi, *typeOut);
               });
      },
      [&] {
        return Tok(".") && r.Arm(4) && Identifier(&member) != 0 &&
               From(member, memberEnv, desigOut, &level) != 0 && baseOf() &&
               MemberGet(desig, base, addrOut, memberEnvOut, typeOut, lo, hi, *desigOut) != 0;
      });
  return r.Exit(ok, TreeArg(addrOut), TreeArg(desigOut), TreeArg(typeOut), EnvArg(memberEnvOut),
                IntArg(lo), IntArg(hi));
}
