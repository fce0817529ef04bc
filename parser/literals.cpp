// The leaf rules: a plain name, and a literal operand (number, character, string, true,
// false, null).
#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"

// Identifier(out id) = ID(id)
int Identifier(int32_t* id) {
  Rule r("Identifier");
  const bool ok = MatchID(id) != 0;
  return r.Exit(ok, IntArg(id));
}

// Literal(in env; out tree, type, lo, hi) =
//     NUM(v) From(1, env; type) tree := cn{v}() lo := hi := v
//   | HEX(v) the same
//   | CHR(c) From(3, env; type) tree := cn{c}() lo := hi := c
//   | STR(s) StringConstant(s, env; e) From(4, env; type) tree := df(-, type, e) full range
//   | ( "true" v:=1 | "false" v:=0 ) From(2, env; type)
//     type is ty(.., .., en(.., T)), T = df(F, .., V), V a cn
//     ( v = 1 tree := V | v = 0 F is df tree := child 3 of F ) lo := hi := v
//   | "null" From(8, env; tree) tree is df type := child 2 of tree lo := hi := 0
// The boolean constants and null are the built-in nodes themselves, shared by every tree
// that holds them: no rule changes them in place.
int Literal(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("Literal", EnvArg(env));
  int32_t v = 0;
  int32_t level = 0;
  Node* entry = nullptr;
  auto constant = [&](int32_t key) {
    return From(key, env, type, &level) != 0 && Do([&] {
             *tree = MakeNode(kCn, MakeIntLeaf(v));
             NoteBuilt(*tree);
             *lo = v;
             *hi = v;
           });
  };
  const bool ok = r.Choice(
      [&] { return MatchNUM(&v) != 0 && constant(KeyInt); },
      [&] { return MatchHEX(&v) != 0 && constant(KeyInt); },
      [&] { return MatchCHR(&v) != 0 && constant(KeyChar); },
      [&] {
        return MatchSTR(&v) != 0 && StringConstant(v, env, &entry) != 0 &&
               From(KeyString, env, type, &level) != 0 && Do([&] {
                 *tree = MakeNode(kDf, nullptr, nullptr, *type, entry);
                 Unbounded(lo, hi);
               });
      },
      [&] {
        Node* trueConstant = nullptr;
        Node* falseConstant = nullptr;
        return r.MarkedChoice([&] { return Tok("true") && Do([&] { v = 1; }); },
                              [&] { return Tok("false") && Do([&] { v = 0; }); }) &&
               Do([&] {
                 From(KeyBoolean, env, type, &level);
                 trueConstant = Slot(Slot(*type, 3), 2);
                 falseConstant = Slot(trueConstant, 1);
               }) &&
               IsNode(*type, kTy) && IsNode(Slot(*type, 3), kEn) && IsNode(trueConstant, kDf) &&
               IsNode(Slot(trueConstant, 3), kCn) &&
               r.MarkedChoice([&] { return v == 1 && Do([&] { *tree = Slot(trueConstant, 3); }); },
                              [&] {
                                return v == 0 && IsNode(falseConstant, kDf) &&
                                       Do([&] { *tree = Slot(falseConstant, 3); });
                              }) &&
               Do([&] {
                 *lo = v;
                 *hi = v;
               });
      },
      [&] {
        return Tok("null") && Do([&] { From(KeyNull, env, tree, &level); }) && IsNode(*tree, kDf) &&
               Do([&] {
                 *type = Slot(*tree, 2);
                 *lo = 0;
                 *hi = 0;
               });
      });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
