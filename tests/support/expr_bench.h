// A bench for the parser rules: one scratch compile per case, with the built-in environment,
// the compiler's fixed keys and a scope of declarations bound on top, a one-line source, and
// the rule run on it. The result shows the tree in the tree notation (tree_notation.h), with
// the built-in and declared names as $name, the type, the range, and the message that ended
// the compile, if any.
//
//   testsupport::ExprBench bench;
//   auto r = bench.Expr("x + 1");
//   EXPECT_EQ(r.tree, "ad{$int}(dr($x_at),cn{1}())");
//   EXPECT_EQ(r.type, "$int");
//   EXPECT_EQ(bench.Expr("x / 0").message, "Divide by zero");
//   bench.Import("Dangerous").Expr("&x");                  // imports for all later cases
//   bench.Run("x = 1;", [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
//     int32_t end = 0;
//     return Statment(nullptr, s.env, 1, nullptr, nullptr, &out.node, &end);
//   });                                                    // any rule; out.node is shown
//
// The standard scope (level 1 over the built-in list; frame places of{offset}(-), named
// x_at for x, and so on):
//   int x, y, n;  byte b;  char c;  boolean p, q;  String s;
//   int[10] a;  int[256] big;  byte[10] ba;  int[] oa;  char[] oc;
//   class C { int f; C next; int[3] g; }  C o;  (types $C, $int_3; class $C_class; fields $C_f...)
//   final int K = 7;  final String S = "abc";
//   int f0();  int f1(int v);  void v0();  void v1(int v);  void fa(int[] p);  C fc();
//   String fs();  boolean fb();  char fch();  void f3(int i, int j, int k);  void fo(C p);
//   after Import("Semaphores"): Semaphore sem;  after Import("Files"): FileId fid (types
//   $Semaphore, $FileId).
// Array types are named $int_10, $int_256, $byte_10, $int_open, $char_open; the fixed
// keys are bound as the start rule binds them (-1 owner, -2 no(), -4 the location counter
// from 6, -5 the procedure counter, -6 the literal pool root). Declare() adds more per bench.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tree_notation.h"

struct Node;

namespace testsupport {

// The scope of a bench run: the symbol list and the names for the tree notation.
class BenchScope {
 public:
  Node* env = nullptr;
  TreeNames names;

  // A named node ("int", "x", "x_at", "C", ...).
  Node* Named(const std::string& name) const { return names.at(name); }
  // The tree notation with the scope's names.
  std::string Show(Node* t) const { return ShowTree(t, names); }

  // Types, registered under `name`.
  Node* FixedArray(const std::string& name, Node* element, int32_t count);
  Node* OpenArray(const std::string& name, Node* element);
  // A class: its reference type (the class node named name_class), then its fields in
  // order, at offsets from 0 (each field vr named Class_field).
  Node* ClassType(const std::string& name);
  void Fields(Node* classType, const std::vector<std::pair<std::string, Node*>>& fields);

  // Declarations bound in env: a frame variable at the offset that the location counter
  // (key -4) gives and moves past it (its place named name_at), a named constant, a string
  // constant (its pool entry named name_entry), a method (its name and procedure-number
  // leaves named name_name and name_proc).
  Node* Variable(const std::string& name, Node* type);
  Node* Constant(const std::string& name, Node* type, int32_t value);
  Node* StringConstant(const std::string& name, const std::string& text);
  Node* Method(const std::string& name, Node* result,
               const std::vector<std::pair<std::string, Node*>>& params);
  // Binds a type under a name, as a type alias does (class Row = int[3]).
  void Alias(const std::string& name, Node* type) { Bind(name, type); }
  // Binds every member of a built-in package, as an import does.
  void Import(const std::string& package);

 private:
  void Bind(const std::string& name, Node* value);
  int32_t nextProcedure_ = 2;
};

struct BenchResult {
  bool ended = false;    // the compile ended inside the rule
  int result = 0;        // the rule's result (when it did not end)
  Node* node = nullptr;  // the tree the rule gave
  Node* typeNode = nullptr;
  Node* second = nullptr;  // a second tree the rule gives (a place, a code chain), if any
  std::string tree;        // the tree, the type and the second tree in the tree notation
  std::string type;
  std::string secondTree;
  int32_t lo = 0;
  int32_t hi = 0;
  uint32_t facts = 0;   // FactsOf(tree) (parser/exactness.h)
  bool decides = false;  // RangeDecides(tree): the range may decide a fold or a refusal
  std::string message;  // the message that ended the compile (without "Nested error")
  int32_t next = 0;     // the current token after the rule
  std::string trace;    // the trace text of the rule call (CR LF as "\n")
};

class ExprBench {
 public:
  using Rule = std::function<int(BenchScope&, BenchResult&)>;

  ExprBench& Import(const std::string& package);
  ExprBench& Declare(std::function<void(BenchScope&)> declare);
  ExprBench& Trace(int32_t level);

  // Expression on the source; node, typeNode, lo and hi are its outputs.
  BenchResult Expr(const std::string& source);
  // Any rule on the source; it writes its outputs into the result (node, typeNode, second,
  // lo, hi).
  BenchResult Run(const std::string& source, const Rule& rule);

 private:
  std::vector<std::string> imports_;
  std::vector<std::function<void(BenchScope&)>> declares_;
  int32_t traceLevel_ = 0;
};

}  // namespace testsupport
