// The code generator: the image writers, the constant pool and the recursive generation
// of functions, statements, expressions and storage access into the code image. Every
// rule follows the rule frame (1 matched, 0 failed quietly; outputs through pointers).
// Addresses, bytes and modes are int32_t; trees and pending lists are Node*.
#pragma once
#include <cstdint>

struct Node;

// ---- Image writers ----
int PutBy(int32_t byte, int32_t at, int32_t* next);
int PutByErr(int32_t at, int32_t err);
int PutIntger(int32_t value, int32_t at, int32_t* next);
int Put6Bytes(int32_t b1, int32_t b2, int32_t b3, int32_t b4, int32_t b5, int32_t b6,
              int32_t at, int32_t* next);
int PutConstant(int32_t value, int32_t at, int32_t* next);
int JumpTo(int32_t kind, int32_t at, int32_t target);
int GetMemInt(int32_t at, int32_t* v);
int ListMerge(Node* a, Node* b, Node** joined);
int TreeSee(Node* t);
int DoLibe(int32_t at, int32_t* end);

// ---- Constant pool ----
int ConstantPool(int32_t count, int32_t at, int32_t* end, Node* t);

// ---- Code generation driver ----
int CodeGen(int32_t loc, int32_t* newLoc, Node** pending, Node* t);
int CodeGenErr(int32_t name, int32_t hi, int32_t lo, int32_t err);

// ---- Frame slots ----
// Starts the code of a program: the start-up code runs in the frame whose locals are the
// global area, which ends at frame offset areaEnd (codegen::Slots).
void StartupSlots(int32_t areaEnd);

// ---- Expression code ----
int CodExGen2(int32_t loc, int32_t* newLoc, Node** pending, Node* t);
int CodExGen1(int32_t loc, int32_t* newLoc, Node** pending, Node* t);

// ---- Statement code ----
int CoStmGen(int32_t loc, int32_t* newLoc, Node** pending, Node* stmt);
int ZerOptimiz(Node* t);

// ---- Storage access code ----
// mode: 2 fetch byte, 1 fetch word, 0 address only, -1 store word, -2 store byte.
int GenVarAcc(int32_t mode, int32_t loc, int32_t* newLoc, Node** pending, Node* where);

// ---- Switch dispatch ----
int CaseRange(Node** dflt, int32_t* count, int32_t* min, int32_t* max, Node** labels,
              Node* list);
int CaseJumps(int32_t table, int32_t min, Node* list);

// ---- Jump resolution and function exit ----
int FwdJumps(Node* list);
int FwdExit(int32_t* mark, Node* target);
int PointerKill(int32_t loc, int32_t* next, Node* list);
