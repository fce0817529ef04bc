// Selectors: an index in square brackets or a member after ".", turning a designator's place
// into the place of the element or member.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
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
//     1 ) [ S > 1  idx := mp(idx, cn{S}())  L := L * S  MultiOpt(idx) ]  [ isPtr = 1  B := un(B) ]
//     ( the index may leave the bounds: [ a constant idx out of bounds whose ilo or S * ilo
//     leaves 16 bits, and whose S * ilo cut to 16 bits may pass the check  idx := cn{-1}() ]
//     addrOut := rx{L}(B, idx)
//     | ilo = ihi: addrOut := of{S * ilo}(B) | addrOut := ad(B, idx) )
//     desigOut := ax{type}(desig, addrOut) memberEnvOut := - GetTypeRange(lo, hi; typeOut)
//   | "." !4 Identifier(m) From(m, memberEnv; desigOut)
//     ( desig is df  B := addr | B := dr(addr) [ IsPointer(type; size, isPtr) isPtr = 1
//     B := un(B) ] )
//     MemberGet(desig, B; addrOut, memberEnvOut, typeOut, lo, hi; desigOut)
// An index must be scalar. Its range drops the bounds check only when the index is exact
// and its range does not rest on a char's or boolean's type (exactness.h); a range with lo
// above hi keeps it too. An index of one value becomes an
// offset, and a call in it is dropped. The image holds a constant index cut to 16 bits,
// where 65536 would read as 0 and pass the check: a constant index outside the bounds whose
// value or scaled value leaves 16 bits becomes -1, which every check refuses, unless its cut
// value is refused already (below 0, or at or above a fixed array's byte size). A member reached through a reference is null-checked like an element: a null base
// would address the image's first bytes. A final object stored in place (its type is the
// class itself) and a device are no reference and take no check.
int Selector(Node* env, Node* memberEnv, Node* desig, Node* type, Node* addr, Node** addrOut,
             Node** desigOut, Node** typeOut, Node** memberEnvOut, int32_t* lo, int32_t* hi) {
  Rule r("Selector", SelectorErr, EnvArg(env), EnvArg(memberEnv), TreeArg(desig), TreeArg(type),
         TreeArg(addr));
  Node* idx = nullptr;
  Node* idxType = nullptr;
  int32_t ilo = 0;
  int32_t ihi = 0;
  bool keeps = false;
  bool constant = false;
  int32_t size = 0;
  int32_t isPtr = 0;
  int32_t upper = 0;
  int32_t elemSize = 0;
  int32_t limit = 0;
  Node* base = nullptr;
  int32_t member = 0;
  int32_t level = 0;
  auto baseOf = [&] {
    return r.MarkedChoice([&] { return IsNode(desig, kDf) && Do([&] { base = addr; }); },
                          [&] { return Do([&] { base = MakeNode(kDr, nullptr, addr); }); });
  };
  const bool ok = r.Choice(
      [&] {
        return Tok("[") && r.Arm(1) && Expression(env, &idx, &idxType, &ilo, &ihi) != 0 &&
               IsScalar(idxType) != 0 && Do([&] {
                 keeps = MachineKeepsRange(idx);
                 constant = (FactsOf(idx) & FactConstant) != 0;
               }) && r.Arm(2) &&
               Tok("]") && r.Arm(3) && IsPointer(type, &size, &isPtr) != 0 &&
               ArrayBounds(&upper, &elemSize, type) != 0 && IsNode(type, kTy) &&
               IsNode(Slot(type, 3), kAr) && Do([&] { *typeOut = Slot(Slot(type, 3), 2); }) &&
               r.MarkedChoice([&] { return upper < 0 && Do([&] { limit = upper; }) && baseOf(); },
                              [&] {
                                return Do([&] {
                                  base = addr;
                                  limit = WrapAdd(upper, 1);
                                });
                              }) &&
               r.Option([&] {
                 // Only the scaling node made here is simplified: an unscaled index may be
                 // a variable's own place (dr over it), shared with its declaration, whose
                 // offset the declaration pass has yet to write.
                 return elemSize > 1 && Do([&] {
                          idx = MakeNode(kMp, nullptr, idx, MakeNode(kCn, MakeIntLeaf(elemSize)));
                          limit = WrapMul(limit, elemSize);
                        }) && MultiOpt(idx) != 0;
               }) &&
               r.Option([&] {
                 return isPtr == 1 && Do([&] { base = MakeNode(kUn, nullptr, base); });
               }) &&
               r.MarkedChoice(
                   [&] {
                     return (ilo < 0 || ihi > upper || ilo > ihi || !keeps) &&
                            Do([&] {
                              const int32_t scaled = WrapMul(ilo, elemSize);
                              const int32_t written = static_cast<int16_t>(scaled & 0xFFFF);
                              if (constant && (ilo < 0 || ihi > upper) &&
                                  !(Within16(ilo, ilo) && Within16(scaled, scaled)) &&
                                  written >= 0 && (upper < 0 || written < limit)) {
                                idx = MakeNode(kCn, MakeIntLeaf(-1));
                              }
                              *addrOut = MakeNode(kRx, MakeIntLeaf(limit), base, idx);
                            });
                   },
                   [&] {
                     return ilo == ihi && Do([&] {
                              *addrOut = MakeNode(kOf, MakeIntLeaf(WrapMul(elemSize, ilo)), base);
                            });
                   },
                   [&] { return Do([&] { *addrOut = MakeNode(kAd, nullptr, base, idx); }); }) &&
               Do([&] {
                 *desigOut = MakeNode(kAx, type, desig, *addrOut);
                 *memberEnvOut = nullptr;
                 GetTypeRange(lo, hi, *typeOut);
               });
      },
      [&] {
        return Tok(".") && r.Arm(4) && Identifier(&member) != 0 &&
               From(member, memberEnv, desigOut, &level) != 0 && baseOf() &&
               r.Option([&] {
                 return !IsNode(desig, kDf) && IsPointer(type, &size, &isPtr) != 0 &&
                        isPtr == 1 && Do([&] { base = MakeNode(kUn, nullptr, base); });
               }) &&
               MemberGet(desig, base, addrOut, memberEnvOut, typeOut, lo, hi, *desigOut) != 0;
      });
  return r.Exit(ok, TreeArg(addrOut), TreeArg(desigOut), TreeArg(typeOut), EnvArg(memberEnvOut),
                IntArg(lo), IntArg(hi));
}
