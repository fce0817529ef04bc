// The symbol listing: the "! " block of one scope in the output file, byte for byte, and the
// 0xA5 summaries in the trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ParseTree;

int32_t Word(const char* text) { return InternText(text, WordKind); }

class SymbolListing : public testsupport::FreshRun {
 protected:
  Node* env_ = nullptr;
  testsupport::TreeNames types_;

  // The built-in types at level 0, the global level 1 and a method's level 2.
  void SetUp() override {
    FreshRun::SetUp();
    Node* builtins = nullptr;
    ASSERT_EQ(BuiltinTypes(nullptr, &builtins), 1);
    for (auto [name, key] : {std::pair{"int", KeyInt}, {"boolean", KeyBoolean}, {"char", KeyChar},
                             {"String", KeyString}, {"byte", KeyByte}, {"void", KeyVoid}}) {
      Node* t = nullptr;
      int32_t level = 0;
      ASSERT_EQ(From(key, builtins, &t, &level), 1) << name;
      types_[name] = t;
    }
    ASSERT_EQ(open(builtins, &env_), 1);
  }

  void Open() { ASSERT_EQ(open(env_, &env_), 1); }
  void Bind(int32_t key, const std::string& value) {
    ASSERT_EQ(into(key, env_, ParseTree(value, types_), &env_), 1) << value;
  }
  // A variable vr{name}(-, type, up(), place).
  void Var(const char* name, const std::string& type, const std::string& place) {
    Bind(Word(name), "vr{\"" + std::string(name) + "\"}(-, " + type + ", up(), " + place + ")");
  }
};

TEST_F(SymbolListing, OneLocal) {
  Open();
  Bind(KeyOwner, "fn{\"main\"}()");
  Var("x", "$int", "of{6}(-)");
  ASSERT_EQ(ShoSyms(env_, Word("main"), 2), 1);
  EXPECT_EQ(Output(), "\r\n! main\r\n!  6 I x\r\n");
}

// The title of the global block is "@"; an empty scope lists the title only.
TEST_F(SymbolListing, TitleOnly) {
  ASSERT_EQ(ShoSyms(env_, 0, 1), 1);
  ASSERT_EQ(ShoSyms(env_, Word("f"), 1), 1);
  ASSERT_EQ(ShoSyms(env_, 31, 1), 1);  // not a string number
  EXPECT_EQ(Output(), "\r\n! @\r\n\r\n! f\r\n\r\n! @\r\n");
}

TEST_F(SymbolListing, LettersByType) {
  Open();
  Var("i", "$int", "of{6}(-)");
  Var("b", "$boolean", "of{8}(-)");
  Var("c", "$char", "of{10}(-)");
  Var("y", "$byte", "of{12}(-)");
  Var("s", "$String", "of{14}(-)");
  Var("a", "ty{\"int[3]\"}(-, sz{6}(), ar(ty(-, sz{2}()), $int, -))", "of{16}(-)");
  Var("p", "ty{\"Node\"}(-, sz{2}(), pt(cl{\"Node\"}()))", "of{22}(-)");
  Var("v", "$void", "of{24}(-)");
  Var("h", "ty{\"FileId\"}(-, sz{2}(), no())", "of{26}(-)");
  ASSERT_EQ(ShoSyms(env_, Word("f"), 2), 1);
  EXPECT_EQ(Output(),
            "\r\n! f"
            "\r\n!  26 ? h"
            "\r\n!  24 ? v"
            "\r\n!  22 P p"
            "\r\n!  16 A a"
            "\r\n!  14 A s"
            "\r\n!  12 ? y"
            "\r\n!  10 C c"
            "\r\n!  8 B b"
            "\r\n!  6 I i"
            "\r\n");
}

// Marks by the base of the place; a place that no mark fits leaves a line end only; other
// items are not listed.
TEST_F(SymbolListing, MarksAndUnlistedItems) {
  Open();
  Var("p", "$int", "of{-4}(-)");
  Var("g", "$boolean", "of{8}(gl())");
  Var("n", "$int", "of{2}(in())");
  Var("m", "$int", "of{4}(bg{3}())");
  Var("k", "$int", "of{0}(cn{100}())");
  Var("d", "$int", "of{2}(dr(-))");
  Var("q", "$int", "of{2}(in{1}())");  // not equal to in()
  Var("dev", "$int", "cn{-10}()");      // a device variable
  Bind(Word("K"), "df{\"K\"}(-, $int, cn{5}())");
  Bind(Word("f"), "fn{\"f\"}(-, fn{3}())");
  Bind(Word("T"), "ty{\"T\"}(-, sz{2}())");
  Bind(KeyOwner, "fn{\"f\"}()");
  ASSERT_EQ(ShoSyms(env_, 0, 2), 1);
  EXPECT_EQ(Output(),
            "\r\n! @"
            "\r\n"      // q
            "\r\n"      // d
            "\r\n! *0 I k"
            "\r\n! +4 I m"
            "\r\n!  2 I n"
            "\r\n! +8 B g"
            "\r\n!  -4 I p"
            "\r\n");
}

// The walk ends at the first cell of another level.
TEST_F(SymbolListing, OnlyTheNewestCellsOfTheLevel) {
  Var("g", "$int", "of{6}(gl())");
  Open();
  Var("x", "$int", "of{6}(-)");
  ASSERT_EQ(ShoSyms(env_, 0, 1), 1);
  EXPECT_EQ(Output(), "\r\n! @\r\n");
}

TEST_F(SymbolListing, MissingBasicTypes) {
  Node* env = nullptr;
  ASSERT_EQ(into(KeyInt, nullptr, types_["int"], &env), 1);
  ASSERT_EQ(into(KeyBoolean, env, types_["boolean"], &env), 1);
  ASSERT_EQ(into(KeyChar, env, types_["char"], &env), 1);
  EXPECT_EQ(ShoSyms(env, 0, 0), 0);  // no String
  EXPECT_EQ(Output(), "");
}

// At trace level 0 each variable leaves a line end and two 0xA5 bytes in the trace, each
// named constant and function a line end and one.
TEST_F(SymbolListing, TraceSummaries) {
  Open();
  Var("x", "$int", "of{6}(-)");
  Bind(Word("K"), "df{\"K\"}(-, $int, cn{5}())");
  Var("y", "$int", "of{8}(-)");
  Bind(Word("f"), "fn{\"f\"}(-, fn{3}())");
  Var("dev", "$int", "cn{-10}()");
  EXPECT_EQ(Traced(0, [&] { ShoSyms(env_, 0, 2); }), "\n\xA5\n\xA5\xA5\n\xA5\n\xA5\xA5");
}

// At trace level 1 the copy of each item is traced between its 0xA5 bytes, and the
// characters of the block are echoed.
TEST_F(SymbolListing, TraceAtLevelOne) {
  Open();
  Var("x", "$int", "of{6}(-)");
  const std::string trace = Traced(1, [&] { ShoSyms(env_, Word("main"), 2); });
  const size_t first = trace.find('\xA5');
  const size_t copy = trace.find("*Build:", first);
  const size_t second = trace.find('\xA5', first + 1);
  ASSERT_NE(first, std::string::npos) << trace;
  ASSERT_NE(copy, std::string::npos) << trace;
  ASSERT_NE(second, std::string::npos) << trace;
  EXPECT_LT(copy, second) << trace;
  EXPECT_NE(trace.find("+ShoSyms"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-ShoSyms true"), std::string::npos) << trace;
}

}  // namespace
