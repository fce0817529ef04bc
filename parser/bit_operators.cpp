// The "|", "^" and "&" levels: int operands, one node per operator, ranges from bit blocks.
#include <climits>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/operator_ranges.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "semantics/semantics.h"

namespace {

// A range of values that share their high bits: b has every free low bit cleared, B has
// them set (RangeBits of a range whose bounds have one sign).
struct Block {
  int32_t b;
  int32_t B;
};

// The parts of lo..hi that have one sign each; a range with lo above hi stands for every
// value.
int SplitAtZero(int32_t lo, int32_t hi, Block parts[2]) {
  if (lo > hi) {
    parts[0] = {INT32_MIN, -1};
    parts[1] = {0, INT32_MAX};
    return 2;
  }
  if (lo < 0 && hi >= 0) {
    parts[0] = {lo, -1};
    parts[1] = {0, hi};
    return 2;
  }
  parts[0] = {lo, hi};
  return 1;
}

// x op y for every x in block a and y in block b. Each bound is a bit subset or superset of
// every value of its block, and all results share the sign bit, so the bounds are the
// operation on the bounds; for "^" the free bits of either block are free in the result.
Block Combine(BitOp op, Block a, Block b) {
  switch (op) {
    case BitOp::Or:
      return {a.b | b.b, a.B | b.B};
    case BitOp::And:
      return {a.b & b.b, a.B & b.B};
    case BitOp::Xor:
      break;
  }
  const int32_t free = (a.B ^ a.b) | (b.B ^ b.b);
  const int32_t fixed = a.b ^ b.b;
  return {fixed & ~free, fixed | free};
}

constexpr Message kBitMessages[] = {
    {1, "Bit operator requires int operands"},
    {2, "Integer expression expected after bit operator"},
};
// The reporter of the three levels (BitExpnErr, BitTermErr, BitFactErr: one table).
int BitLevelErr(int32_t err) { return ReportMessage(kBitMessages, err); }

using OperandRule = int (*)(Node*, Node**, Node**, int32_t*, int32_t*);

struct BitLevel {
  const char* name;
  int (*report)(int32_t);
  Terminal op;
  OperandRule operand;
  int32_t functor;
  BitOp range;
};

// level(in env; out tree, type, lo, hi) =
//   operand(env; tree, type, lo, hi)
//   { op !1 From(1, env; int) type = int !2 operand(env; t2, type2, rlo, rhi) type2 = type
//     range of the operation  tree := functor{type}(tree, t2) }
int BitLevelRule(const BitLevel& level, Node* env, Node** tree, Node** type, int32_t* lo,
                 int32_t* hi) {
  Rule r(level.name, level.report, EnvArg(env));
  Node* intType = nullptr;
  int32_t depth = 0;
  Node* t2 = nullptr;
  Node* type2 = nullptr;
  int32_t rlo = 0;
  int32_t rhi = 0;
  const bool ok = level.operand(env, tree, type, lo, hi) && r.Repeat([&] {
    return Tok(level.op) && r.Arm(1) && Do([&] { From(KeyInt, env, &intType, &depth); }) &&
           TreeEq(*type, intType) != 0 && r.Arm(2) && level.operand(env, &t2, &type2, &rlo, &rhi) &&
           TreeEq(type2, *type) != 0 && Do([&] {
             const int32_t llo = *lo;
             const int32_t lhi = *hi;
             BitRange(level.range, lo, hi, rlo, rhi);
             Node* node = MakeNode(level.functor, *type, *tree, t2);
             const uint32_t a = FactsOf(*tree);
             const uint32_t b = FactsOf(t2);
             NoteFacts(node, level.range == BitOp::And
                                 ? AndFacts(a, llo, lhi, b, rlo, rhi, *lo, *hi)
                                 : OperatorFacts(a, b, *lo, *hi));
             *tree = node;
           });
  });
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}

constexpr BitLevel kBitExpn{"BitExpn", BitLevelErr, "|", BitTerm, kOr, BitOp::Or};
constexpr BitLevel kBitTerm{"BitTerm", BitLevelErr, "^", BitFact, kXo, BitOp::Xor};
constexpr BitLevel kBitFact{"BitFact", BitLevelErr, "&", BitPrim, kAn, BitOp::And};

}  // namespace

void BitRange(BitOp op, int32_t* lo, int32_t* hi, int32_t rlo, int32_t rhi) {
  Block whole[2];
  RangeBits(*lo, *hi, &whole[0].b, &whole[0].B);
  RangeBits(rlo, rhi, &whole[1].b, &whole[1].B);
  // A range of one sign is one block already; one that crosses 0 is taken part by part.
  Block parts[2][2];
  const int counts[2] = {SplitAtZero(*lo, *hi, parts[0]), SplitAtZero(rlo, rhi, parts[1])};
  for (int side = 0; side < 2; ++side) {
    if (counts[side] == 1) {
      parts[side][0] = whole[side];
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      const Block part = parts[side][k];
      RangeBits(part.b, part.B, &parts[side][k].b, &parts[side][k].B);
    }
  }
  int32_t newLo = INT32_MAX;
  int32_t newHi = INT32_MIN;
  for (int i = 0; i < counts[0]; ++i) {
    for (int j = 0; j < counts[1]; ++j) {
      const Block result = Combine(op, parts[0][i], parts[1][j]);
      if (result.b < newLo) newLo = result.b;
      if (result.B > newHi) newHi = result.B;
    }
  }
  *lo = newLo;
  *hi = newHi;
}

// BitExpn: operands joined by "|" (see BitLevelRule).
int BitExpn(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  return BitLevelRule(kBitExpn, env, tree, type, lo, hi);
}

// BitTerm: operands joined by "^" (see BitLevelRule).
int BitTerm(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  return BitLevelRule(kBitTerm, env, tree, type, lo, hi);
}

// BitFact: operands joined by "&" (see BitLevelRule).
int BitFact(Node* env, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  return BitLevelRule(kBitFact, env, tree, type, lo, hi);
}
