// The facts that decide what an expression's range may decide (see exactness.h).
#include "parser/exactness.h"

#include <unordered_map>

#include "parser/nodes.h"

namespace {

// Operator nodes built by the expression rules, with their facts. Within a run nodes are never
// freed, so an entry never goes stale; ForgetNotedFacts empties the table between runs.
std::unordered_map<const Node*, uint32_t>& NotedFacts() {
  static std::unordered_map<const Node*, uint32_t> facts;
  return facts;
}

// The functors of operator nodes: their facts are those noted when they were built.
bool IsOperator(Node* t) {
  static constexpr int32_t operators[] = {
      kOr, kAn, kXo, kSh, kAd, kSu, kMp, kDv, kMd, kNg, kNt, kEq, kNe, kLs, kGr, kGe, kLe, kMt,
  };
  for (int32_t f : operators) {
    if (IsNode(t, f)) return true;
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
  if (IsNode(tree, kCn)) return ConstantFacts(LeftmostValue(tree));
  Node* value = Slot(tree, 3);
  if (IsNode(tree, kDf) && IsNode(value, kCn)) {
    return ConstantFacts(LeftmostValue(value));
  }
  return IsOperator(tree) ? 0u : FactExact;
}

void ForgetNotedFacts() { std::unordered_map<const Node*, uint32_t>().swap(NotedFacts()); }

void NoteFacts(Node* node, uint32_t facts) {
  if (node != nullptr) NotedFacts()[node] = facts;
}

void NoteFolded(Node* folded, Node* from) {
  NoteFacts(folded, (FactsOf(from) & FactConstant) != 0 ? FactsOf(folded) : FactExact);
}

void NoteBuilt(Node* constant) { NoteFacts(constant, FactsOf(constant)); }

Node* KeepOperand(Node* kept, uint32_t dropped) {
  auto& noted = NotedFacts();
  const auto found = noted.find(kept);
  if (found != noted.end()) {
    found->second = KeptFacts(found->second, dropped);
    return kept;
  }
  if ((dropped & FactConstant) != 0 || !IsNode(kept, kCn)) return kept;
  Node* own = MakeNode(kCn, MakeIntLeaf(LeftmostValue(kept)));
  NoteFacts(own, KeptFacts(FactsOf(kept), dropped));
  return own;
}

Node* KeepOneValue(Node* kept, int32_t value, uint32_t dropped) {
  const uint32_t facts = FactsOf(kept);
  if ((facts & FactConstant) == 0 || (facts & FactExact) != 0) return KeepOperand(kept, dropped);
  Node* folded = MakeNode(kCn, MakeIntLeaf(value));
  NoteFacts(folded, KeptFacts(ConstantFacts(value), dropped));
  return folded;
}

uint32_t OperatorFacts(uint32_t a, uint32_t b, int32_t lo, int32_t hi) {
  const uint32_t both = a & b;
  return (both & FactConstant) | ((both & FactExact) != 0 && Within16(lo, hi) ? FactExact : 0u) |
         ((a | b) & FactTyped);
}

uint32_t TruthFacts(uint32_t facts, int32_t lo, int32_t hi) {
  return lo == 0 && hi == 1 ? facts & ~uint32_t{FactTyped} : facts;
}

uint32_t AndFacts(uint32_t x, int32_t xlo, int32_t xhi, uint32_t y, int32_t ylo, int32_t yhi,
                  int32_t lo, int32_t hi) {
  const uint32_t facts = OperatorFacts(x, y, lo, hi);
  // The mask m bounds the result to 0..m on the machine; the range must hold all of it.
  const auto bounds = [&](uint32_t mask, int32_t mlo, int32_t mhi) {
    return FactsKeepRange(mask) && mlo >= 0 && mlo <= mhi && lo <= 0 && hi >= mhi;
  };
  return bounds(y, ylo, yhi) || bounds(x, xlo, xhi) ? facts & ~uint32_t{FactTyped} : facts;
}

bool RestsOnItsType(Node* type) {
  Node* shape = Slot(type, 3);
  return IsNode(type, kTy) && (IsNode(shape, kCh) || IsNode(shape, kEn));
}
