// Calls of the built-in functions: each MagicCode reads its own arguments and builds the tree
// that the code generator expects.
#include <climits>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/symlist.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kMagiCallMessages[] = {
    {1, "Function param(s) expected"},
    {2, "Scalar value expected for ORD"},
    {3, "Array or String parameter expected for LENGTH"},
    {4, "Integer value expected for CHR"},
    {5, "Integer address value expected for PEEK"},
    {6, "Integer address value expected for POKE"},
    {7, "2-byte value to be poked expected"},
    {8, "Integer address value expected for mmPEEK"},
    {9, "Integer address value expected for mmPOKE"},
    {10, "2-byte value to be poked expected"},
    {11, "Integer address value expected for FORK"},
    {12, "Integer address value expected for COCALL"},
    {13, "Semaphore reference expected for Signal or Wait"},
    {14, "File name expected for Open"},
    {15, "FileId expected for Close"},
    {16, "FileId expected for Read or Write"},
    {17, "Data array expected for Read or Write"},
    {18, "FileId expected for Seek"},
    {19, "Sector number expected for Seek"},
    {20, "FileId expected for FileInfo"},
    {21, "Integer parameter value expected for SysOp"},
    {22, "Second parameter expected for SysOp"},
    {23, "Another parameter expected for SysOp2"},
    {24, "Bad parameter or missing parenthesis"},
    {25, "Data array of int, byte, char or boolean expected for Read"},
};
int MagiCallErr(int32_t err) { return ReportMessage(kMagiCallMessages, err); }

// One argument as the members read it: an expression, or a designator with its place.
struct Argument {
  Node* tree = nullptr;
  Node* type = nullptr;
  int32_t lo = 0;
  int32_t hi = 0;
  Node* place = nullptr;
};

bool ReadExpression(Node* env, Argument* a) {
  return Expression(env, &a->tree, &a->type, &a->lo, &a->hi) != 0;
}

// A designator (a name with its selectors, not a call): its place is where it is stored.
bool ReadDesignator(Node* env, Argument* a) {
  int32_t isCall = 0;
  return LeftOrCall(nullptr, env, nullptr, nullptr, &a->place, &a->tree, &a->type, &isCall, &a->lo,
                    &a->hi) != 0 &&
         isCall == 0;
}

// The reference of an open array stored at a designator's place: the word stored there, or
// for a named constant (a string or table) its place itself, as a selector takes it.
Node* Reference(const Argument& a) {
  if (IsNode(a.tree, kDf)) return a.place;
  return MakeNode(kDr, nullptr, a.place);
}

// The null check of a reference: un(reference), whose code leaves the reference and stops the
// run with the run-time error when it is 0.
Node* NullChecked(Node* reference) { return MakeNode(kUn, nullptr, reference); }

// The array that Open, Read and Write hand to the machine, as a reference whose size lies in
// the word before it: null-checked where it may be 0. An open array read from storage or
// returned by a call may be; a table or literal (df, or its tk entry) and a new array (ar)
// may not, nor a fixed array stored in place (its address), except one at an absolute
// address (a device array, cn): iVector lies at 0, the null reference.
Node* HandedArray(Node* value, Node* type) {
  const bool mayBeNull =
      IsFixedArray(type) ? IsNode(PlaceBase(value), kCn)
                         : !IsNode(value, kDf) && !IsNode(value, kTk) && !IsNode(value, kAr);
  return mayBeNull ? NullChecked(value) : value;
}

// CHR's value: the low 8 bits of its argument. A constant folds to them, any other value is
// masked with 255 at run time, except a value within 0..255 on the machine (its range says
// so, it is exact and its range rests on no char's or boolean's type: exactness.h), which
// is taken as it is, with its range.
void CharCode(const Argument& a, Node* intType, Node** tree, int32_t* lo, int32_t* hi) {
  if (a.lo >= 0 && a.hi <= 255 && MachineKeepsRange(a.tree)) {
    *tree = a.tree;
    *lo = a.lo;
    *hi = a.hi;
  } else if (a.lo == a.hi && IsNode(a.tree, kCn)) {
    *lo = *hi = static_cast<int32_t>(static_cast<uint32_t>(a.lo) & 255u);
    *tree = MakeNode(kCn, MakeIntLeaf(*lo));
    NoteFolded(*tree, a.tree);
  } else {
    Node* mask = MakeNode(kCn, MakeIntLeaf(255));
    *tree = MakeNode(kAn, intType, a.tree, mask);
    *lo = 0;
    *hi = 255;
    NoteFacts(*tree, AndFacts(FactsOf(a.tree), a.lo, a.hi, FactsOf(mask), 255, 255, *lo, *hi));
  }
}

}  // namespace

// MagiCall(in q, env, code; out tree, type, lo, hi) =
//   q is fn(.., fn{M}()) !1 "(" From(1, env; int) From(7, env; void) M := its MagicCode
//   ( one member per MagicCode, each reading and checking its arguments under numbers of
//     its own: ORD, LENGTH, CHR, PEEK, POKE, mmPEEK, mmPOKE, FORK, COCALL, Signal and
//     Wait, Open, Close, Read and Write, Seek, FileInfo, SysOp0..2, DEBUG )
//   !24 ")"
// LENGTH of a fixed array is its element count, like LENGTH of an open array or a String at
// run time (a call in an index of its place is dropped with the place). CHR keeps the low
// 8 bits of a value outside 0..255. DEBUG has the full range. FORK takes a task address of
// the full range, which a range with lo above hi (a negation of a range that holds the least
// int) stands for too.
// The designator arguments (LENGTH's array, the semaphore, the data array of Read and Write)
// must be stored somewhere: a call is refused there. The reference of a named constant of an
// open-array type is its place itself. The data array is passed as a reference, whose size
// the system call reads from its header: an element that is itself a fixed array has no
// header and is refused. Read fills its data array with file bytes: without Dangerous, no
// element may be or hold a reference or a handle, which the bytes would forge.
// Open's name and the data of Read and Write are null-checked where they may be 0
// (HandedArray), as LENGTH's array is: io{14}(code, un(e), -, -), io{M}(code, f, un(dr(L)), -),
// io{17}(code, f, un(e), -), and un(L) for iVector, so that a null array stops the run at the
// call's line instead of reaching the machine as address 0.
int MagiCall(Node* q, Node* env, Node* code, Node** tree, Node** type, int32_t* lo, int32_t* hi) {
  Rule r("MagiCall", MagiCallErr, TreeArg(q), EnvArg(env), TreeArg(code));
  int32_t level = 0;
  Node* intType = nullptr;
  Node* voidType = nullptr;
  Node* charType = nullptr;
  Node* semaphore = nullptr;
  Node* fileId = nullptr;
  int32_t m = -1;
  Argument a;
  Argument v;
  Node* x = nullptr;
  Node* y = nullptr;
  int32_t upper = 0;
  int32_t elemSize = 0;
  int32_t size = 0;
  auto intCompatible = [&](const Argument& arg) { return Assignable(env, intType, arg.type) != 0; };
  auto full = [&] { return Unbounded(lo, hi) != 0; };
  auto result = [&](Node* t, Node* resultType) {
    return Do([&] {
      *tree = t;
      *type = resultType;
    });
  };
  auto io = [&](Node* c2, Node* c3, Node* c4) {
    return MakeNode(kIo, MakeIntLeaf(m), code, c2, c3, c4);
  };
  auto visible = [&](int32_t key, Node** t) { return From(key, env, t, &level) != 0; };
  auto isFileId = [&](const Argument& arg) { return arg.type == fileId; };
  const bool ok =
      IsNode(q, kFn) && IsNode(Slot(q, 2), kFn) && r.Arm(1) && Tok("(") && Do([&] {
        From(KeyInt, env, &intType, &level);
        From(KeyVoid, env, &voidType, &level);
        LeafVal(Slot(Slot(q, 2), 0), &m);
      }) &&
      r.MarkedChoice(
          [&] {  // ORD
            return m == MagicORD && r.Arm(2) && ReadExpression(env, &a) && IsScalar(a.type) != 0 &&
                   result(a.tree, intType) && Do([&] {
                     *lo = a.lo;
                     *hi = a.hi;
                   });
          },
          [&] {  // LENGTH
            return m == MagicLENGTH && r.Arm(3) && ReadDesignator(env, &a) &&
                   ArrayBounds(&upper, &elemSize, a.type) != 0 &&
                   r.MarkedChoice(
                       [&] {
                         return upper < 0 && Do([&] {
                                  Node* ref = NullChecked(Reference(a));
                                  Node* bytes =
                                      MakeNode(kDr, nullptr, MakeNode(kOf, MakeIntLeaf(-2), ref));
                                  Node* count = MakeNode(kDv, nullptr, bytes,
                                                         MakeNode(kCn, MakeIntLeaf(elemSize)));
                                  NoteFacts(count, FactExact);
                                  *tree = count;
                                }) &&
                                full();
                       },
                       [&] {
                         return Do([&] {
                           *tree = MakeNode(kCn, MakeIntLeaf(upper + 1));
                           NoteBuilt(*tree);
                           *lo = upper + 1;
                           *hi = upper + 1;
                         });
                       }) &&
                   Do([&] { *type = intType; });
          },
          [&] {  // CHR
            return m == MagicCHR && r.Arm(4) && ReadExpression(env, &a) && intCompatible(a) &&
                   visible(KeyChar, &charType) && Do([&] {
                     CharCode(a, intType, tree, lo, hi);
                     *type = charType;
                   });
          },
          [&] {  // PEEK
            return m == MagicPEEK && r.Arm(5) && ReadExpression(env, &a) && intCompatible(a) &&
                   result(MakeNode(kDr, nullptr, a.tree), a.type) && full();
          },
          [&] {  // POKE
            return m == MagicPOKE && r.Arm(6) && ReadExpression(env, &a) && intCompatible(a) &&
                   r.Arm(7) && Tok(",") && ReadExpression(env, &v) &&
                   TypeSize(&size, v.type) != 0 && size == 2 &&
                   result(MakeNode(kAs, nullptr, code, a.tree, v.tree, nullptr), voidType) &&
                   full();
          },
          [&] {  // mmPEEK
            return m == MagicmmPEEK && r.Arm(8) && ReadExpression(env, &a) && intCompatible(a) &&
                   result(MakeNode(kDr, nullptr, a.tree, MakeNode(kMt, nullptr)), a.type) && full();
          },
          [&] {  // mmPOKE
            return m == MagicmmPOKE && r.Arm(9) && ReadExpression(env, &a) && intCompatible(a) &&
                   r.Arm(10) && Tok(",") && ReadExpression(env, &v) &&
                   TypeSize(&size, v.type) != 0 && size == 2 &&
                   result(MakeNode(kAs, nullptr, code, a.tree, v.tree, MakeNode(kMt, nullptr)),
                          voidType) &&
                   full();
          },
          [&] {  // FORK
            return m == MagicFORK && r.Arm(11) && ReadExpression(env, &a) && intCompatible(a) &&
                   ((a.lo == INT32_MIN && a.hi == INT32_MAX) || a.lo > a.hi) &&
                   result(MakeNode(kAc, nullptr, code, a.tree, MakeNode(kNo, nullptr)), a.type) &&
                   full();
          },
          [&] {  // COCALL
            return m == MagicCOCALL && r.Arm(12) && ReadExpression(env, &a) && intCompatible(a) &&
                   result(MakeNode(kAc, nullptr, code, a.tree, nullptr), voidType) && full();
          },
          [&] {  // Signal, Wait
            return (m == MagicSignal || m == MagicWait) && r.Arm(13) &&
                   visible(KeySemaphore, &semaphore) && ReadDesignator(env, &a) &&
                   a.type == semaphore && result(io(a.place, nullptr, nullptr), voidType) &&
                   Do([&] {
                     *lo = a.lo;
                     *hi = a.hi;
                   });
          },
          [&] {  // Open
            return m == MagicOpen && r.Arm(14) && visible(KeyFileId, &fileId) &&
                   visible(KeyChar, &charType) && ReadExpression(env, &a) && IsNode(a.type, kTy) &&
                   IsNode(Slot(a.type, 3), kAr) &&
                   TreeEq(Slot(Slot(a.type, 3), 2), charType) != 0 &&
                   result(io(HandedArray(a.tree, a.type), nullptr, nullptr), fileId) && full();
          },
          [&] {  // Close
            return m == MagicClose && r.Arm(15) && visible(KeyFileId, &fileId) &&
                   ReadExpression(env, &a) && isFileId(a) &&
                   result(io(a.tree, nullptr, nullptr), voidType) && full();
          },
          [&] {  // Read, Write
            Node* data = nullptr;
            return (m == MagicRead || m == MagicWrite) && r.Arm(16) &&
                   visible(KeyFileId, &fileId) && ReadExpression(env, &a) && isFileId(a) &&
                   r.Arm(17) && Tok(",") &&
                   r.MarkedChoice(
                       [&] {
                         return ReadDesignator(env, &v) &&
                                ArrayBounds(&upper, &elemSize, v.type) != 0 &&
                                r.MarkedChoice(
                                    [&] {
                                      return upper < 0 && Do([&] {
                                               data = HandedArray(Reference(v), v.type);
                                             });
                                    },
                                    [&] {
                                      return r.Arm(17) && !IsNode(v.tree, kAx) &&
                                             Do([&] { data = HandedArray(v.place, v.type); });
                                    });
                       },
                       [&] {
                         return m == MagicWrite && ReadExpression(env, &v) &&
                                ArrayBounds(&upper, &elemSize, v.type) != 0 &&
                                Do([&] { data = HandedArray(v.tree, v.type); });
                       }) &&
                   r.Arm(25) && (m == MagicWrite || TakesRawBytes(env, v.type)) &&
                   result(io(a.tree, data, nullptr), intType) && Do([&] {
                     *lo = v.lo;
                     *hi = v.hi;
                   });
          },
          [&] {  // Seek
            return m == MagicSeek && r.Arm(18) && visible(KeyFileId, &fileId) &&
                   ReadExpression(env, &a) && isFileId(a) && r.Arm(19) && Tok(",") &&
                   ReadExpression(env, &v) && intCompatible(v) &&
                   result(io(a.tree, v.tree, nullptr), voidType) && full();
          },
          [&] {  // FileInfo
            return m == MagicFileInfo && r.Arm(20) && visible(KeyFileId, &fileId) &&
                   ReadExpression(env, &a) && isFileId(a) &&
                   result(io(a.tree, nullptr, nullptr), intType) && full();
          },
          [&] {  // SysOp0, SysOp1, SysOp2
            return (m == MagicSysOp0 || m == MagicSysOp1 || m == MagicSysOp2) && r.Arm(21) &&
                   ReadExpression(env, &a) && intCompatible(a) && r.Option([&] {
                     return (m == MagicSysOp1 || m == MagicSysOp2) && r.Arm(22) && Tok(",") &&
                            ReadExpression(env, &v) && Do([&] { x = v.tree; });
                   }) &&
                   r.Option([&] {
                     return m == MagicSysOp2 && r.Arm(23) && Tok(",") && ReadExpression(env, &v) &&
                            Do([&] { y = v.tree; });
                   }) &&
                   result(io(x, y, a.tree), intType) && full();
          },
          [&] {  // DEBUG
            return m == MagicDEBUG && result(io(nullptr, nullptr, nullptr), voidType) && full();
          }) &&
      r.Arm(24) && Tok(")");
  return r.Exit(ok, TreeArg(tree), TreeArg(type), IntArg(lo), IntArg(hi));
}
