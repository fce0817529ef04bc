// A test of the declaration rules on a source of its own: the run starts as a compile
// does (the built-in environment, the global scope with its fixed keys, the source read
// again from line 1), then the test calls the declaration rules itself and looks at the
// trees and bindings they made, in the tree notation.
//
//   class MethodTest : public DeclarationRun {};
//   TEST_F(MethodTest, ...) {
//     ASSERT_TRUE(Start("//\nint f(int a) { return a; }\nvoid main() {}\n"));
//     EXPECT_EQ(Declare(), 1);
//     EXPECT_EQ(S(Slot(Bound("f"), 2)), "xf{2}($int, vr{\"a\"}(...), ...)");
//   }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"
#include "tests/support/scratch_run.h"
#include "tests/support/tree_notation.h"

class DeclarationRun : public ::testing::Test {
 protected:
  // Writes the source (LF line ends become CR LF) and starts the compile up to its first
  // declaration, in a fresh scratch run (an earlier run of the test is finished first).
  // False when the start ended the compile.
  bool Start(const std::string& text) {
    std::string source;
    for (char c : text) {
      if (c == '\n') source += '\r';
      source += c;
    }
    if (run_ != nullptr) Output();
    run_.reset();
    run_ = std::make_unique<testsupport::ScratchRun>();
    env_ = nullptr;
    code_ = nullptr;
    names_.clear();
    if (!run_->Start("t.yrn", source)) return false;
    TraceLevel = 0;
    return Runs([&] {
      InitScanner();
      Node* types = nullptr;
      ASSERT_EQ(BuiltinTypes(nullptr, &types), 1);
      ASSERT_EQ(BasicInOutSyms(types, &env_, &mainName_), 1);
      auto key = [&](int32_t k) {
        Node* value = nullptr;
        int32_t level = 0;
        From(k, env_, &value, &level);
        return value;
      };
      names_["int"] = key(KeyInt);
      names_["byte"] = key(KeyByte);
      names_["boolean"] = key(KeyBoolean);
      names_["char"] = key(KeyChar);
      names_["String"] = key(KeyString);
      names_["void"] = key(KeyVoid);
      pool_ = MakeNode(FunctorCode("tk"), nullptr, nullptr, nullptr);
      counter_ = MakeNode(FunctorCode("lc"), MakeIntLeaf(6), MakeNode(FunctorCode("dl"), MakeIntLeaf(1)),
                          nullptr);
      into(KeyProcCounter, env_, MakeNode(FunctorCode("fn"), MakeIntLeaf(1)), &env_);
      open(env_, &env_);
      into(KeyOwner, env_, nullptr, &env_);
      into(KeyBreakContext, env_, MakeNode(FunctorCode("no"), nullptr), &env_);
      into(KeyLiteralPool, env_, pool_, &env_);
      into(KeyLocationCounter, env_, counter_, &env_);
      RestartScanner();
    });
  }

  // Runs f; false when it ended the compile. The console is captured.
  template <class F>
  bool Runs(F&& f) {
    testsupport::ConsoleCapture console;
    return run_->Run(f);
  }

  // One top-level declaration, as the start rule reads it; -1 when it ended the compile.
  int Declare() {
    int result = -1;
    if (!Runs([&] { result = TypeDeclaration(nullptr, env_, code_, &code_, &env_); })) return -1;
    return result;
  }

  // One import, as the start rule reads it; -1 when it ended the compile.
  int Import() {
    int result = -1;
    if (!Runs([&] { result = ImportDeclaration(env_, code_, &code_, &env_); })) return -1;
    return result;
  }

  // The newest binding of a name in the environment, or null.
  Node* Bound(const char* name) {
    Node* value = nullptr;
    int32_t level = 0;
    From(InternText(name, WordKind), env_, &value, &level);
    return value;
  }
  // The level of that binding (0 when none).
  int32_t LevelOf(const char* name) {
    Node* value = nullptr;
    int32_t level = 0;
    From(InternText(name, WordKind), env_, &value, &level);
    return level;
  }

  // The trace file; finishing the run closes it.
  std::string Trace() {
    Output();
    return run_->Read("KIVdbg.txt");
  }

  // The output file; finishing the run closes it.
  std::string Output() {
    testsupport::ConsoleCapture console;
    run_->Finish();
    return run_->Read("t.ftx");
  }

  // Shows a tree with the built-in types by name ($int, $char, ...).
  std::string S(Node* t) { return testsupport::ShowTree(t, names_); }
  static Node* At(Node* t, int i) { return Slot(t, i); }
  static int32_t Value(Node* t) {
    int32_t v = 0;
    LeafVal(t, &v);
    return v;
  }
  static int32_t Word(const char* text) { return InternText(text, WordKind); }

  std::unique_ptr<testsupport::ScratchRun> run_;
  testsupport::TreeNames names_;
  Node* env_ = nullptr;
  Node* code_ = nullptr;
  Node* pool_ = nullptr;
  Node* counter_ = nullptr;
  int32_t mainName_ = 0;
};
