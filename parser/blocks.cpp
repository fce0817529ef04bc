// Blocks in braces and statement lines with their line records.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"

namespace {

// The watch slot of the tree printer that holds a block's symbol list.
constexpr int32_t kBlockWatchSlot = 8;
// The byte that marks the dump of a "?" directive in the trace.
constexpr int kDumpMark = 0xA4;

constexpr Message kBlocksMessages[] = {
    {1, "Variables must be declared before statements"},
    {2, "Invalid declaration or missing semicolon ';'"},
    {3, "Modifiers inappropriate here"},
    {4, "Malformed statement or variable declaration"},
    {5, "Malformed statement or missing close brace '}'"},
};

constexpr Message kStatmentMessages[] = {
    {1, "Function value must be used"},
    {2, "Malformed statement or missing semicolon ';'"},
};

int BlocksErr(int32_t err) { return ReportMessage(kBlocksMessages, err); }
int StatmentErr(int32_t err) { return ReportMessage(kStatmentMessages, err); }

}  // namespace

// Blocks(in method, in env, in reach, in code; out block, out reachOut, out envOut) =
//   "{" envOut:=env statements:=- decls:=- reachOut:=reach allowed:=(method != -) line:=LineNo
//   { QualIdent(1, envOut; name, item, access, spare, mods)
//       ( TypeSize(size; item) !1 allowed VarDecln(method, 0, mods, item, envOut, decls; decls,
//       list)
//         !2 ";" envOut:=list WatchTree(list, 8)
//       | !3 mods = 0 allowed:=0 !4 Statment(item, envOut, reachOut, statements, access;
//                                            statements, reachOut) )
//   | Statment(-, envOut, reachOut, statements, -; statements, reachOut) allowed:=0 }
//   CopyOver(envOut, 9, code; declCode, lineNode; decls)
//   block:=nn{LineNo}(no(declCode, statements))
//   [ lineNode != - Decorate(line, lineNode) ]
//   !5 "}"
//
// The block is nn{line of its last token}(no(declaration code, last statement)); the code of
// the declarations is recorded under the block's first line.
int Blocks(Node* method, Node* env, int32_t reachable, Node* code, Node** stmt,
           int32_t* endReachable, Node** blockEnv) {
  Rule r("Blocks", BlocksErr, TreeArg(method), EnvArg(env), BoolArg(reachable), TreeArg(code));
  Node* statements = nullptr;
  Node* declarations = nullptr;
  bool declarationsAllowed = false;
  int32_t firstLine = 0;
  Node* declarationCode = nullptr;
  Node* lineNode = nullptr;
  const bool ok =
      Tok("{") && Do([&] {
        *blockEnv = env;
        *endReachable = reachable;
        declarationsAllowed = method != nullptr;
        firstLine = LineNo;
      }) &&
      r.Repeat([&] {
        return r.Choice(
            [&] {
              int32_t name = 0;
              Node* item = nullptr;
              Node* access = nullptr;
              Node* spare = nullptr;
              int32_t mods = 0;
              return QualIdent(1, *blockEnv, &name, &item, &access, &spare, &mods) &&
                     r.MarkedChoice(
                         [&] {
                           int32_t size = 0;
                           Node* more = nullptr;
                           Node* list = nullptr;
                           return TypeSize(&size, item) && r.Arm(1) && declarationsAllowed &&
                                  VarDecln(method, 0, mods, item, *blockEnv, declarations, &more,
                                           &list) &&
                                  r.Arm(2) && Tok(";") && Do([&] {
                                    *blockEnv = list;
                                    declarations = more;
                                    WatchTree(list, kBlockWatchSlot);
                                  });
                         },
                         [&] {
                           Node* next = nullptr;
                           int32_t nextReach = 0;
                           return r.Arm(3) && mods == 0 &&
                                  Do([&] { declarationsAllowed = false; }) && r.Arm(4) &&
                                  Statment(item, *blockEnv, *endReachable, statements, access,
                                           &next, &nextReach) &&
                                  Do([&] {
                                    statements = next;
                                    *endReachable = nextReach;
                                  });
                         });
            },
            [&] {
              Node* next = nullptr;
              int32_t nextReach = 0;
              return Statment(nullptr, *blockEnv, *endReachable, statements, nullptr, &next,
                              &nextReach) &&
                     Do([&] {
                       statements = next;
                       *endReachable = nextReach;
                       declarationsAllowed = false;
                     });
            });
      }) &&
      CopyOver(*blockEnv, 9, code, &declarationCode, &lineNode, declarations) && Do([&] {
        *stmt =
            MakeNode(kNn, MakeIntLeaf(LineNo), MakeNode(kNo, nullptr, declarationCode, statements));
      }) &&
      r.Option([&] { return lineNode != nullptr && Decorate(firstLine, lineNode); }) && r.Arm(5) &&
      Tok("}");
  return r.Exit(ok, TreeArg(stmt), BoolArg(endReachable), EnvArg(blockEnv));
}

// Statment(in entry, in env, in reach, in code, in access; out stmt, out reachOut) =
//     "?" TraceLevel:=2 (A4 and the chain into the trace) Statment(entry, env, reach, code, access;
//     ..)
//   | "!" TraceLevel:=0 Statment(entry, env, reach, code, access; stmt, reachOut)
//   | entry = - line:=LineNo code':=nn{line}(code)
//       ( KeyWdStmt(env, reach, code'; stmt, reachOut)
//       | QualIdent(0, env; name, item, access', spare, mods)
//         Statment(item, env, reach, code', access'; stmt, reachOut) )
//   | ( code = nn(..) code':=code | code':=nn{LineNo}(code) )
//     LeftOrCall(entry, env, code', access; loc, tree, type, isCall, lo, hi)
//     ( isCall = 0 AssignStmt(0, tree, type, env, code', loc; stmt, lo', hi')
//     | TypeSize(size; type) !1 size = 0 stmt:=tree )
//     reachOut:=reach !2 ";"
//
// Every statement gets one line record nn{line}(code before it) as its child 1.
int Statment(Node* item, Node* env, int32_t reachable, Node* code, Node* itemLoc, Node** stmt,
             int32_t* endReachable) {
  Rule r("Statment", StatmentErr, TreeArg(item), EnvArg(env), BoolArg(reachable), TreeArg(code),
         TreeArg(itemLoc));
  const bool ok = r.Choice(
      [&] {
        return Tok("?") && Do([&] {
                 TraceLevel = 2;
                 PutCh(TraceStream, kDumpMark);
                 PrintTree(code, 999, 0);
               }) &&
               Statment(item, env, reachable, code, itemLoc, stmt, endReachable);
      },
      [&] {
        return Tok("!") && Do([] { TraceLevel = 0; }) &&
               Statment(item, env, reachable, code, itemLoc, stmt, endReachable);
      },
      [&] {
        Node* recorded = nullptr;
        return item == nullptr &&
               Do([&] { recorded = MakeNode(kNn, MakeIntLeaf(LineNo), code); }) &&
               r.MarkedChoice(
                   [&] { return KeyWdStmt(env, reachable, recorded, stmt, endReachable) != 0; },
                   [&] {
                     int32_t name = 0;
                     Node* named = nullptr;
                     Node* access = nullptr;
                     Node* spare = nullptr;
                     int32_t mods = 0;
                     return QualIdent(0, env, &name, &named, &access, &spare, &mods) &&
                            Statment(named, env, reachable, recorded, access, stmt, endReachable);
                   });
      },
      [&] {
        Node* recorded = nullptr;
        Node* loc = nullptr;
        Node* tree = nullptr;
        Node* type = nullptr;
        int32_t isCall = 0;
        int32_t lo = 0;
        int32_t hi = 0;
        return r.MarkedChoice(
                   [&] { return IsNode(code, kNn) && Do([&] { recorded = code; }); },
                   [&] {
                     return Do([&] { recorded = MakeNode(kNn, MakeIntLeaf(LineNo), code); });
                   }) &&
               LeftOrCall(item, env, recorded, itemLoc, &loc, &tree, &type, &isCall, &lo, &hi) &&
               r.MarkedChoice(
                   [&] {
                     int32_t valueLo = 0;
                     int32_t valueHi = 0;
                     return isCall == 0 &&
                            AssignStmt(0, tree, type, env, recorded, loc, stmt, &valueLo, &valueHi);
                   },
                   [&] {
                     int32_t size = 0;
                     return TypeSize(&size, type) && r.Arm(1) && size == 0 &&
                            Do([&] { *stmt = tree; });
                   }) &&
               Do([&] { *endReachable = reachable; }) && r.Arm(2) && Tok(";");
      });
  return r.Exit(ok, TreeArg(stmt), BoolArg(endReachable));
}
