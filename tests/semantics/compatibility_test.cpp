// Assignability, common types and conversion nodes, with the open-array rule as mended: a
// scalar or a class reference goes into a String or T[] only where Dangerous is imported, and
// so does an array whose element type differs from the target's where either holds references
// or handles (Semaphore, FileId).
#include <gtest/gtest.h>

#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/builtin_run.h"

namespace {

class Compatibility : public testsupport::BuiltinRun {
 protected:
  void SetUp() override {
    BuiltinRun::SetUp();
    names_["C"] = P("#1=ty{\"C\"}(-, sz{2}(), pt(cl{\"C\"}(-, #1, -, -, -, sz{6}())))");
    names_["Ccl"] = AsTree(AsTree(N("C"))->slot[3])->slot[1];
    names_["C2"] = P("ty{\"C2\"}(-, sz{2}(), pt($Ccl))");  // another tree, same target
    names_["D"] = P("#1=ty{\"D\"}(-, sz{2}(), pt(cl{\"D\"}(-, #1, -, -, -, sz{2}())))");
    names_["int5"] = Fixed("int", 5);
    names_["int6"] = Fixed("int", 6);
    names_["char5"] = Fixed("char", 5);
    names_["char3"] = Fixed("char", 3);
    names_["byte3"] = Fixed("byte", 3);
    names_["intOpen"] = Open("int");
    names_["COpen"] = Open("C");
    names_["C2Open"] = Open("C2");
    names_["DOpen"] = Open("D");
    names_["C5"] = Fixed("C", 5);
    // The two handle types as the packages make them.
    names_["Semaphore"] = P("ty{\"Semaphore\"}(-, sz{2}(), no())");
    names_["FileId"] = P("ty{\"FileId\"}(-, sz{2}(), no())");
    names_["SemaphoreOpen"] = Open("Semaphore");
    names_["FileIdOpen"] = Open("FileId");
    names_["Semaphore5"] = Fixed("Semaphore", 5);
    names_["int5Open"] = Open("int5");
    names_["C5Open"] = Open("C5");
    names_["intOpenOpen"] = Open("intOpen");
    Node* marker = P("no()");
    ASSERT_EQ(into(KeyDangerous, env_, marker, &dangerous_), 1);
  }

  // The type T[n] as the type rules make it.
  Node* Fixed(const std::string& element, int n) {
    return P("#1=ty{\"" + element + "[" + std::to_string(n) + "]\"}(-, sz{" + std::to_string(2 * n) +
             "}(), ar(ty(-, sz{2}(), rn(cn{0}(), cn{" + std::to_string(n - 1) + "}(), $int)), $" +
             element + ", #1))");
  }

  // The type T[] as the type rules make it.
  Node* Open(const std::string& element) {
    return P("#1=ty{\"" + element + "[]\"}(-, sz{2}(), ar($R, $" + element + ", #1))");
  }

  Node* dangerous_ = nullptr;
};

TEST_F(Compatibility, Assignable) {
  struct Case {
    const char* to;
    const char* from;
    int plain;      // in the built-in environment
    int dangerous;  // where Dangerous is imported
  };
  const Case cases[] = {
      {"$int", "$int", 1, 1},
      {"$int", "$String", 0, 0},
      {"$int", "$byte", 0, 0},
      {"$int5", "$char5", 1, 1},       // same length, element types not compared
      {"$int5", "$int6", 0, 0},
      {"$int5", "$intOpen", 0, 0},     // upper bounds 4 and -1
      {"$intOpen", "$int5", 1, 1},
      {"$String", "$char5", 1, 1},
      {"$String", "$intOpen", 1, 1},
      {"$String", "$nullType", 1, 1},
      {"$String", "-", 1, 1},
      {"$String", "$int", 0, 1},       // the mended rule: no int stored as a reference
      {"$String", "$C", 0, 1},
      {"$intOpen", "$char", 0, 1},
      // Elements that hold references: the same element type, or Dangerous.
      {"$COpen", "$intOpen", 0, 1},
      {"$intOpen", "$COpen", 0, 1},
      {"$COpen", "$DOpen", 0, 1},
      {"$C5", "$int5", 0, 1},
      {"$COpen", "$C5", 1, 1},
      {"$COpen", "$C2Open", 1, 1},     // references to one class
      // Elements that are handles: the same handle type, or Dangerous.
      {"$SemaphoreOpen", "$intOpen", 0, 1},
      {"$intOpen", "$SemaphoreOpen", 0, 1},
      {"$FileIdOpen", "$char5", 0, 1},
      {"$SemaphoreOpen", "$FileIdOpen", 0, 1},
      {"$Semaphore5", "$int5", 0, 1},
      {"$SemaphoreOpen", "$Semaphore5", 1, 1},
      {"$Semaphore", "$int", 0, 0},
      {"$FileId", "$Semaphore", 0, 0},
      {"$C", "$nullType", 1, 1},
      {"$nullType", "$C", 0, 0},
      {"$C", "$D", 0, 0},
      {"$C", "$C2", 1, 1},
      {"-", "-", 1, 1},
      {"$int", "-", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to) + " <- " + c.from);
    EXPECT_EQ(Assignable(env_, P(c.to), P(c.from)), c.plain);
    EXPECT_EQ(Assignable(dangerous_, P(c.to), P(c.from)), c.dangerous);
  }
}

// Whether file bytes may fill an array: its elements hold no reference and no handle, at
// any depth of fixed arrays, unless Dangerous is imported.
TEST_F(Compatibility, TakesRawBytes) {
  struct Case {
    const char* type;
    bool plain;
    bool dangerous;
  };
  const Case cases[] = {
      {"$intOpen", true, true},
      {"$String", true, true},
      {"$byte3", true, true},
      {"$int5Open", true, true},       // rows of ints
      {"$COpen", false, true},
      {"$C5", false, true},
      {"$C5Open", false, true},        // rows of references
      {"$intOpenOpen", false, true},   // rows held by reference
      {"$SemaphoreOpen", false, true},
      {"$FileIdOpen", false, true},
      {"$Semaphore5", false, true},
      {"$int", false, false},          // no array
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(TakesRawBytes(env_, P(c.type)), c.plain);
    EXPECT_EQ(TakesRawBytes(dangerous_, P(c.type)), c.dangerous);
  }
}

TEST_F(Compatibility, Comparable) {
  struct Case {
    const char* t1;
    const char* t2;
    int result;
    const char* common;
  };
  const Case cases[] = {
      {"$int", "$int", 1, "$int"},
      {"$nullType", "$C", 1, "$C"},
      {"$C", "$nullType", 1, "$C"},
      {"$nullType", "$String", 1, "$String"},
      {"$intOpen", "$nullType", 1, "$intOpen"},
      {"$nullType", "$int5", 0, ""},
      {"$int", "$String", 0, ""},
      {"$C", "$D", 0, ""},
      {"$C", "$C2", 1, "$C"},
      {"$C2", "$C", 1, "$C2"},
      {"-", "-", 1, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.t1) + " ~ " + c.t2);
    Node* common = P("ad()");
    EXPECT_EQ(Comparable(env_, P(c.t1), P(c.t2), &common), c.result);
    if (c.result == 1) {
      EXPECT_EQ(S(common), c.common);
    }
  }
}

TEST_F(Compatibility, Coerce) {
  struct Case {
    const char* to;
    const char* from;
    const char* result;  // "=" for the expression itself
  };
  const Case cases[] = {
      {"$int", "$int", "="},
      {"$char3", "$byte3", "="},
      {"$String", "$intOpen", "="},
      {"-", "-", "="},
      {"$String", "$int", "mt{$String}(dr(of{6}(-)), ty{$int}())"},
      {"$int", "$char", "mt{$int}(dr(of{6}(-)), ty{$char}())"},
      {"$int", "-", "mt{$int}(dr(of{6}(-)), ty())"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to) + " <- " + c.from);
    Node* expr = P("dr(of{6}(-))");
    Node* result = nullptr;
    ASSERT_EQ(Coerce(P(c.to), P(c.from), expr, &result), 1);
    if (std::string(c.result) == "=") {
      EXPECT_EQ(result, expr);
    } else {
      EXPECT_EQ(S(result), c.result);
      EXPECT_EQ(AsTree(result)->slot[1], expr);
    }
  }
}

TEST_F(Compatibility, CoerceOfArraysOfOtherLengthsEndsTheCompile) {
  Node* result = nullptr;
  EXPECT_FALSE(Runs([&] { Coerce(N("String"), N("char5"), P("dr(of{6}(-))"), &result); }));
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Output(), "\r\nHuh (Coerce)?\r\nNested error");
}

TEST_F(Compatibility, TraceLines) {
  Node* t = P("ty(-, sz{2}())");
  Node* expr = P("cn{65}()");
  Node* result = nullptr;
  EXPECT_EQ(Traced(1, [&] { Coerce(t, t, expr, &result); }),
            "+Coerce <ty <> <..>> <ty <> <..>> <cn >%<int 65>\n"
            "-Coerce <cn >%<int 65> true\n");
}

}  // namespace
