// A test with fresh global tables and the built-in environment made by BuiltinTypes, its
// trees at hand by name for the tree notation:
//
//   class MyTest : public testsupport::BuiltinRun {};
//   TEST_F(MyTest, ...) {
//     Node* v = P("vr{\"x\"}(-, $int, -, of{6}(-))");   // $int is the built-in int type
//     EXPECT_EQ(S(v), "vr{\"x\"}(-, $int, -, of{6}(-))");
//     ... env_ is the built-in list (level 0) ...
//   }
//
// Names: $R (the root range type 0..-1), $int, $byte, $boolean, $char, $String, $void,
// $false, $true, $null (the constant), $nullType, $Object, $ObjectClass, $CHR, $ORD,
// $LENGTH, $packages (the package root).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/tree_notation.h"

namespace testsupport {

class BuiltinRun : public FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    ASSERT_TRUE(run_.Run([&] { ASSERT_EQ(BuiltinTypes(nullptr, &env_), 1); }));
    auto key = [&](int32_t k) {
      Node* value = nullptr;
      int32_t level = 0;
      From(k, env_, &value, &level);
      return value;
    };
    auto word = [&](const char* w) { return key(InternText(w, WordKind)); };
    auto child = [](Node* t, int i) { return AsTree(t) != nullptr ? AsTree(t)->slot[i] : nullptr; };
    names_["int"] = key(KeyInt);
    names_["R"] = child(names_["int"], 1);
    names_["byte"] = key(KeyByte);
    names_["boolean"] = key(KeyBoolean);
    names_["char"] = key(KeyChar);
    names_["String"] = key(KeyString);
    names_["void"] = key(KeyVoid);
    names_["false"] = key(KeyFalse);
    names_["true"] = key(KeyTrue);
    names_["null"] = key(KeyNull);
    names_["nullType"] = child(names_["null"], 2);
    names_["Object"] = key(KeyObject);
    names_["ObjectClass"] = child(names_["Object"], 3);
    names_["CHR"] = word("CHR");
    names_["ORD"] = word("ORD");
    names_["LENGTH"] = word("LENGTH");
    names_["packages"] = key(KeyPackageRoot);
  }

  // Reads and shows trees with the built-in names.
  Node* P(std::string_view text) { return ParseTree(text, names_); }
  std::string S(Node* t) { return ShowTree(t, names_); }
  Node* N(const char* name) { return names_.at(name); }

  Node* env_ = nullptr;
  TreeNames names_;
};

}  // namespace testsupport
