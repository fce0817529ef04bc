// The parser rules: the start rule, declarations, statements and expressions. Every rule
// follows the rule frame (1 matched, 0 failed quietly; outputs through pointers). Trees,
// types, symbol lists and places are Node*; ints, string numbers and flags are int32_t.
// The rules that one group of rules calls in another are declared here; a rule used only
// inside its own file stays there.
#pragma once
#include <cstdint>

struct Node;

// ---- Start rule ----
int YRNang();

// ---- Imports, modifiers and top-level declarations ----
int ModifiersOpt(int32_t* mods);
int Modifier(int32_t* bit);
int ImportDeclaration(Node* env, Node* code, Node** codeOut, Node** envOut);
int TypeDeclaration(Node* owner, Node* env, Node* code, Node** codeOut, Node** envOut);
int ClassDecln(Node* owner, int32_t modifiers, Node* env, Node* code, Node** codeOut,
               Node** envOut);

// ---- Classes and type aliases ----
int ClassOrTypeDecln(Node* owner, int32_t modifiers, int32_t name, Node* env, Node* code,
                     Node** codeOut, Node** envOut);

// ---- Member declarations ----
int MemberDecl(Node* owner, int32_t modifiers, int32_t ownerName, Node* env, Node* code,
               Node** codeOut, Node** envOut);

// ---- Method headers, parameters and bodies ----
int MethodRest(Node* owner, int32_t ownerName, int32_t modifiers, int32_t name, Node* type,
               Node* env, Node* code, Node** codeOut, Node** envOut);

// ---- Variable, constant and table declarations ----
int VarDecln(Node* owner, int32_t name, int32_t modifiers, Node* type, Node* env, Node* code,
             Node** decl, Node** newEnv);

// ---- Type expressions ----
int aType(Node* env, Node** type);

// ---- Blocks and statement lines ----
int Blocks(Node* method, Node* env, int32_t reachable, Node* code, Node** stmt,
           int32_t* endReachable, Node** blockEnv);
int Statment(Node* item, Node* env, int32_t reachable, Node* code, Node* itemLoc, Node** stmt,
             int32_t* endReachable);

// ---- Expressions: the root and the operator levels ----
int Expression(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int ParExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int ConstExpn(Node* env, Node** tree, Node** type, int32_t* value);
int BoolExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BoolTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BoolPrim(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int RelOp(int32_t* op);
int CatExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BitExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BitTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BitFact(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int BitPrim(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int ShiftOp(int32_t* code);
int MathExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int AddOp(int32_t* code);
int MathTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int MulOp(int32_t* op);

// ---- Primaries, creation, literals, names, selectors, designators, calls ----
int Primary(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int Creator(Node* env, Node** tree, Node** type);
int Identifier(int32_t* id);
int Literal(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi);
int QualIdent(int32_t withMods, Node* env, int32_t* name, Node** entry, Node** access,
              Node** spare, int32_t* mods);
int TypeName(Node* env, Node** type, int32_t* name);
int Selector(Node* env, Node* memberEnv, Node* desig, Node* type, Node* addr, Node** addrOut,
             Node** desigOut, Node** typeOut, Node** memberEnvOut, int32_t* lo, int32_t* hi);
int LeftOrCall(Node* q, Node* env, Node* code, Node* qLoc, Node** loc, Node** tree,
               Node** type, int32_t* isCall, int32_t* lo, int32_t* hi);
int Argments(Node* env, Node* formals, Node* argsSoFar, int32_t carry, int32_t* carryOut,
             Node** args);
int MagiCall(Node* q, Node* env, Node* code, Node** tree, Node** type, int32_t* lo,
             int32_t* hi);

// ---- Statements: assignment, keyword statements, switch groups ----
int AssignStmt(int32_t flag, Node* desig, Node* type, Node* env, Node* code, Node* loc,
               Node** stmt, int32_t* lo, int32_t* hi);
int KeyWdStmt(Node* env, int32_t reachable, Node* code, Node** stmt, int32_t* endReachable);
int SwitchBlockGroup(Node* env, Node* selType, Node* groups, Node** newGroups);
int SwitchLabel(Node* env, Node* selType, Node** label);
