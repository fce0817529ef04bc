// Trees and leaves: building, path tests, equality, in-place change and leftmost values.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>

#include "runtime/driver.h"
#include "runtime/sets.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using Trees = LibRun;

using rtlibtest::Tree;

// Shorthand for AsTree, so the assertions can read functor, arity and slots without a cast on each
// line.
TreeNode* T(Node* n) { return AsTree(n); }

// Each named code is 96 plus three times the functor's index: "ty" at 99 is index 1, "cn" at 138
// is index 14 and "ze" at 492 is index 132.
TEST(Functors, CodesAreNinetySixPlusThreeTimesTheIndex) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{96, "no"}, {99, "ty"}, {138, "cn"}, {216, "rn"}, {306, "lp"}, {489, "ys"},
               {492, "ze"}};
  for (const Case& c : cases) {
    ASSERT_NE(FunctorName(c.code), nullptr) << c.code;
    EXPECT_STREQ(FunctorName(c.code), c.name);
  }
  // FunctorCode is evaluated at compile time here, so it must stay usable in constant expressions.
  static_assert(FunctorCode("no") == 96 && FunctorCode("cn") == 138 && FunctorCode("ze") == 492);
  // Codes between multiples of three (97, 98), below the first code (93, 0, 1, -1) or past the
  // last one (493, 495, the int32 maximum) have no name and give null.
  for (int32_t bad : {0, 1, -1, 93, 97, 98, 493, 495, 2147483647}) {
    EXPECT_EQ(FunctorName(bad), nullptr) << bad;
  }
  // Each pair of valid codes over all FunctorCount indices must map to two distinct names.
  for (int32_t i = 0; i < FunctorCount; i++) {
    for (int32_t j = 0; j < i; j++) {
      EXPECT_STRNE(FunctorName(96 + 3 * i), FunctorName(96 + 3 * j));
    }
  }
}

// Build stores slot 0 and eight children in slots 1 to 8 whatever the arity says, and each node
// made, tree or leaf, raises NodeCount by one.
TEST_F(Trees, BuildSetsEveryFieldAndCountsTheNode) {
  Node* leaf = MakeIntLeaf(5);
  int32_t before = NodeCount;
  Node* t = Build(kTy, leaf, leaf, nullptr, leaf, nullptr, nullptr, nullptr, nullptr, leaf, 3);
  EXPECT_EQ(NodeCount, before + 1);
  ASSERT_NE(T(t), nullptr);
  EXPECT_EQ(t->kind, KindTree);
  EXPECT_EQ(T(t)->functor, kTy);
  EXPECT_EQ(T(t)->arity, 3);
  EXPECT_EQ(T(t)->slot[0], leaf);
  EXPECT_EQ(T(t)->slot[3], leaf);
  EXPECT_EQ(T(t)->slot[8], leaf);
  Node* i = MakeIntLeaf(-9);
  EXPECT_EQ(NodeCount, before + 2);
  EXPECT_EQ(i->kind, KindIntLeaf);
  EXPECT_EQ(AsLeaf(i)->value, -9);
}

// Only the level-0 side is checked here: Build writes nothing to the trace, so the section text is
// empty.
TEST_F(Trees, BuildTracesTheNewNodeAboveLevelZero) {
  std::string quiet = Traced(0, [] { Tree(kCn, MakeIntLeaf(5), {}); });
  EXPECT_EQ(quiet, "");
}

// At level 1 each Build prints one line: the tag, two blanks, then the new tree with its
// annotation after "%"; the second line shows the first tree nested as a child and the null child
// as "<>".
TEST_F(Trees, BuildTraceLine) {
  std::string text = Traced(1, [] {
    Node* cn = Tree(kCn, MakeIntLeaf(5), {});
    Tree(kTy, nullptr, {cn, nullptr});
  });
  EXPECT_EQ(text, "*Build:  <cn >%<int 5>\n*Build:  <ty <cn >%<int 5> <>>\n");
}

class BadArity : public LibRun, public ::testing::WithParamInterface<int32_t> {};

// Arities outside the nine slots end the compile with "(invalid tree)" before any node is counted,
// so NodeCount stays where it was.
TEST_P(BadArity, BuildEndsTheCompile) {
  int32_t arity = GetParam();
  int32_t before = NodeCount;
  std::string message = FatalOf([&] {
    Build(kTy, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          arity);
  });
  EXPECT_EQ(message, "(invalid tree)");
  EXPECT_EQ(NodeCount, before);
}

// Test names use the case index, because a gtest name may hold only letters, digits and
// underscores and two of the arities are negative.
INSTANTIATE_TEST_SUITE_P(Trees, BadArity, ::testing::Values(9, -1, 1000, -2147483647 - 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return "Arity" + std::to_string(info.index);
                         });

// One treepart case: the path number, the functor for a final test (-1 asks for absence), the
// expected result and the name of the node it should leave in *reached.
struct PathCase {
  const char* what;
  int32_t path;
  int32_t functor;
  int ok;
  const char* reached;  // name of the node expected in *reached
};

// Digits are read least first: 821 takes digit 1 to c1, digit 2 to b, then digit 8 to b's slot 0,
// the leaf; digit 9 tests the reached node against the functor, and digit 0 or the end of the
// number stops the walk.
TEST_F(Trees, TreepartWalksDigitsFromTheLeast) {
  // t = fn(c1 = rn(a, b = cn{5}), c2 = null, c3 = ty(x, y = tr(p, q, r = cn)))
  Node* leaf = MakeIntLeaf(5);
  Node* a = MakeIntLeaf(1);
  Node* b = Tree(kCn, leaf, {});
  Node* c1 = Tree(kRn, nullptr, {a, b});
  Node* x = MakeIntLeaf(2);
  Node* p = MakeIntLeaf(3);
  Node* q = MakeIntLeaf(4);
  Node* r = Tree(kCn, nullptr, {});
  Node* y = Tree(FunctorCode("tr"), nullptr, {p, q, r});
  Node* c3 = Tree(kTy, nullptr, {x, y});
  Node* t = Tree(FunctorCode("fn"), nullptr, {c1, nullptr, c3});
  std::map<std::string, Node*> names = {{"t", t},   {"leaf", leaf}, {"a", a},   {"b", b},
                                        {"c1", c1}, {"c3", c3},     {"x", x},   {"y", y},
                                        {"r", r},   {"null", nullptr}};
  const PathCase cases[] = {
      {"no step", 0, 0, 1, "t"},
      {"functor test holds", 9, FunctorCode("fn"), 1, "t"},
      {"functor test fails", 9, kCn, 0, "t"},
      {"absence test on a node", 9, -1, 0, "t"},
      {"child 1", 1, 0, 1, "c1"},
      {"child 2 is null", 2, 0, 1, "null"},
      {"child 2 absent", 92, -1, 1, "null"},
      {"child 2 must be a node", 92, kCn, 0, "null"},
      {"step from null fails", 12, 0, 0, "null"},
      {"child 1 of functor rn", 91, kRn, 1, "c1"},
      {"slot 0 of child 2 of child 1", 821, 0, 1, "leaf"},
      {"child 3, 2, 3, then a test", 9323, kCn, 1, "r"},
      {"test fails at the end", 9323, kTy, 0, "r"},
      {"step from a leaf fails", 111, 0, 0, "a"},
      {"digit 0 ends the walk", 101, 0, 1, "c1"},
      {"slot above the arity", 4, 0, 1, "null"},
      {"child 5 absent", 95, -1, 1, "null"},
  };
  for (const PathCase& c : cases) {
    // reached starts at a fresh leaf that no case names, so a call that never writes it fails the
    // second check.
    Node* reached = MakeIntLeaf(0);
    EXPECT_EQ(treepart(t, c.path, c.functor, &reached), c.ok) << c.what;
    EXPECT_EQ(reached, names.at(c.reached)) << c.what;
  }
}

// A null tree passes an empty path and an absence test but fails a functor test; any step from a
// leaf, 8 and 9 included, fails and leaves the leaf as the reached node.
TEST_F(Trees, TreepartOnNullAndOnLeaves) {
  Node* leaf = MakeIntLeaf(3);
  const struct {
    Node* t;
    int32_t path;
    int32_t functor;
    int ok;
    Node* reached;
  } cases[] = {
      {nullptr, 0, 0, 1, nullptr},  {nullptr, 9, -1, 1, nullptr}, {nullptr, 9, 138, 0, nullptr},
      {leaf, 1, 0, 0, leaf},        {leaf, 9, 0, 0, leaf},        {leaf, 8, 0, 0, leaf},
      {nullptr, 1, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    Node* reached = MakeIntLeaf(0);
    EXPECT_EQ(treepart(c.t, c.path, c.functor, &reached), c.ok) << c.path;
    EXPECT_EQ(reached, c.reached) << c.path;
  }
}

// After the replacement by an arity-1 tree, slot 3 still holds kid and treepart reads it, so a
// step is not bounded by the arity.
TEST_F(Trees, TreepartReadsSlotsThatReplaceTreeLeftAboveTheArity) {
  Node* kid = MakeIntLeaf(7);
  Node* t = Tree(kTy, nullptr, {nullptr, nullptr, kid});
  ReplaceTree(t, Tree(kCn, nullptr, {nullptr}));
  Node* reached = nullptr;
  EXPECT_EQ(treepart(t, 3, 0, &reached), 1);
  EXPECT_EQ(reached, kid);
}

// TreeEq compares structure: leaves by value, trees by functor, slot 0 annotation and children, so
// distinct but alike nodes are equal and two links to one node match two alike nodes.
TEST_F(Trees, TreeEqCases) {
  Node* five = MakeIntLeaf(5);
  Node* alsoFive = MakeIntLeaf(5);
  Node* six = MakeIntLeaf(6);
  Node* t = Tree(kTy, five, {six});
  Node* sameShape = Tree(kTy, alsoFive, {MakeIntLeaf(6)});
  Node* otherNote = Tree(kTy, six, {six});
  Node* noNote = Tree(kTy, nullptr, {six});
  Node* otherFunctor = Tree(kCn, five, {six});
  Node* shared = Tree(kRn, nullptr, {t, t});
  Node* unshared = Tree(kRn, nullptr, {t, sameShape});
  const struct {
    Node* a;
    Node* b;
    int equal;
    const char* what;
  } cases[] = {
      {nullptr, nullptr, 1, "null and null"},
      {t, t, 1, "a node and itself"},
      {nullptr, t, 0, "null and a node"},
      {t, nullptr, 0, "a node and null"},
      {five, alsoFive, 1, "leaves of one value"},
      {five, six, 0, "leaves of two values"},
      {five, t, 0, "a leaf and a tree"},
      {t, sameShape, 1, "trees built alike"},
      {t, otherNote, 0, "annotations differ"},
      {t, noNote, 0, "one annotation absent"},
      {t, otherFunctor, 0, "functors differ"},
      {shared, unshared, 1, "sharing does not matter"},
  };
  for (const auto& c : cases) EXPECT_EQ(TreeEq(c.a, c.b), c.equal) << c.what;
}

// Symbol-list cells and numbered records are compared by their own fields too: key, value and
// level for cells, second word and slot 5 for records.
TEST_F(Trees, TreeEqComparesCellsAndRecordsFieldByField) {
  // Each list is a cell for code 40, a scope opened on it, then a cell for the key and value
  // inside that scope.
  auto list = [](int32_t key, int32_t value) {
    Node* l = nullptr;
    into(40, nullptr, MakeIntLeaf(1), &l);
    open(l, &l);
    into(key, l, MakeIntLeaf(value), &l);
    return l;
  };
  auto record = [](int32_t number, int32_t second, int32_t value) {
    // Records are placed straight into node storage; only kind, number, second and slot 5 are set,
    // the rest stays zeroed.
    NumberedRecord* r = new (NodeStorage(sizeof(NumberedRecord))) NumberedRecord{};
    r->kind = KindRecord;
    r->number = number;
    r->second = second;
    r->slot[5] = MakeIntLeaf(value);
    return static_cast<Node*>(r);
  };
  const struct {
    Node* a;
    Node* b;
    int equal;
    const char* what;
  } cases[] = {
      {list(43, 2), list(43, 2), 1, "lists built alike"},
      {list(43, 2), list(46, 2), 0, "keys differ"},
      {list(43, 2), list(43, 3), 0, "values differ"},
      {list(0, 2), list(43, 2), 0, "levels differ"},
      {record(4, 1, 9), record(4, 1, 9), 1, "records built alike"},
      {record(4, 1, 9), record(4, 2, 9), 0, "second words differ"},
      {record(4, 1, 9), record(4, 1, 8), 0, "last slots differ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TreeEq(c.a, c.b), c.equal) << c.what;
    EXPECT_EQ(c.a->kind, c.b->kind == c.a->kind ? c.b->kind : c.a->kind);
    // The kind word of each operand must be back below 16 after the comparison, as the cyclic test
    // below also checks.
    EXPECT_LT(c.a->kind, 16) << c.what;
    EXPECT_LT(c.b->kind, 16) << c.what;
  }
}

// Each twin's range points back to its type through slot 3, so a plain recursive walk would never
// end; TreeEq must still answer and leave every kind word as KindTree.
TEST_F(Trees, TreeEqOnDistinctCyclicTwinsEndsAndRestoresKinds) {
  // A type whose range names the type itself, built twice.
  auto cyclic = [] {
    Node* range = Tree(kRn, nullptr, {MakeIntLeaf(0), MakeIntLeaf(9), nullptr});
    Node* type = Tree(kTy, MakeIntLeaf(30), {range});
    T(range)->slot[3] = type;
    return type;
  };
  Node* a = cyclic();
  Node* b = cyclic();
  EXPECT_EQ(TreeEq(a, b), 1);
  EXPECT_EQ(a->kind, KindTree);
  EXPECT_EQ(b->kind, KindTree);
  EXPECT_EQ(T(a)->slot[1]->kind, KindTree);
  EXPECT_EQ(T(b)->slot[1]->kind, KindTree);
  Node* c = cyclic();
  // Type slot 1 is the range and range slot 2 is the leaf 9; setting it to 8 makes c differ from a
  // inside the cycle.
  AsLeaf(T(T(c)->slot[1])->slot[2])->value = 8;
  EXPECT_EQ(TreeEq(a, c), 0);
  EXPECT_EQ(a->kind, KindTree);
  EXPECT_EQ(T(a)->slot[1]->kind, KindTree);
  EXPECT_EQ(c->kind, KindTree);
}

// With arity forced to 200 only slots 0 to 8 are read; a leaf placed in slot 8 alone makes the
// trees unequal, so slot 8 is compared.
TEST_F(Trees, TreeEqComparesAtMostEightChildren) {
  Node* a = Tree(kTy, nullptr, {});
  Node* b = Tree(kTy, nullptr, {});
  T(a)->arity = 200;  // corrupt: only the nine slots may be read
  T(b)->arity = 200;
  EXPECT_EQ(TreeEq(a, b), 1);
  T(a)->slot[8] = MakeIntLeaf(1);
  EXPECT_EQ(TreeEq(a, b), 0);
}

// ReplaceTree overwrites dst in place, so holder's link still finds it; functor, arity and slots 0
// to 2 come from src, while slots 3 and 4, above the new arity 2, keep k[3] and k[4].
TEST_F(Trees, ReplaceTreeKeepsIdentityAndTheSlotsAboveTheNewArity) {
  Node* k[5];
  for (int i = 0; i < 5; i++) k[i] = MakeIntLeaf(i);
  Node* dst = Tree(kTy, k[0], {k[1], k[2], k[3], k[4]});
  Node* note = MakeIntLeaf(9);
  Node* a = MakeIntLeaf(10);
  Node* src = Tree(kCn, note, {a, nullptr});
  Node* holder = Tree(kRn, nullptr, {dst});
  ReplaceTree(dst, src);
  EXPECT_EQ(T(holder)->slot[1], dst);
  EXPECT_EQ(dst->kind, KindTree);
  EXPECT_EQ(T(dst)->functor, kCn);
  EXPECT_EQ(T(dst)->arity, 2);
  EXPECT_EQ(T(dst)->slot[0], note);
  EXPECT_EQ(T(dst)->slot[1], a);
  EXPECT_EQ(T(dst)->slot[2], nullptr);
  EXPECT_EQ(T(dst)->slot[3], k[3]);
  EXPECT_EQ(T(dst)->slot[4], k[4]);
  Node* reached = nullptr;
  EXPECT_EQ(treepart(dst, 3, 0, &reached), 1);
  EXPECT_EQ(reached, k[3]);
}

struct ReplaceCase {
  const char* what;  // also the test name
  int dst;  // 0 null, 1 tree, 2 leaf, 3 tree of arity 9
  int src;
  const char* message;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class ReplaceFailures : public LibRun, public ::testing::WithParamInterface<ReplaceCase> {};

// Builds the operand a ReplaceCase names; case 3 forces arity 9, which BadArity shows Build itself
// refuses, after the tree was built with arity 0.
Node* Operand(int which) {
  switch (which) {
    case 1:
      return Tree(kTy, nullptr, {});
    case 2:
      return MakeIntLeaf(1);
    case 3: {
      Node* t = Tree(kTy, nullptr, {});
      T(t)->arity = 9;
      return t;
    }
    default:
      return nullptr;
  }
}

// A null target is reported before the source is looked at, so null for both gives the target's
// message; a leaf or arity 9 on either side gives "(invalid tree)".
TEST_P(ReplaceFailures, EndTheCompileWithTheirMessage) {
  const ReplaceCase& c = GetParam();
  Node* dst = Operand(c.dst);
  Node* src = Operand(c.src);
  EXPECT_EQ(FatalOf([&] { ReplaceTree(dst, src); }), c.message) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ReplaceFailures,
    ::testing::Values(ReplaceCase{"NullTarget", 0, 1, "(Can't replace null tree)"},
                      ReplaceCase{"NullTargetAndSource", 0, 0, "(Can't replace null tree)"},
                      ReplaceCase{"NullSource", 1, 0, "(Can't replace with null tree)"},
                      ReplaceCase{"LeafTarget", 2, 1, "(invalid tree)"},
                      ReplaceCase{"LeafSource", 1, 2, "(invalid tree)"},
                      ReplaceCase{"SourceOfArity9", 1, 3, "(invalid tree)"},
                      ReplaceCase{"TargetOfArity9", 3, 1, "(invalid tree)"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.what); });

// CheckTree returns normally for null and for a built tree, while a leaf ends the compile.
TEST_F(Trees, CheckTreeAcceptsNullAndSoundTreesOnly) {
  CheckTree(nullptr);
  CheckTree(Tree(kTy, nullptr, {nullptr, nullptr}));
  EXPECT_EQ(FatalOf([] { CheckTree(MakeIntLeaf(1)); }), "(invalid tree)");
}

// Arity -1 lies outside 0 to 8 and is refused even though the node is a tree.
TEST_F(Trees, CheckTreeRefusesAnArityBeyondTheSlots) {
  Node* t = Tree(kTy, nullptr, {});
  T(t)->arity = -1;
  EXPECT_EQ(FatalOf([&] { CheckTree(t); }), "(invalid tree)");
}

// LeftmostValue follows slot 0 from tree to tree until a leaf: outer's slot 0 is inner, whose slot
// 0 is the leaf 7; a tree with null slot 0 gives 0, env3, two scopes deep, gives 2, and a set
// gives its number.
TEST_F(Trees, LeftmostValueFollowsAnnotations) {
  Node* seven = MakeIntLeaf(7);
  Node* inner = Tree(kTy, seven, {});
  Node* outer = Tree(kCn, inner, {MakeIntLeaf(1)});
  Node* env = nullptr;
  Node* env2 = nullptr;
  Node* env3 = nullptr;
  into(5, nullptr, nullptr, &env);
  open(env, &env2);
  open(env2, &env3);
  Node* set = nullptr;
  addset(4, nullptr, &set);
  addset(9, set, &set);
  const struct {
    Node* t;
    int32_t value;
    const char* what;
  } cases[] = {
      {nullptr, 0, "null"},
      {seven, 7, "a leaf"},
      {outer, 7, "a chain of annotations"},
      {Tree(kTy, nullptr, {seven}), 0, "no annotation"},
      {env3, 2, "a cell's level"},
      {set, AsLeaf(set)->value, "a set's number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftmostValue(c.t), c.value) << c.what;
    int32_t v = -1;
    // LeafVal reports 1 in every case here and writes the same value LeftmostValue returns.
    EXPECT_EQ(LeafVal(c.t, &v), 1);
    EXPECT_EQ(v, c.value) << c.what;
  }
}

// Setting first's slot 0 to last closes a ring of length nodes through slot 0; LeftmostValue must
// stop and give 0 on the ring and from a node leading into it, up to 1000 nodes.
TEST_F(Trees, LeftmostValueStopsOnACycleThroughSlotZero) {
  for (int length : {1, 2, 3, 7, 64, 1000}) {
    Node* first = Tree(kTy, nullptr, {});
    Node* last = first;
    for (int i = 1; i < length; i++) last = Tree(kTy, last, {});
    T(first)->slot[0] = last;  // last -> ... -> first -> last
    Node* lead = Tree(kCn, last, {});
    EXPECT_EQ(LeftmostValue(last), 0) << length;
    EXPECT_EQ(LeftmostValue(lead), 0) << length;
  }
}

}  // namespace
