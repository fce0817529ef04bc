// What an expression's value range may decide.
//
// The expression rules compute every range in 32-bit arithmetic, with shift counts read
// modulo 32, while the machine computes in 16 bits and shifts the other way for a negative
// count. So a range describes the value that the language gives an expression, which is the
// value the machine computes only where nothing has left the 16-bit range. Beside its tree,
// type and range (which stay as the rules compute them) every expression therefore carries
// two facts about its tree:
//
//   exact     the machine computes the language's value: a variable, field, element, call
//             or address (a 16-bit value at run time), a constant within -32768..32767, or
//             an operator whose operands are exact and whose range lies within
//             -32768..32767; a shift also needs its count's range within 0..15, and a right
//             shift a value range within 0..32767 (the machine's right shift of a negative
//             value is not fixed); a remainder also needs that -32768 % -1 cannot occur.
//   constant  the tree is made of constants alone; its value is the language's, which a
//             folded constant carries into the image cut to 16 bits. Its range is that one
//             value, also where a 32-bit result wraps (ConstantOperands).
//   typed     the range rests on the type of a char or boolean read back (a variable, field,
//             element or call result): the word that holds it may have any 16-bit value
//             (raw bytes from Read or POKE, or an int array taken as a char or boolean
//             array), not only 0..255 or 0..1. An operator over such an operand is typed
//             too, unless its range holds every result whatever that operand holds: a
//             comparison or "!" of range 0..1, and x & y where the range holds 0..hi of an
//             operand y of 0 or more that is exact and not typed.
//
// A range decides something (a fold into a constant, a dropped operand, a comparison of
// constants, a constant element count, a refused count or divisor of 0, a dropped bounds
// check or mask) only for a tree that is exact or constant, and not typed: a range that
// rests on a char's or boolean's type decides nothing. A fold, a dropped operand or a
// dropped loop test takes away the calls in what it drops: `f() * 0` is 0 and does not
// call f.
//
// The facts of an operator node are noted when the node is built (NoteFacts); those of the
// leaves follow from their shape: a cn node (and the null literal's df, whose value is a cn)
// is constant, and exact when its value lies within 16 bits; any other node that is no
// operator (a load, a call, an address, a string, an allocation) is exact; the rules note a
// load or user call of a char or boolean as typed (RestsOnItsType). An operator node
// that was never noted has no facts, so it decides nothing. "Made of constants alone" follows
// the expression as written: a constant folded from a tree that holds a variable is noted
// exact only (NoteFolded), whatever its value, and so is an operand kept where a rule drops
// the other one that holds a variable (KeepOperand).
#pragma once
#include <cstdint>

#include "semantics/semantics.h"

struct Node;

enum ExprFact : uint32_t {
  FactExact = 1,
  FactConstant = 2,
  FactTyped = 4,
};

// The facts of an expression tree.
uint32_t FactsOf(Node* tree);
// Forgets every noted fact: at the start of a run, and whenever the nodes of earlier runs
// are freed (their addresses may then be those of new nodes).
void ForgetNotedFacts();
// Notes the facts of an operator node built by an expression rule.
void NoteFacts(Node* node, uint32_t facts);

// A value of this type read back (a char, a boolean) has the range of its type, which the word
// that holds it need not keep: its load is typed.
bool RestsOnItsType(Node* type);

// A range with these facts may decide a fold, a dropped operand or a refusal: it is exact or
// constant, and not typed.
inline bool FactsDecide(uint32_t facts) {
  return (facts & (FactExact | FactConstant)) != 0 && (facts & FactTyped) == 0;
}
inline bool RangeDecides(Node* tree) { return FactsDecide(FactsOf(tree)); }
// The machine's value lies within a range with these facts: it is exact and not typed.
inline bool FactsKeepRange(uint32_t facts) { return (facts & (FactExact | FactTyped)) == FactExact; }
inline bool MachineKeepsRange(Node* tree) { return FactsKeepRange(FactsOf(tree)); }
// A tree whose range lo..hi is one value may be replaced by that constant: its range may
// decide.
inline bool FoldsToOneValue(Node* tree, int32_t lo, int32_t hi) {
  return lo == hi && RangeDecides(tree);
}

// lo..hi is a range (not wrapped: lo <= hi) within -32768..32767.
inline bool Within16(int32_t lo, int32_t hi) { return lo <= hi && lo >= -32768 && hi <= 32767; }

// Notes the facts of a constant that replaces a tree whose range may decide: made of
// constants alone only when that tree is; a tree that holds a variable gives an exact
// constant (its value is the machine's), so an expression around it still holds a variable.
void NoteFolded(Node* folded, Node* from);
// Notes the facts of a constant built for the expression being read (a literal, LENGTH of a
// fixed array), as its shape gives them: a rule that keeps it may then note others on it.
void NoteBuilt(Node* constant);

// The facts of an operand that a rule keeps as the value of a larger expression whose other
// operand it drops (x * 0 keeps the 0, x * 1 keeps x, b && false keeps false): the larger
// expression is made of constants alone only where the dropped operand is too.
inline uint32_t KeptFacts(uint32_t kept, uint32_t dropped) {
  return kept & ((dropped & FactConstant) | FactExact | FactTyped);
}
// The tree that stands for a kept operand, with KeptFacts noted: the kept tree itself where it
// was built for this expression (it has noted facts). A constant bound to a name (a named
// constant, true, false) is shared by every use of the name and keeps its own facts, so where
// the dropped operand holds a variable the kept value is a new cn node of its own.
Node* KeepOperand(Node* kept, uint32_t dropped);
// The tree that stands for a kept operand whose range is the one value `value`, the result
// of the row that drops the other operand (b && false keeps false, x * 0 keeps the 0, b && true
// keeps b): as KeepOperand, except that a kept operand made of constants alone whose code would
// not compute that value (it is not exact: 0 >= 100000 runs as 0 >= -31072) becomes the
// constant the rules fold it to, a new cn node. So the code computes the value that decided,
// or that an enclosing row may decide by.
Node* KeepOneValue(Node* kept, int32_t value, uint32_t dropped);

// Both operands of a binary operator are made of constants alone and have one value each
// (a..a and b..b): the operator has one value, its 32-bit result (a bound that leaves 32
// bits takes the type's limit in the rows, which would lose it).
inline bool ConstantOperands(uint32_t aFacts, int32_t alo, int32_t ahi, uint32_t bFacts,
                             int32_t blo, int32_t bhi) {
  return (aFacts & bFacts & FactConstant) != 0 && alo == ahi && blo == bhi;
}

// The facts of an operator with the given operand facts and result range: constant when
// every operand is, exact when every operand is and the range lies within 16 bits (the
// callers add the conditions of shifts and remainders), typed when an operand is.
uint32_t OperatorFacts(uint32_t a, uint32_t b, int32_t lo, int32_t hi);
inline uint32_t OperatorFacts(uint32_t a, int32_t lo, int32_t hi) {
  return OperatorFacts(a, a, lo, hi);
}
// The facts of an operator whose machine result is 0 or 1 whatever its operands hold (a
// comparison, "!"): a range 0..1 is not typed; one value (a fold) is as its operands are.
uint32_t TruthFacts(uint32_t facts, int32_t lo, int32_t hi);
// The facts of x & y (ranges xlo..xhi, ylo..yhi, result lo..hi), as OperatorFacts, except
// that the result is not typed where its range holds 0..yhi (or 0..xhi) of an operand of 0
// or more that is exact and not typed: the machine's x & y lies within 0..y whatever x holds.
uint32_t AndFacts(uint32_t x, int32_t xlo, int32_t xhi, uint32_t y, int32_t ylo, int32_t yhi,
                  int32_t lo, int32_t hi);
