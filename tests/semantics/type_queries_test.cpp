// Type queries: sizes, names, ranges, array bounds, item types and the type predicates, as
// tables over the built-in types and a few hand-made ones.
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

// The full int32 range, which the range queries report for every type that has no narrower bounds
// of its own.
constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

// Besides the built-in names, the fixture names a hand-made class C (type, class node and member
// list), two fixed arrays, an open char array, a class-shaped device type and a handle type, so
// the case tables can write them as $name.
class TypeQueries : public testsupport::BuiltinRun {
 protected:
  void SetUp() override {
    BuiltinRun::SetUp();
    // A user class C with an int field at 0 and a member list, its type, and arrays.
    Node* members = nullptr;
    // Builds a one-entry member list that binds the word f to an int variable at offset 0; into
    // returns 1 once the binding is made.
    ASSERT_EQ(into(InternText("f", WordKind), nullptr, P("vr{\"f\"}(-, $int, -, of{0}(-))"), &members), 1);
    // The #1 label lets the cl node inside the pointer shape point back at its own ty node. The
    // type's size holder says 2 while the class node's says 6, which is why TypeSize gives 2 for
    // $C and 6 for $Ccl.
    names_["C"] = P("#1=ty{\"C\"}(-, sz{2}(), pt(cl{\"C\"}(-, #1, -, -, -, sz{6}())))");
    // Slot 3 of the ty node is the pt shape, and slot 1 of that is the cl node.
    names_["Ccl"] = AsTree(AsTree(N("C"))->slot[3])->slot[1];
    // Slot 5 of the class node receives the member list built above, so GetItsType and IsObject
    // can find C's members through it.
    AsTree(N("Ccl"))->slot[5] = members;
    names_["Cmembers"] = members;
    // Ten int elements of 2 bytes each give size 20. The index type is the range 0..9 over int,
    // and the ar shape's last slot refers back to the array type.
    names_["int10"] = P("#1=ty{\"int[10]\"}(-, sz{20}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{9}(), $int)), $int, #1))");
    // A single one-byte element, so its index range is 0..0 and its size is 1.
    names_["byte1"] = P("#1=ty{\"byte[1]\"}(-, sz{1}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{0}(), $int)), $byte, #1))");
    // The index of an open array is $R, the root range 0..-1, which is why ArrayBounds reports its
    // upper bound as -1.
    names_["charOpen"] = P("#1=ty{\"char[]\"}(-, sz{2}(), ar($R, $char, #1))");
    // A type with a class shape and size 8 but no pointer, so IsPointer gives 0 for it and
    // IsObject rejects it.
    names_["device"] = P("ty{\"Screen\"}(-, sz{8}(), cl{\"Screen\"}(-, -, -, -, -, sz{8}()))");
    names_["handle"] = P("ty{\"Semaphore\"}(-, sz{2}(), no())");
  }
};

// A successful call reads the size from the sz holder of a ty or cl node, where an empty sz()
// counts as 0, and ch() gives 2. Every other node fails and leaves size at -1, including pt, ar,
// rn, a variable and a ty whose size slot is empty.
TEST_F(TypeQueries, TypeSize) {
  struct Case {
    const char* t;
    int result;
    int32_t size;
  };
  const Case cases[] = {
      {"$int", 1, 2}, {"$byte", 1, 1}, {"$boolean", 1, 2}, {"$char", 1, 2}, {"$String", 1, 2},
      {"$void", 1, 0}, {"$nullType", 1, 2}, {"$Object", 1, 2}, {"$R", 1, 2}, {"$ObjectClass", 1, 0},
      {"$device", 1, 8}, {"$int10", 1, 20}, {"$C", 1, 2}, {"$Ccl", 1, 6}, {"ch()", 1, 2},
      {"ty(-, sz(), ar($R, $int, -))", 1, 0}, {"ty{\"T\"}(-, sz{4}())", 1, 4},
      {"-", 0, -1}, {"pt($Ccl)", 0, -1}, {"ar($R, $int, -)", 0, -1},
      {"rn(cn{0}(), cn{1}(), $int)", 0, -1}, {"en($boolean, $true)", 0, -1},
      {"vr{\"x\"}(-, $int, -, of{6}(-))", 0, -1}, {"ty{\"T\"}(-, -)", 0, -1},
      {"cl{\"C\"}(-, -, -)", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The -1 sentinel shows that a failing call writes nothing to size.
    int32_t size = -1;
    EXPECT_EQ(TypeSize(&size, P(c.t)), c.result);
    EXPECT_EQ(size, c.size);
  }
}

// The name of ObjectClass is the interned word Object, and the root range $R has name 0. A
// non-type node or null fails.
TEST_F(TypeQueries, NameOfType) {
  int32_t name = -1;
  EXPECT_EQ(NameOfType(&name, N("int")), 1);
  EXPECT_EQ(name, InternText("int", WordKind));
  EXPECT_EQ(NameOfType(&name, N("ObjectClass")), 1);
  EXPECT_EQ(name, InternText("Object", WordKind));
  EXPECT_EQ(NameOfType(&name, N("R")), 1);
  EXPECT_EQ(name, 0);
  // Reset so the two failing calls below are seen to leave name untouched.
  name = -1;
  EXPECT_EQ(NameOfType(&name, P("pt($Ccl)")), 0);
  EXPECT_EQ(NameOfType(&name, nullptr), 0);
  EXPECT_EQ(name, -1);
}

// A rn type with two constant bounds yields them, for example 0..9, and $R yields 0..-1. Byte and
// char give 0..255 and boolean 0..1. A type whose bounds cannot be decided, such as one with a
// dr() bound, gets the full range. Non-type nodes fail and leave the sentinel 7 in both bounds.
TEST_F(TypeQueries, GetTypeRange) {
  struct Case {
    const char* t;
    int result;
    int32_t lo, hi;
  };
  const Case cases[] = {
      {"$int", 1, kMin, kMax}, {"$byte", 1, 0, 255}, {"$boolean", 1, 0, 1}, {"$char", 1, 0, 255},
      {"$String", 1, kMin, kMax}, {"$void", 1, kMin, kMax}, {"$nullType", 1, kMin, kMax},
      {"$Object", 1, kMin, kMax}, {"$R", 1, 0, -1}, {"$device", 1, kMin, kMax},
      {"$C", 1, kMin, kMax}, {"$int10", 1, kMin, kMax}, {"$handle", 1, kMin, kMax},
      {"ty(-, sz{2}(), rn(cn{0}(), cn{9}(), $int))", 1, 0, 9},
      {"ty(-, sz(), ar($R, $int, -))", 1, kMin, kMax},
      {"ty{\"T\"}(-, sz{2}())", 1, kMin, kMax},
      {"ty(-, sz{2}(), rn(dr(), cn{1}(), $int))", 1, kMin, kMax},
      {"ty(-, -, ch())", 1, kMin, kMax},  // ch() counts only on a type with a size holder
      {"en($boolean, $true)", 1, 0, 1}, {"ch()", 1, 0, 255},
      {"rn(cn{0}(), cn{255}(), $int)", 1, 0, 255}, {"st()", 1, kMin, kMax},
      {"$Ccl", 1, kMin, kMax}, {"pk()", 1, kMin, kMax}, {"pt(nl())", 1, kMin, kMax},
      {"ar()", 1, kMin, kMax},
      {"-", 0, 7, 7}, {"vt()", 0, 7, 7}, {"no()", 0, 7, 7}, {"nl()", 0, 7, 7}, {"$true", 0, 7, 7},
      {"vr{\"x\"}(-, $int, -, -)", 0, 7, 7}, {"en($boolean, df(-, $boolean, tk()))", 0, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The 7 sentinel shows that a failing call writes neither bound.
    int32_t lo = 7, hi = 7;
    EXPECT_EQ(GetTypeRange(&lo, &hi, P(c.t)), c.result);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

// When both outputs are one variable it ends as kMin, so the low bound is the one written last.
TEST_F(TypeQueries, UnboundedIntoOneVariable) {
  int32_t lo = 0, hi = 0;
  EXPECT_EQ(Unbounded(&lo, &hi), 1);
  EXPECT_EQ(lo, kMin);
  EXPECT_EQ(hi, kMax);
  int32_t both = 0;
  EXPECT_EQ(Unbounded(&both, &both), 1);
  EXPECT_EQ(both, kMin);
}

// On success, upper is the high bound of the index range and elemSize is the element type's size.
// For example, $int10 gives 9 and 2, while open arrays and String give upper -1. An ar node
// lacking its index or its element, and every non-array type, fails and writes nothing.
TEST_F(TypeQueries, ArrayBounds) {
  struct Case {
    const char* t;
    int result;
    int32_t upper, elemSize;
  };
  const Case cases[] = {
      {"$int10", 1, 9, 2}, {"$byte1", 1, 0, 1}, {"$charOpen", 1, -1, 2}, {"$String", 1, -1, 2},
      {"ar($R, $int, -)", 1, -1, 2}, {"ty(-, sz(), ar($R, $byte, -))", 1, -1, 1},
      {"ar($R, -, -)", 0, 5, 5}, {"ar(-, $int, -)", 0, 5, 5}, {"ty{\"T\"}(-, sz{2}())", 0, 5, 5},
      {"$int", 0, 5, 5}, {"$C", 0, 5, 5}, {"-", 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The 5 sentinel shows that a failing call leaves both outputs alone.
    int32_t upper = 5, elemSize = 5;
    EXPECT_EQ(ArrayBounds(&upper, &elemSize, P(c.t)), c.result);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(elemSize, c.elemSize);
  }
}

// The pkgList alias lets the package case give its member list by name; it is the same node as
// Cmembers.
TEST_F(TypeQueries, GetItsType) {
  names_["pkgList"] = N("Cmembers");
  struct Case {
    const char* item;
    int result;
    const char* scope;  // "-" none, else a name
    // In the type column, "=item" means the item node itself and "=xf" means slot 2 of a fn item,
    // which is its xf signature. The scope column gives the member list of a class type, or "-"
    // for none.
    const char* type;   // the type as text with the names, or "=item" for the item itself
    int32_t lo, hi;
  };
  const Case cases[] = {
      {"vr{\"x\"}(-, $int, -, of{6}(-))", 1, "-", "$int", kMin, kMax},
      {"vr{\"x\"}(-, $byte, -, of{6}(-))", 1, "-", "$byte", kMin, kMax},
      {"vr{\"x\"}(-, $boolean, -, of{6}(-))", 1, "-", "$boolean", 0, 1},
      {"vr{\"x\"}(-, $char, -, of{6}(-))", 1, "-", "$char", 0, 255},
      {"vr{\"x\"}(-, $C, -, of{6}(-))", 1, "Cmembers", "$C", kMin, kMax},
      {"vr{\"x\"}(-, $String, -, of{6}(-))", 1, "-", "$String", kMin, kMax},
      {"vr{\"x\"}(-, $int10, -, of{6}(-))", 1, "-", "$int10", kMin, kMax},
      {"vr{\"x\"}(-, $handle, -, of{6}(-))", 1, "-", "$handle", kMin, kMax},
      {"$true", 1, "-", "$boolean", 1, 1},
      {"$null", 1, "-", "$nullType", 0, 0},
      {"df{\"s\"}(-, $charOpen, tk())", 1, "-", "$charOpen", kMin, kMax},
      {"fn{\"m\"}(-, xf{1}($byte, -, nn(), no(-)), up(), fn{2}(), -)", 1, "-", "=xf", 0, 255},
      {"fn{\"m\"}(-, xf{1}($void, -, nn(), no(-)), up(), fn{2}(), -)", 1, "-", "=xf", kMin, kMax},
      {"$ORD", 0, "", "", 0, 0},
      {"$Ccl", 1, "Cmembers", "$C", kMin, kMax},
      {"cl{\"D\"}(-, $C, -, -, -, sz())", 1, "-", "$C", kMin, kMax},
      {"cl{\"D\"}(-, $C, -, -, if(), sz())", 0, "", "", 0, 0},
      {"cl{\"D\"}(-, -, -, -, -, sz())", 0, "", "", 0, 0},
      {"pk{\"P\"}(-, -, -, -, $pkgList)", 1, "pkgList", "=item", kMin, kMax},
      {"pk{\"P\"}(-, -, -, -)", 1, "-", "=item", kMin, kMax},
      {"$int", 1, "-", "$int", kMin, kMax},
      {"$boolean", 1, "-", "$boolean", 0, 1},
      {"$C", 1, "Cmembers", "$C", kMin, kMax},
      {"$void", 0, "", "", 0, 0},
      {"$nullType", 0, "", "", 0, 0},
      {"ty{\"T\"}(-, sz{2}())", 0, "", "", 0, 0},
      {"pt($Ccl)", 1, "Cmembers", "=item", kMin, kMax},
      {"pt($int)", 1, "-", "=item", kMin, kMax},
      {"pt(ty{\"T\"}(-, sz{2}()))", 1, "-", "ty{\"T\"}(-, sz{2}())", kMin, kMax},
      {"pt(nl())", 0, "", "", 0, 0},
      {"rn(cn{0}(), cn{9}(), $byte)", 1, "-", "$byte", 0, 255},
      {"en($boolean, $true)", 1, "-", "$boolean", 0, 1},
      {"ch()", 1, "-", "=item", 0, 255},
      {"ar($R, $char, $charOpen)", 1, "-", "$charOpen", kMin, kMax},
      {"st()", 1, "-", "=item", kMin, kMax},
      {"no()", 1, "-", "=item", kMin, kMax},
      {"xf(-)", 0, "", "", 0, 0},
      {"-", 0, "", "", 0, 0}, {"cn{1}()", 0, "", "", 0, 0}, {"tk()", 0, "", "", 0, 0},
      {"vt()", 0, "", "", 0, 0}, {"nl()", 0, "", "", 0, 0}, {"sz()", 0, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Node* item = P(c.item);
    Node* scope = nullptr;
    Node* type = nullptr;
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(GetItsType(&scope, &type, &lo, &hi, item), c.result);
    // Failing cases check only the result, because the test expects nothing of the outputs then.
    if (c.result == 0) continue;
    EXPECT_EQ(scope, std::string(c.scope) == "-" ? nullptr : N(c.scope));
    const std::string expectedType = c.type;
    if (expectedType == "=item") {
      EXPECT_EQ(type, item);
    } else if (expectedType == "=xf") {
      // For a method, the type returned is the signature node itself, while the range comes from
      // its result type. For example, a $byte result gives 0..255.
      EXPECT_EQ(type, AsTree(item)->slot[2]);
    } else {
      EXPECT_EQ(testsupport::ShowTree(type, names_), c.type);
    }
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

// Only the built-in boolean counts as bool. A null environment together with a null type gives 0
// rather than a crash.
TEST_F(TypeQueries, IsBoolAndIsNumeric) {
  EXPECT_EQ(IsBool(env_, N("boolean")), 1);
  for (const char* t : {"$byte", "$char", "$int", "-"}) EXPECT_EQ(IsBool(env_, P(t)), 0) << t;
  EXPECT_EQ(IsBool(nullptr, nullptr), 0);

  int32_t kind = 7;
  // The built-in int is numeric with kind 1.
  EXPECT_EQ(IsNumeric(env_, N("int"), &kind), 1);
  EXPECT_EQ(kind, 1);
  kind = 7;
  for (const char* t : {"$byte", "$char", "$boolean", "-"}) {
    EXPECT_EQ(IsNumeric(env_, P(t), &kind), 0) << t;
  }
  // None of the rejected types touches kind, so it keeps the 7 set before the loop.
  EXPECT_EQ(kind, 7);
  // A type under key 6 is numeric of kind -1.
  Node* env = nullptr;
  // Binding byte under key 6 in an extended environment makes IsNumeric accept byte, with kind -1.
  ASSERT_EQ(into(6, env_, N("byte"), &env), 1);
  EXPECT_EQ(IsNumeric(env, N("byte"), &kind), 1);
  EXPECT_EQ(kind, -1);
}

// Every success writes the type's size. isPtr is 1 for String, open arrays, class types, nullType
// and any ty with a pt shape, and 0 for fixed arrays, scalars and class nodes. Non-type nodes fail
// and leave the sentinel 9 in both outputs.
TEST_F(TypeQueries, IsPointer) {
  struct Case {
    const char* t;
    int result;
    int32_t size, isPtr;
  };
  const Case cases[] = {
      {"$String", 1, 2, 1}, {"$charOpen", 1, 2, 1}, {"ar($R, $int, -)", 1, 2, 1},
      {"$C", 1, 2, 1}, {"$nullType", 1, 2, 1}, {"ty(-, -, pt($int))", 1, 2, 1},
      {"$int", 1, 2, 0}, {"$char", 1, 2, 0}, {"$boolean", 1, 2, 0}, {"$Object", 1, 2, 0},
      {"$handle", 1, 2, 0}, {"$byte", 1, 1, 0}, {"$int10", 1, 20, 0}, {"$byte1", 1, 1, 0},
      {"$device", 1, 8, 0}, {"$void", 1, 0, 0}, {"$ObjectClass", 1, 0, 0}, {"$Ccl", 1, 6, 0},
      {"pt($Ccl)", 0, 9, 9}, {"$true", 0, 9, 9}, {"$CHR", 0, 9, 9}, {"-", 0, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    int32_t size = 9, isPtr = 9;
    EXPECT_EQ(IsPointer(P(c.t), &size, &isPtr), c.result);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(isPtr, c.isPtr);
  }
}

// A success gives the class name, the size from the class node (6 for C, not the 2 of its type)
// and the ty node of the class; ObjectClass maps to Object with size 0. Failures leave the
// sentinel 9, and a bare cl node with empty sz succeeds with name 0 and a null class type.
TEST_F(TypeQueries, IsObject) {
  const int32_t cName = InternText("C", WordKind);
  struct Case {
    const char* t;
    int result;
    int32_t name, size;
    const char* classType;
  };
  const Case cases[] = {
      {"$C", 1, cName, 6, "$C"},
      {"pt($Ccl)", 1, cName, 6, "$C"},
      {"$Ccl", 1, cName, 6, "$C"},
      {"$ObjectClass", 1, InternText("Object", WordKind), 0, "$Object"},
      {"cl(-, -, -, -, -, sz())", 1, 0, 0, "-"},
      {"$Object", 0, 9, 9, "-"}, {"$device", 0, 9, 9, "-"}, {"$nullType", 0, 9, 9, "-"},
      {"pt($int)", 0, 9, 9, "-"}, {"$int10", 0, 9, 9, "-"}, {"$String", 0, 9, 9, "-"},
      {"$int", 0, 9, 9, "-"}, {"cl{\"C\"}(-, -, -)", 0, 9, 9, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    int32_t name = 9, size = 9;
    Node* classType = nullptr;
    EXPECT_EQ(IsObject(&name, &size, &classType, P(c.t)), c.result);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(size, c.size);
    // P("-") is null, so the "-" entries expect no class type.
    EXPECT_EQ(classType, P(c.classType));
  }
}

// Scalars are the small built-ins, $R, enumerations, ch() and ranges with constant bounds.
// Strings, classes, arrays, handles, void, a range with a dr() bound and an enumeration whose
// value is a df all count as non-scalar.
TEST_F(TypeQueries, IsScalar) {
  for (const char* t : {"$int", "$byte", "$char", "$boolean", "$R", "en($boolean, $true)", "ch()",
                        "rn(cn{0}(), cn{9}(), $int)", "ty(-, sz{2}(), rn(cn{0}(), cn{9}(), $int))"}) {
    EXPECT_EQ(IsScalar(P(t)), 1) << t;
  }
  for (const char* t : {"$String", "$void", "$nullType", "$Object", "$C", "$int10", "$handle",
                        "en($boolean, df(-, $boolean, tk()))", "rn(dr(), cn{1}(), $int)",
                        "ty{\"T\"}(-, sz{2}())", "-"}) {
    EXPECT_EQ(IsScalar(P(t)), 0) << t;
  }
}

TEST_F(TypeQueries, TraceLines) {
  int32_t size = 0;
  Node* t = N("byte");
  // Traced at level 1 records each query's entry (+), exit (-) and nesting (|). It shows that
  // IsPointer on null calls ArrayBounds first, then TypeSize, before failing.
  const std::string trace = Traced(1, [&] {
    TypeSize(&size, t);
    // With a null type the call fails before writing, so passing size as both outputs is harmless
    // here.
    IsPointer(nullptr, &size, &size);
  });
  EXPECT_EQ(trace,
            "+TypeSize <ty {1}<..> <..> <..>>%<int 108 'byte'>\n"
            "|-TypeSize 1 true\n"
            "+IsPointer <>\n"
            "+ArrayBounds <>\n"
            "|-ArrayBounds  ---- false\n"
            "||+TypeSize <>\n"
            "||-TypeSize  ---- false\n"
            "-IsPointer  ---- false\n");
}

}  // namespace
