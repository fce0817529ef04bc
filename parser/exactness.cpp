// The facts that decide what an expression's range may decide (see exactness.h).
#include "parser/exactness.h"

#include <unordered_map>

#include "parser/trees.h"

namespace {

// Operator nodes built by the expression rules, with their facts. Nodes live until the
// process ends, so a node's entry never goes stale.
std::unordered_map<const Node*, uint32_t>& NotedFacts() {
  static std::unordered_map<const Node*, uint32_t> facts;
  return facts;
}

// The functors of operator nodes: their facts are those noted when they were built.
bool IsOperator(Node* t) {
  using expr::Fn;
  static constexpr int32_t operators[] = {
      Fn("or"), Fn("an"), Fn("xo"), Fn("sh"), Fn("ad"), Fn("su"), Fn("mp"), Fn("dv"), Fn("md"),
      Fn("ng"), Fn("nt"), Fn("eq"), Fn("ne"), Fn("ls"), Fn("gr"), Fn("ge"), Fn("le"), Fn("mt"),
  };
  for (int32_t f : operators) {
    if (expr::Is(t, f)) return true;
  }
  return false;
}

uint32_t ConstantFacts(int32_t v) { return FactConstant | (Within16(v, v) ? FactExact : 0u); }

}  // namespace

uint32_t FactsOf(Node* tree) {
  if (tree == nullptr) return 0;
  auto& noted = NotedFacts();
  const auto found = noted.find(tree);
  if (found != noted.end()) return found->second;
  if (expr::Is(tree, expr::Fn("cn"))) return ConstantFacts(expr::Val(tree));
  Node* value = expr::At(tree, 3);
  if (expr::Is(tree, expr::Fn("df")) && expr::Is(value, expr::Fn("cn"))) {
    return ConstantFacts(expr::Val(value));
  }
  return IsOperator(tree) ? 0u : FactExact;
}

void NoteFacts(Node* node, uint32_t facts) {
  if (node != nullptr) NotedFacts()[node] = facts;
}

uint32_t OperatorFacts(uint32_t a, uint32_t b, int32_t lo, int32_t hi) {
  const uint32_t both = a & b;
  return (both & FactConstant) | ((both & FactExact) != 0 && Within16(lo, hi) ? FactExact : 0u);
}
