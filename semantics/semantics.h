// The semantic rules: the built-in environment, type queries, value ranges, storage,
// place trees, the literal pool, the symbol listing, break contexts and the in-place
// patching of trees. Every rule follows the rule frame: it returns 1 when it matched and
// 0 when it failed quietly, takes its inputs by value and writes its outputs through
// pointers (read them only after a 1). Trees, types, symbol lists and places are Node*
// (null is the empty tree); ints, string numbers and flags are int32_t.
#pragma once
#include <cstdint>
#include <vector>

struct Node;

// Keys under which symbol lists bind fixed things besides names (names are bound under
// their string numbers, 30 and up). 0 opens a scope level.
enum WellKnownKey : int32_t {
  KeyInt = 1,
  KeyBoolean = 2,
  KeyChar = 3,
  KeyString = 4,
  KeyVoid = 7,
  KeyNull = 8,
  KeyPackageRoot = 9,
  KeyFalse = 10,
  KeyTrue = 11,
  KeyByte = 13,
  KeyObject = 15,
  KeyString2 = 16,
  KeyDangerous = 19,
  KeySemaphore = 20,
  KeyFileId = 21,
  KeyOwner = -1,
  KeyBreakContext = -2,
  KeyFunction = -3,
  KeyLocationCounter = -4,
  KeyProcCounter = -5,
  KeyLiteralPool = -6,
};

// The numbers that identify the built-in functions.
enum MagicCode : int32_t {
  MagicDEBUG = 0,
  MagicORD = 1,
  MagicLENGTH = 2,
  MagicCHR = 3,
  MagicPEEK = 4,
  MagicPOKE = 5,
  MagicmmPEEK = 6,
  MagicmmPOKE = 7,
  MagicFORK = 8,
  MagicCOCALL = 9,
  MagicSignal = 10,
  MagicWait = 11,
  MagicOpen = 14,
  MagicClose = 15,
  MagicRead = 16,
  MagicWrite = 17,
  MagicSeek = 18,
  MagicFileInfo = 19,
  MagicSysOp0 = 20,
  MagicSysOp1 = 21,
  MagicSysOp2 = 22,
};

// ---- Tree patching ----
int Decorate(int32_t value, Node* node);
int DecorateErr(int32_t err);
int InsertStuff(Node* item, Node* node);
int ClassParts(Node* members, Node* memberEnv, int32_t size, Node* classNode);

// ---- Type descriptors and built-in types ----
int BuiltinTypes(Node* env, Node** newEnv);
int BuiltinTypesErr(int32_t err);

// ---- Sizes, names and value ranges of types ----
int TypeSize(int32_t* size, Node* t);
int NameOfType(int32_t* name, Node* t);
int GetTypeRange(int32_t* lo, int32_t* hi, Node* t);
int Unbounded(int32_t* lo, int32_t* hi);

// ---- Array bounds and item types ----
int ArrayBounds(int32_t* upper, int32_t* elemSize, Node* t);
int GetItsType(Node** scope, Node** type, int32_t* lo, int32_t* hi, Node* item);

// ---- Type predicates ----
int IsBool(Node* env, Node* t);
int IsNumeric(Node* env, Node* t, int32_t* kind);
int IsPointer(Node* t, int32_t* size, int32_t* isPtr);
int IsObject(int32_t* name, int32_t* size, Node** classType, Node* t);
int IsScalar(Node* t);

// ---- Derived type names ----
int NewIdent(int32_t base, int32_t suffix, int32_t* id);
int NumIdent(int32_t n);

// ---- Type compatibility and conversion ----
int Assignable(Node* env, Node* to, Node* from);
int Comparable(Node* env, Node* t1, Node* t2, Node** common);
int Coerce(Node* to, Node* from, Node* expr, Node** result);
int CoerceErr(int32_t err);
// Whether arbitrary bytes may fill the elements of array type t, as a file read does: no
// element is or holds a reference or a handle (Semaphore, FileId), or Dangerous is visible
// in env. False for a type that is no array.
bool TakesRawBytes(Node* env, Node* t);

// ---- Value-range arithmetic ----
int AddnOflo(int32_t bothInt, int32_t a, int32_t b, int32_t limit, int32_t* sum);
int HighBitOf(int32_t v, int32_t* p);
int RangeBits(int32_t lo, int32_t hi, int32_t* blo, int32_t* bhi);
int ShiftBits(int32_t v, int32_t n, int32_t* r);

// ---- Storage allocation ----
int NextVarInfo(Node* t, Node* env, Node** owner, int32_t* level, int32_t* offset);
int NextVarInfoErr(int32_t err);
int UpdateLoc(int32_t delta, int32_t* old, Node* counter);
int NewProcNo(int32_t* n, Node* counter);
int PointList(int32_t add, Node* env, Node* var);

// ---- Location-tree rewrites ----
int VarOptimize(int32_t* changed, Node* t);
int MultiOpt(Node* t);
int OptDeref(Node* t);

// ---- Storage access trees ----
int VarAccess(int32_t byRef, int32_t use, int32_t offset, Node** loc, Node* item);
int MemberGet(Node* desig, Node* base, Node** loc, Node** memberEnv, Node** type, int32_t* lo,
              int32_t* hi, Node* member);

// ---- Declaration pass ----
int CopyOver(Node* env, int32_t mode, Node* code, Node** codeOut, Node** lineNode, Node* decls);

// A fixed-size array among a class's fields: the offset of its first data byte in the
// object and its byte size. The declaration pass lays every fixed-size array out after its
// two header words, so the marker FF F0 belongs 4 bytes and the size 2 bytes before it.
struct ArrayField {
  int32_t offset;
  int32_t size;
};
// The fixed-size array fields of a class node cl{C}(.., .., .., .., members, sz), newest
// first; none for anything else.
std::vector<ArrayField> ArrayFields(Node* classNode);

// ---- Calls in trees ----
// Whether the tree makes a call when it runs: a function call (fc) or a built-in system
// call (io: semaphores, files, system operations; ac: tasks) anywhere in it, in an index or
// an argument too. Declarations, types, named constants and tables are not entered.
bool HoldsCall(Node* tree);
// Whether the tree calls a function (an fc node) anywhere in it, entered as HoldsCall
// enters it: only a called function can store into the program's variables.
bool HoldsFunctionCall(Node* tree);
// Whether the tree holds one of the nodes itself (the same node, not an equal one), entered
// as HoldsCall enters it: a use of a variable shares its declaration's place.
bool HoldsAnyOf(Node* tree, const std::vector<Node*>& nodes);
// Whether the walks for calls pass the node by: a type, a declaration, a named constant, a
// table, a function or an allocation's class, whose children run no code here.
bool HoldsNoRunningCode(Node* tree);

// ---- Break contexts ----
int Breakable(Node* stmt, int32_t delta, int32_t* flag, Node* ctx);
int IsLoop(Node** loop, Node* ctx);

// ---- String-literal pool ----
int StringConstant(int32_t s, Node* env, Node** entry);
int aFindString(int32_t s, Node** entry, Node* p);

// ---- Symbol listing ----
int ShoSyms(Node* env, int32_t title, int32_t level);

// ---- Device class builders ----
int BasicIOclass(int32_t name, int32_t address, int32_t size, Node* previous, Node* list,
                 Node** newList, Node** classNode, Node** memberList, Node** place);
int BasicIOfield(int32_t name, int32_t offset, Node* owner, Node* type, Node* base,
                 Node* previous, Node* list, Node** newList, Node** field);
int BasicIOparts(Node* classNode, Node* lastMember, Node* memberList, Node** result);
int BasicIOconst(int32_t name, int32_t value, Node* type, Node* previous, Node* list,
                 Node** newList, Node** constant);

// ---- Hardware devices ----
int BasicVideoSyms(Node* types, Node** lastItem, Node** hardwareList, int32_t* datumName,
                   int32_t* addressName);
int BasicVideoSymsErr(int32_t err);

// ---- Built-in packages ----
// The message that ends a compile whose built-in environment cannot be built.
inline constexpr char BuiltinEnvironmentFailed[] = "Can't build the built-in environment";
int BasicInOutSyms(Node* types, Node** env, int32_t* mainName);
int BasicMoreSyms(int32_t datumName, int32_t addressName, Node* types, Node* previous,
                  Node* hardwareList, Node** env);
int BasicMoreSymsErr(int32_t err);
int BasicClassSyms(Node* env, Node** newEnv);
