// The built-in environment: the root range type, int, byte, boolean with false and true,
// char, String, void, null, Object, the hidden class "Vexmorind", CHR, ORD, LENGTH and the
// root of the package list, all bound at level 0.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/fatal.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/treeprint.h"
#include "runtime/wrapint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Make;

namespace {

constexpr Message kBuiltinTypesMessages[] = {
    {1, "Oops (int)"},
};

// Interns text as a word; 0 when the string tables take no new string.
bool Word(const char* text, int32_t* s) {
  if (initbl() == 0) return false;
  for (const char* p = text; *p != '\0'; ++p) AddChar(static_cast<unsigned char>(*p));
  return EndString(0, WordKind, s) == 1;
}

// cn{v}()
Node* Constant(Node* value) { return Make(kCn, value); }

// rn(cn{lo}(), cn{hi}(), base), built in that order.
Node* Range(int32_t lo, int32_t hi, Node* base) {
  Node* low = Constant(MakeIntLeaf(lo));
  Node* high = Constant(MakeIntLeaf(hi));
  return Make(kRn, nullptr, {low, high, base});
}

// sz{bytes}(), or sz() for a size of 0.
Node* Size(int32_t bytes) { return Make(kSz, bytes == 0 ? nullptr : MakeIntLeaf(bytes)); }

}  // namespace

int BuiltinTypesErr(int32_t err) { return ReportMessage(kBuiltinTypesMessages, err); }

// BuiltinTypes(in env, out newEnv): intern the twelve names; the root range type; int with
// the range found by doubling; !1 lo = -2147483648; then byte, boolean with false and true,
// char, String, void, null, Object with its class, the second String and "Vexmorind", CHR,
// ORD, LENGTH and the package root, each bound as it is made.
int BuiltinTypes(Node* env, Node** newEnv) {
  Rule r("BuiltinTypes", BuiltinTypesErr, EnvArg(env));
  int32_t sNull = 0, sObject = 0, sString = 0, sVexmorind = 0, sInt = 0, sBoolean = 0, sChar = 0,
          sByte = 0, sVoid = 0, sOrd = 0, sChr = 0, sLength = 0;
  Node* list = env;
  Node* root = nullptr;
  Node* intType = nullptr;
  Node* byteType = nullptr;
  Node* boolType = nullptr;
  Node* falseConst = nullptr;
  Node* trueConst = nullptr;
  Node* charType = nullptr;
  Node* stringType = nullptr;
  Node* voidType = nullptr;
  Node* nullConst = nullptr;
  Node* objectType = nullptr;
  Node* objectClass = nullptr;
  int32_t lo = 0, hi = 0;
  // Binds value under key in front of the list.
  auto bind = [&](int32_t key, Node* value) { return into(key, list, value, &list) == 1; };
  auto function = [&](int32_t name, int32_t magic) {
    Node* code = Make(kFn, MakeIntLeaf(magic));
    return bind(name, Make(kFn, MakeIntLeaf(name), {nullptr, code}));
  };

  const bool ok =
      Word("null", &sNull) && Word("Object", &sObject) && Word("String", &sString) &&
      Word("Vexmorind", &sVexmorind) && Word("int", &sInt) && Word("boolean", &sBoolean) &&
      Word("char", &sChar) && Word("byte", &sByte) && Word("void", &sVoid) && Word("ORD", &sOrd) &&
      Word("CHR", &sChr) && Word("LENGTH", &sLength) &&
      // The root range type 0..-1, its own base type.
      Do([&] {
        Node* size = Size(2);
        root = Make(kTy, nullptr, {nullptr, size});
      }) &&
      InsertStuff(Range(0, -1, root), root) &&
      // int: the bounds are where doubling 1 wraps, in 32-bit two's complement.
      Do([&] {
        Node* size = Size(2);
        intType = Make(kTy, MakeIntLeaf(sInt), {root, size});
        int32_t v = 1;
        while (v > 0) v = WrapAdd(v, v);
        lo = v;
        hi = WrapSub(v, 1);
      }) &&
      InsertStuff(Range(lo, hi, intType), intType) && r.Arm(1) && lo == INT32_MIN &&
      WatchTree(intType, 1) && bind(KeyInt, intType) && bind(sInt, intType) &&
      Do([&] {
        Node* size = Size(1);
        Node* shape = Range(0, 255, intType);
        byteType = Make(kTy, MakeIntLeaf(sByte), {intType, size, shape});
      }) &&
      bind(KeyByte, byteType) && bind(sByte, byteType) &&
      // boolean and its constants: true's predecessor is false.
      Do([&] {
        Node* size = Size(2);
        boolType = Make(kTy, MakeIntLeaf(sBoolean), {byteType, size});
        Node* zero = Constant(MakeIntLeaf(0));
        falseConst = Make(kDf, nullptr, {nullptr, boolType, zero});
        Node* one = Constant(MakeIntLeaf(1));
        trueConst = Make(kDf, nullptr, {falseConst, boolType, one});
      }) &&
      InsertStuff(Make(kEn, nullptr, {boolType, trueConst}), boolType) &&
      WatchTree(boolType, 2) && bind(KeyFalse, falseConst) && bind(KeyTrue, trueConst) &&
      bind(KeyBoolean, boolType) && bind(sBoolean, boolType) &&
      // char, and String as an open array of char that owns its own shape.
      Do([&] {
        Node* size = Size(2);
        Node* shape = Make(kCh, nullptr);
        charType = Make(kTy, MakeIntLeaf(sChar), {boolType, size, shape});
        Node* stringSize = Size(2);
        Node* array = Make(kAr, nullptr, {root, charType, nullptr});
        Node* marker = Make(kSt, nullptr);
        stringType = Make(kTy, MakeIntLeaf(sString), {charType, stringSize, array, marker});
      }) &&
      InsertStuff(stringType, sem::At(stringType, 3)) && WatchTree(charType, 3) &&
      bind(KeyChar, charType) && bind(KeyString, stringType) && bind(sChar, charType) &&
      Do([&] {
        Node* size = Size(0);
        Node* shape = Make(kVt, nullptr);
        voidType = Make(kTy, MakeIntLeaf(sVoid), {stringType, size, shape});
      }) &&
      WatchTree(voidType, 7) && bind(KeyVoid, voidType) &&
      // null: a constant of the reference type to nl().
      Do([&] {
        Node* size = Size(2);
        Node* target = Make(kNl, nullptr);
        Node* shape = Make(kPt, nullptr, {target});
        Node* nullType = Make(kTy, MakeIntLeaf(sNull), {nullptr, size, shape});
        Node* value = Make(kCn, nullptr);
        nullConst = Make(kDf, MakeIntLeaf(sNull), {voidType, nullType, value});
      }) &&
      bind(sNull, nullConst) && bind(KeyNull, nullConst) &&
      Do([&] {
        Node* size = Size(2);
        objectType = Make(kTy, MakeIntLeaf(sObject), {nullConst, size});
        Node* classSize = Size(0);
        objectClass = Make(kCl, MakeIntLeaf(sObject),
                           {nullptr, objectType, nullptr, nullptr, nullptr, classSize});
      }) &&
      bind(KeyString2, stringType) && WatchTree(objectType, 6) &&
      [&] {
        Node* size = Size(2);
        Node* string2 = Make(kTy, MakeIntLeaf(sString), {objectType, size});
        Node* hiddenSize = Size(2);
        Node* hidden = Make(kTy, MakeIntLeaf(sVexmorind), {string2, hiddenSize});
        if (InsertStuff(objectClass, objectType) == 0) return false;
        Node* owner = Make(kUp, objectType);
        Node* classSize = Size(0);
        Node* hiddenClass = Make(kCl, MakeIntLeaf(sVexmorind),
                                 {owner, nullptr, nullptr, nullptr, nullptr, classSize});
        return InsertStuff(hiddenClass, hidden) == 1;
      }() &&
      bind(KeyObject, objectType) && ClassParts(nullptr, list, 0, objectClass) &&
      bind(sString, stringType) && bind(sVoid, voidType) && function(sChr, MagicCHR) &&
      function(sOrd, MagicORD) && function(sLength, MagicLENGTH) &&
      bind(KeyPackageRoot, Make(kPk, nullptr, {nullConst, nullptr, nullptr, nullptr})) &&
      Do([&] { *newEnv = list; });
  // A quiet failure (the string tables refused a name) must not end the compile unexplained.
  if (!ok && r.ErrorNumber() == 0) Fatal(BuiltinEnvironmentFailed);
  return r.Exit(ok, EnvArg(newEnv));
}
