// The value ranges of the bit, shift, additive and multiplicative operators, as their rules
// compute them: each takes the calling rule, whose groups trace the range choices, and the
// operand ranges, and gives a range that holds every 32-bit result of the operator for
// operands within those ranges (a range with lo above hi, as a negation of the full range
// gives, counts as the full range).
#pragma once
#include <cstdint>

class RuleBase;

// ---- "|", "^", "&" ----

enum class BitOp : int32_t { Or, Xor, And };

// lo..hi op rlo..rhi into *lo, *hi. Both ranges go through RangeBits first; a range that
// crosses 0 is split at 0 and each pair of parts combined, so that every part is a block
// of values sharing their high bits.
void BitRange(BitOp op, int32_t* lo, int32_t* hi, int32_t rlo, int32_t rhi);

// ---- "<<", ">>>", ">>" (op -1, 0, 1) ----

// The shift of lo..hi by a count within lo2..hi2 (read modulo 32), into *lo, *hi.
void ShiftRange(RuleBase& r, int32_t op, int32_t* lo, int32_t* hi, int32_t lo2, int32_t hi2);

// ---- "+", "-" (op 1, 0) ----

// lo..hi op lo2..hi2 into *newLo, *newHi; bothInt as for AddnOflo, tlo..thi the common type's
// range.
void SumRange(RuleBase& r, int32_t op, int32_t bothInt, int32_t lo, int32_t hi, int32_t lo2,
              int32_t hi2, int32_t tlo, int32_t thi, int32_t* newLo, int32_t* newHi);

// ---- "*", "/", "%" ----

struct RangeOperand {
  int32_t lo;
  int32_t hi;
  bool decides;  // its range may decide a fold (exact or constant)
};

// Which tree stands for the result of a product or a quotient.
enum class ResultTree { Node, Left, Right, NegRight, NegLeft };

// The greater of HighBitOf(lo) and HighBitOf(hi), read as unsigned powers of two.
uint32_t PowerBound(int32_t lo, int32_t hi);

// The rows of "*": numeric when both operand kinds are at least 1; m1 and m2 the operands'
// power bounds; tlo..thi the common type's range.
void ProductRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, uint32_t m1,
                 uint32_t m2, int32_t tlo, int32_t thi, ResultTree* tree, int32_t* lo, int32_t* hi);
// The rows of "/"; fails (with the divide-by-zero number armed) for a divisor (0, 0).
bool QuotientRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, int32_t tlo,
                  int32_t thi, ResultTree* tree, int32_t* lo, int32_t* hi);
// The rows of "%"; fails (with the divide-by-zero number armed) for a divisor (0, 0).
bool RemainderRows(RuleBase& r, bool numeric, RangeOperand a, RangeOperand b, int32_t tlo,
                   int32_t thi, int32_t* lo, int32_t* hi);
