// Declarators of variables, fields, final objects, constant tables and named constants.
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/wrapint.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"

namespace {

constexpr int32_t kFinal = 64;

constexpr Message kVarDeclnMessages[] = {
    {1, "Put array brackets with type (before var name)"},
    {2, "Array size must be integer"},
    {3, "Closing bracket ']' expected"},
    {4, "Name of variable expected here"},
    {5, "Final object needs a (new) value"},
    {6, "Compatible class name expected here"},
    {7, "Final array needs values"},
    {8, "Only chars and numbers can be in table"},
    {9, "Table item must be constant"},
    {10, "Table item type mismatch"},
    {11, "Missing '}' at end of table or bad value"},
    {12, "Table must not be empty"},
    {13, "Array size does not match data"},
    {14, "Final (constant) needs a value"},
    {15, "Type mismatch"},
    {16, "Variable declaration expected here"},
    {17, "Cannot initialize instance variables"},
    {18, "Type mismatch"},
    {19, "Cannot initialize larger structures"},
    {20, kArrayTooLarge},
};

int VarDeclnErr(int32_t err) { return ReportMessage(kVarDeclnMessages, err); }

// The shape ar(index, element, owner) of an array of count elements over the index range
// low..count-1 of the given base type (empty for a table); owner is the type made by
// `own` from the shape, which the ar node then points back at.
template <class Own>
Node* ArrayType(Node* low, int32_t count, Node* base, Node* element, Own own) {
  // Built (and traced) in the order cn{count-1}, rn, sz, ty, ar.
  Node* high = MakeNode(kCn, MakeIntLeaf(WrapSub(count, 1)));
  Node* range = MakeNode(kRn, nullptr, low, high, base);
  Node* indexSize = MakeNode(kSz, MakeIntLeaf(2));
  Node* index = MakeNode(kTy, nullptr, nullptr, indexSize, range);
  Node* shape = MakeNode(kAr, nullptr, index, element);
  Node* array = own(shape);
  InsertStuff(array, shape);
  return array;
}

}  // namespace

// VarDecln(in owner, in name, in modifiers, in type, in env, in code; out decl, out newEnv) =
//     "[" !1 name = 0 TypeSize(esize; type) From(1, env; int)
//       ( "]" n:=0 size:=2
//       | ConstExpn(env; c, ct, n) size:=n*esize !2 ct == int !20 size <= 32767 !3 "]" )
//       X:=array type of n elements  VarDecln(owner, 0, modifiers, X, env, code; decl, newEnv)
//   | name = 0 !4 Identifier(id) VarDecln(owner, id, modifiers, type, env, code; decl, newEnv)
//   | final  type = ty(.., .., pt(C))  !5 "=" "new" !6 aType(env; t2) Assignable(env, type, t2)
//       [ "(" ")" ] ( owner = - base:=bg() | base:=in() ) decl:=vr{name}(code, C, -, of{}(base))
//       into(name, env, decl; newEnv)
//   | final  type = ty(.., .., ar(I, E))  TypeSize(esize; E) GetTypeRange(lo, hi; I) !7 "="
//       ( E == char STR(s) length(s; count) ( count = 0 StringConstant(s, env; entry)
//                                           | StringConstant(s, env; entry) )
//       | "{" !8 esize in {1, 2} !9 ConstExpn(..) !10 Assignable(env, E, ct) {"," ...} !11 "}"
//         entry:=tk(next, items) !12 count > 0 InsertStuff(entry, pool) )
//       ( count = 0 df:=df{}(-, table type, entry) !13 (hi < 0 or count = hi + 1)
//       | df:=df{}(-, table type, entry) !13 (hi < 0 or count = hi + 1) )
//       !13 decl:=no(code, -, df) into(name, env, df; newEnv)
//   | final !14 "=" ConstExpn(env; c, ct, v) !15 Assignable(env, type, ct)
//       df:=df{}(-, type, cn{v}) decl:=no(code, -, df) into(name, env, df; newEnv) { "," VarDecln }
//   | !16 IsPointer(type; size, isRef) ( owner = - place:=of{}(gl{}()) | place:=of{}() )
//       ( ArrayBounds(upper, es; type) upper >= 0 decl:=vr{name}(code, type, cn{size}, place)
//       | decl:=vr{name}(code, type, -, place) )
//       PointList(isRef, env, decl) into(name, env, decl; newEnv)
//       [ "=" line:=LineNo !17 ( owner = - | owner = fn(..) ) NextVarInfo(type, env; o, lv, offset)
//         Expression(env; value, vt, lo, hi) !18 Assignable(newEnv, type, vt) !19 size < 3
//         Decorate(offset, place) InsertStuff(up{o}(), decl)
//         !18 ( vt is no fixed array Coerce(type, vt, value; value')
//             | value lies in static storage value':=value )
//         ( lo = hi RangeDecides(value) decl:=as{vt}(decl, -, cn{lo}, -)
//         | isRef lo + hi != 0 decl:=as{vt}(nn{line}(decl), -, value', pt())
//         | decl:=as{vt}(nn{line}(decl), -, value', -) ) ]
//       { "," VarDecln(owner, 0, modifiers, type, newEnv, decl; decl, newEnv) }
//
// An initial value becomes the constant of its range only where that range may decide
// (exactness.h), as everywhere else: an inexact value is computed as the machine does.
// A fixed array read as a value is the address of its storage and needs no conversion: only
// a constant table or a global array may be the initial value of an open array, never one
// in the frame or in an object, which may be gone while the variable still holds it.
// A name already bound at this level is refused with the number armed at that point; for a
// final array that is 13, armed again after the choice of the table's type.
int VarDecln(Node* owner, int32_t name, int32_t modifiers, Node* type, Node* env, Node* code,
             Node** decl, Node** newEnv) {
  Rule r("VarDecln", VarDeclnErr, TreeArg(owner), IntArg(name), IntArg(modifiers), TreeArg(type),
         EnvArg(env), TreeArg(code));
  const bool final = modifiers >= kFinal;
  int32_t level = 0;

  // The further declarators: each chains onto the one before and sees its bindings.
  auto further = [&] {
    return r.Repeat([&] {
      return Tok(",") && VarDecln(owner, 0, modifiers, type, *newEnv, *decl, decl, newEnv);
    });
  };

  const bool ok = r.Choice(
      // Array brackets after the type, before the name.
      [&] {
        int32_t esize = 0;
        int32_t n = 0;
        int32_t size = 0;
        Node* intType = nullptr;
        Node* constant = nullptr;
        Node* constantType = nullptr;
        Node* array = nullptr;
        return Tok("[") && r.Arm(1) && name == 0 && TypeSize(&esize, type) &&
               From(KeyInt, env, &intType, &level) &&
               r.MarkedChoice(
                   [&] {
                     return Tok("]") && Do([&] {
                              n = 0;
                              size = 2;
                            });
                   },
                   [&] {
                     return ConstExpn(env, &constant, &constantType, &n) &&
                            Do([&] { size = WrapMul(n, esize); }) && r.Arm(2) &&
                            constantType == intType && r.Arm(20) && ArrayFits(n, esize) &&
                            r.Arm(3) && Tok("]");
                   }) &&
               Do([&] {
                 array = ArrayType(MakeNode(kCn, nullptr), n, intType, type, [&](Node* shape) {
                   return MakeNode(kTy, nullptr, nullptr, MakeNode(kSz, MakeIntLeaf(size)), shape);
                 });
               }) &&
               VarDecln(owner, 0, modifiers, array, env, code, decl, newEnv);
      },
      // The name.
      [&] {
        int32_t id = 0;
        return name == 0 && r.Arm(4) && Identifier(&id) &&
               VarDecln(owner, id, modifiers, type, env, code, decl, newEnv);
      },
      // A final object, stored in the variable's place.
      [&] {
        Node* target = nullptr;
        Node* created = nullptr;
        Node* base = nullptr;
        return final && IsNode(type, kTy) && IsNode(Slot(type, 3), kPt) &&
               Do([&] { target = Slot(Slot(type, 3), 1); }) && r.Arm(5) && Tok("=") && Tok("new") &&
               r.Arm(6) && aType(env, &created) && Assignable(env, type, created) &&
               r.Option([&] { return Tok("(") && Tok(")"); }) &&
               r.MarkedChoice(
                   [&] { return owner == nullptr && Do([&] { base = MakeNode(kBg, nullptr); }); },
                   [&] { return Do([&] { base = MakeNode(kIn, nullptr); }); }) &&
               Do([&] {
                 *decl = MakeNode(kVr, MakeIntLeaf(name), code, target, nullptr,
                                  MakeNode(kOf, nullptr, base));
               }) &&
               into(name, env, *decl, newEnv);
      },
      // A final array: a constant table from a string or a brace list.
      [&] {
        Node* index = nullptr;
        Node* element = nullptr;
        int32_t esize = 0;
        int32_t lo = 0;
        int32_t hi = 0;
        Node* charType = nullptr;
        Node* pool = nullptr;
        Node* items = nullptr;
        int32_t count = 0;
        Node* stringMark = nullptr;
        Node* entry = nullptr;
        Node* table = nullptr;
        int32_t text = 0;
        // The string's pool entry: an empty string has one too, of no characters, so that
        // its name is an empty char array like the literal "" and not a null reference.
        const auto pooled = [&] { return StringConstant(text, env, &entry) != 0; };
        // The table's constant, of exactly count elements, checked against a fixed size.
        const auto constant = [&] {
          return Do([&] {
                   Node* tableType = ArrayType(
                       MakeNode(kCn, MakeIntLeaf(0)), count, nullptr, element, [&](Node* shape) {
                         return MakeNode(kTy, nullptr, nullptr,
                                         MakeNode(kSz, MakeIntLeaf(WrapMul(count, esize))), shape,
                                         stringMark);
                       });
                   table = MakeNode(kDf, nullptr, nullptr, tableType, entry);
                 }) &&
                 r.Arm(13) && (hi < 0 || count == WrapAdd(hi, 1));
        };
        return final && IsNode(type, kTy) && IsNode(Slot(type, 3), kAr) && Do([&] {
                 index = Slot(Slot(type, 3), 1);
                 element = Slot(Slot(type, 3), 2);
               }) &&
               TypeSize(&esize, element) && GetTypeRange(&lo, &hi, index) && r.Arm(7) && Tok("=") &&
               From(KeyChar, env, &charType, &level) && From(KeyLiteralPool, env, &pool, &level) &&
               Do([&] {
                 items = MakeNode(kSz, nullptr);
                 count = 0;
               }) &&
               r.MarkedChoice(
                   [&] {
                     return TreeEq(element, charType) && MatchSTR(&text) && length(text, &count) &&
                            Do([&] { stringMark = MakeNode(kSt, nullptr); }) &&
                            r.MarkedChoice([&] { return count == 0 && pooled(); }, pooled);
                   },
                   [&] {
                     return Tok("{") && r.Arm(8) && (esize == 1 || esize == 2) &&
                            r.List(",",
                                   [&] {
                                     Node* constant = nullptr;
                                     Node* constantType = nullptr;
                                     int32_t v = 0;
                                     return r.Arm(9) &&
                                            ConstExpn(env, &constant, &constantType, &v) &&
                                            r.Arm(10) && Assignable(env, element, constantType) &&
                                            r.MarkedChoice(
                                                [&] {
                                                  return esize == 1 && Do([&] {
                                                           items =
                                                               MakeNode(kBt, MakeIntLeaf(v), items);
                                                         });
                                                },
                                                [&] {
                                                  return Do([&] {
                                                    items = MakeNode(kIn, MakeIntLeaf(v), items);
                                                  });
                                                }) &&
                                            Do([&] { ++count; });
                                   }) &&
                            r.Arm(11) && Tok("}") && Do([&] { stringMark = nullptr; }) &&
                            IsNode(pool, kTk) &&
                            Do([&] { entry = MakeNode(kTk, nullptr, Slot(pool, 1), items); }) &&
                            r.Arm(12) && count > 0 && InsertStuff(entry, pool);
                   }) &&
               r.MarkedChoice([&] { return count == 0 && constant(); }, constant) && r.Arm(13) &&
               Do([&] { *decl = MakeNode(kNo, nullptr, code, nullptr, table); }) &&
               into(name, env, table, newEnv);
      },
      // A named constant.
      [&] {
        Node* constant = nullptr;
        Node* constantType = nullptr;
        int32_t v = 0;
        Node* named = nullptr;
        return final && r.Arm(14) && Tok("=") && ConstExpn(env, &constant, &constantType, &v) &&
               r.Arm(15) && Assignable(env, type, constantType) && Do([&] {
                 named = MakeNode(kDf, nullptr, nullptr, type, MakeNode(kCn, MakeIntLeaf(v)));
                 *decl = MakeNode(kNo, nullptr, code, nullptr, named);
               }) &&
               into(name, env, named, newEnv) && further();
      },
      // A variable or field, with an optional initial value.
      [&] {
        int32_t size = 0;
        int32_t isRef = 0;
        int32_t upper = 0;
        int32_t elemSize = 0;
        Node* place = nullptr;
        return r.Arm(16) && IsPointer(type, &size, &isRef) &&
               r.MarkedChoice(
                   [&] {
                     return owner == nullptr &&
                            Do([&] { place = MakeNode(kOf, nullptr, MakeNode(kGl, nullptr)); });
                   },
                   [&] { return Do([&] { place = MakeNode(kOf, nullptr); }); }) &&
               r.MarkedChoice(
                   [&] {
                     return ArrayBounds(&upper, &elemSize, type) && upper >= 0 && Do([&] {
                              *decl = MakeNode(kVr, MakeIntLeaf(name), code, type,
                                               MakeNode(kCn, MakeIntLeaf(size)), place);
                            });
                   },
                   [&] {
                     return Do([&] {
                       *decl = MakeNode(kVr, MakeIntLeaf(name), code, type, nullptr, place);
                     });
                   }) &&
               PointList(isRef, env, *decl) && into(name, env, *decl, newEnv) && r.Option([&] {
                 int32_t line = 0;
                 Node* varOwner = nullptr;
                 int32_t ownerLevel = 0;
                 int32_t offset = 0;
                 Node* value = nullptr;
                 Node* valueType = nullptr;
                 int32_t lo = 0;
                 int32_t hi = 0;
                 Node* coerced = nullptr;
                 return Tok("=") && Do([&] { line = LineNo; }) && r.Arm(17) &&
                        r.MarkedChoice([&] { return owner == nullptr; },
                                       [&] { return IsNode(owner, kFn); }) &&
                        NextVarInfo(type, env, &varOwner, &ownerLevel, &offset) &&
                        Expression(env, &value, &valueType, &lo, &hi) && r.Arm(18) &&
                        Assignable(*newEnv, type, valueType) && r.Arm(19) && size < 3 &&
                        Decorate(offset, place) && InsertStuff(MakeNode(kUp, varOwner), *decl) &&
                        r.Arm(18) &&
                        (IsFixedArray(valueType)
                             ? StaticStorage(value) && Do([&] { coerced = value; })
                             : Coerce(type, valueType, value, &coerced) != 0) &&
                        r.MarkedChoice(
                            [&] {
                              return FoldsToOneValue(value, lo, hi) &&
                                     Do([&] {
                                       *decl = MakeNode(kAs, valueType, *decl, nullptr,
                                                        MakeNode(kCn, MakeIntLeaf(lo)), nullptr);
                                     });
                            },
                            [&] {
                              return isRef == 1 && WrapAdd(lo, hi) != 0 && Do([&] {
                                       // Built (and traced) in the order pt, nn, as.
                                       Node* counted = MakeNode(kPt, nullptr);
                                       Node* record = MakeNode(kNn, MakeIntLeaf(line), *decl);
                                       *decl = MakeNode(kAs, valueType, record, nullptr, coerced,
                                                        counted);
                                     });
                            },
                            [&] {
                              return Do([&] {
                                *decl = MakeNode(kAs, valueType,
                                                 MakeNode(kNn, MakeIntLeaf(line), *decl), nullptr,
                                                 coerced, nullptr);
                              });
                            });
               }) &&
               further();
      });
  return r.Exit(ok, TreeArg(decl), EnvArg(newEnv));
}
