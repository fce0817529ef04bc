// The tree printer: the printed form of every kind, depth, indentation, cycles, watch slots
// and symbol lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/sets.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using Printer = LibRun;

using rtlibtest::Tree;

// A leaf of a kind that the compiler never makes.
Node* RawLeaf(int32_t kind, int32_t value) {
  // Places a bare Leaf in node storage and stamps any kind on it, to reach printer branches that
  // MakeIntLeaf never produces.
  Leaf* leaf = new (NodeStorage(sizeof(Leaf))) Leaf{};
  leaf->kind = kind;
  leaf->value = value;
  return leaf;
}

// A type whose range names the type itself.
Node* CyclicType() {
  // Range slot 3 is set after Build, closing the cycle type, range, type that the printer must
  // detect.
  Node* range = Tree(kRn, nullptr, {MakeIntLeaf(0), MakeIntLeaf(9), nullptr});
  Node* type = Tree(kTy, MakeIntLeaf(7), {range});
  AsTree(range)->slot[3] = type;
  return type;
}

// One printer case: the trace level for the print, a maker run at level 0, the depth and indent
// passed to PrintTree, and the exact section text.
struct PrintCase {
  const char* name;
  int32_t level;
  std::function<Node*()> make;
  int32_t depth;
  int32_t indent;
  std::string expected;
};

// Twenty ". " pairs: an indent below 60 starts a new line with one ". " per step up to 20, then
// one dot per further step, so 25 is kDots20 plus 5 dots and 59 is kDots20 plus 39; 60 and above
// stays on the current line.
const std::string kDots20 = ". . . . . . . . . . . . . . . . . . . . ";

// Depth 0 shows any node but null as "<..>"; level 3 adds "=" and the code after a name; a tree's
// slot 0 annotation follows its closing bracket after "%".
const PrintCase kPrintCases[] = {
    {"NullOnTheLine", 1, [] { return nullptr; }, 5, 99, "<>"},
    {"NullAtDepthZero", 1, [] { return nullptr; }, 0, 99, "<>"},
    {"NullOnANewLine", 1, [] { return nullptr; }, 3, 0, "\n<>"},
    {"LeafAtDepthZero", 1, [] { return MakeIntLeaf(7); }, 0, 99, "<..>"},
    {"IntLeaf", 1, [] { return MakeIntLeaf(-4); }, 1, 99, "<int -4>"},
    {"IntLeafNamingAWord", 1, [] { return MakeIntLeaf(InternText("hello", 1)); }, 1, 99,
     "<int 30 'hello'>"},
    {"IntLeafNamingAText", 1, [] { return MakeIntLeaf(InternText("a b", 2)); }, 1, 99,
     "<int 30 '`a b`'>"},
    {"IntLeafOfNoString", 1, [] { return MakeIntLeaf(31); }, 1, 99, "<int 31>"},
    {"ConstantAtLevel1", 1, [] { return Tree(kCn, MakeIntLeaf(5), {}); }, 1, 99,
     "<cn >%<int 5>"},
    {"ConstantAtLevel3", 3, [] { return Tree(kCn, MakeIntLeaf(5), {}); }, 1, 99,
     "<cn=138 >%<int 5>"},
    {"ArityZero", 1, [] { return Tree(FunctorCode("no"), nullptr, {}); }, 1, 99, "<no >"},
    {"CodeZero", 1, [] { return Tree(0, nullptr, {}); }, 1, 99, "<= >"},
    {"CodeOne", 1, [] { return Tree(1, nullptr, {}); }, 1, 99, "<=$ >"},
    {"CodeOneAtLevel3", 3, [] { return Tree(1, nullptr, {}); }, 1, 99, "<=$ >"},
    {"CodeWithoutNameAtLevel3", 3, [] { return Tree(97, nullptr, {}); }, 1, 99, "<=97 >"},
    {"NegativeCode", 1, [] { return Tree(-1, nullptr, {}); }, 1, 99, "< >"},
    {"ChildrenOnTheLine", 1,
     [] { return Tree(kTy, nullptr, {MakeIntLeaf(1), nullptr, MakeIntLeaf(3)}); }, 2, 99,
     "<ty <int 1> <> <int 3>>"},
    {"ChildrenBeyondTheDepth", 1, [] { return Tree(kTy, nullptr, {MakeIntLeaf(1)}); }, 1, 99,
     "<ty <..>>"},
    {"AnnotationChainOnOneLine", 1,
     [] { return Tree(kTy, Tree(kCn, Tree(kRn, MakeIntLeaf(2), {}), {}), {}); }, 1, 99,
     "<ty >%<cn >%<rn >%<int 2>"},
    {"ChildrenIndented", 1, [] { return Tree(kTy, MakeIntLeaf(8), {MakeIntLeaf(1), nullptr}); },
     3, 0, "\n<ty \n. <int 1> \n. <>>%<int 8>"},
    {"CycleEndsAtTheMark", 1, CyclicType, 9, 0,
     "\n<ty \n. <rn \n. . <int 0> \n. . <int 9> \n. . <..#>>>%<int 7>"},
    {"MarkedNodeAtDepthZero", 1,
     [] {
       // The node is its own child, but at depth 1 the child is cut off by depth and prints
       // "<..>", not the cycle form "<..#>".
       Node* t = Tree(kTy, nullptr, {nullptr});
       AsTree(t)->slot[1] = t;
       return t;
     },
     1, 99, "<ty <..>>"},
    {"WholeChainDepth", 1,
     [] {
       // Even at depth 9999 the earlier st in slot 1 prints only as "<..>", while the cn beside it
       // prints in full.
       Node* earlier = Tree(FunctorCode("st"), nullptr, {nullptr, MakeIntLeaf(3)});
       return Tree(FunctorCode("st"), nullptr, {earlier, Tree(kCn, nullptr, {MakeIntLeaf(4)})});
     },
     9999, 99, "<st <..> <cn <int 4>>>"},
    {"TruthLeaves", 1, [] { return Tree(kTy, nullptr, {RawLeaf(2, 1), RawLeaf(2, 0), RawLeaf(2, -3)}); },
     2, 99, "<ty <T> <F> <F>>"},
    {"NameLeaves", 1,
     [] { return Tree(kTy, nullptr, {RawLeaf(3, InternText("nm", 1)), RawLeaf(3, 5)}); }, 2, 99,
     "<ty <snam 30=nm> <snam 5>>"},
    {"EmptyNode", 1, [] { return RawLeaf(0, 12); }, 1, 99, "<?>"},
    {"NumberedRecord", 1,
     [] {
       // Slot 0 gets a value that the printed form leaves out: a record prints "@", its number,
       // then slots 1 to 5 separated by "/".
       NumberedRecord* r = new (NodeStorage(sizeof(NumberedRecord))) NumberedRecord{};
       r->kind = KindRecord;
       r->number = 4;
       r->slot[1] = MakeIntLeaf(1);
       r->slot[0] = MakeIntLeaf(99);
       return static_cast<Node*>(r);
     },
     2, 99, "<@ 4/<int 1>/<>/<>/<>/<>>"},
    {"CorruptKind", 1, [] { return RawLeaf(9, 0); }, 1, 99,
     "<9HUH?>\n=================================================\n"},
    {"CorruptArityPrintsTheEightChildren", 1,
     [] {
       // Arity 300 lies beyond the slots, yet only eight children are printed.
       Node* t = Tree(kTy, nullptr, {});
       AsTree(t)->arity = 300;
       return t;
     },
     2, 99, "<ty <> <> <> <> <> <> <> <>>"},
    {"Indent25", 1, [] { return nullptr; }, 1, 25,
     "\n" + kDots20 + std::string(5, '.') + "<>"},
    {"Indent59", 1, [] { return nullptr; }, 1, 59,
     "\n" + kDots20 + std::string(39, '.') + "<>"},
    {"Indent60", 1, [] { return nullptr; }, 1, 60, "<>"},
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintForms : public LibRun, public ::testing::WithParamInterface<PrintCase> {};

// The tree is built at level 0 so Build's own trace lines stay out of the section, and the level
// is raised for the print alone.
TEST_P(PrintForms, Print) {
  const PrintCase& c = GetParam();
  Node* t = nullptr;
  std::string text = Traced(c.level, [&] {
    TraceLevel = 0;
    t = c.make();
    TraceLevel = c.level;
    PrintTree(t, c.depth, c.indent);
  });
  EXPECT_EQ(text, c.expected);
  // A kind word of 16 or more after the print would mean the print mark was left on the root.
  if (t != nullptr) {
    EXPECT_LT(t->kind, 16) << "the print mark was left";
  }
}

INSTANTIATE_TEST_SUITE_P(Printer, PrintForms, ::testing::ValuesIn(kPrintCases),
                         [](const ::testing::TestParamInfo<PrintCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Printer, CycleLeavesEveryKindWordPlain) {
  Node* type = CyclicType();
  Section(1, [&] { PrintTree(type, 9, 0); });
  Node* range = AsTree(type)->slot[1];
  EXPECT_EQ(type->kind, KindTree);
  EXPECT_EQ(range->kind, KindTree);
}

// The trace count is set 12 characters short of its limit, so the cyclic print ends with
// "RunawayTrace" part way; both kind words must still be plain afterwards.
TEST_F(Printer, MarksAreRemovedWhenARunawayTraceEndsThePrint) {
  Node* type = CyclicType();
  Node* range = AsTree(type)->slot[1];
  std::string message = FatalOf([&] {
    TraceCharCount = TraceCharLimit - 12;
    PrintTree(type, 9, 0);
  });
  EXPECT_EQ(message, "RunawayTrace");
  EXPECT_EQ(type->kind, KindTree);
  EXPECT_EQ(range->kind, KindTree);
}

// At level 2 a set prints only its number; from level 3 it lists its members newest first, and
// depths 2 and 1 both cut the list after the first member with "..".
TEST_F(Printer, SetsShowTheirMembersFromLevelThree) {
  Node* pair = nullptr;
  Node* single = nullptr;
  addset(3, nullptr, &single);  // set 1 = {3}
  addset(5, single, &pair);     // set 2 = {5, 3}
  std::string text = Traced(2, [&] {
    PrintTree(pair, 3, 99);
    TracePrint("|");
    TraceLevel = 3;
    PrintTree(pair, 3, 99);
    TracePrint("|");
    PrintTree(pair, 2, 99);
    TracePrint("|");
    PrintTree(pair, 1, 99);
    TracePrint("|");
    PrintTree(single, 1, 99);
  });
  EXPECT_EQ(text, "<2>|<2{ 5 3}>|<2{ 5..}>|<2{ 5..}>|<1{ 3}>");
}

// WatchTree gives 0 for 10 and -1 and 1 for 4. The watched tree prints with "{4}", in full only
// once 120 lines passed since its last full print: after 119 it is still "..", one more line gives
// the full form. Watching again in slot 4 or tracing at level 3 also gives the full form; a slot 1
// watch adds "{1}" but stays short, and null watches clear both prefixes.
TEST_F(Printer, WatchedTreePrintsInFullOncePer120Lines) {
  Node* t = Tree(kCn, MakeIntLeaf(5), {});
  EXPECT_EQ(WatchTree(t, 10), 0);
  EXPECT_EQ(WatchTree(t, -1), 0);
  EXPECT_EQ(WatchTree(t, 4), 1);
  auto lines = [](int n) {
    for (int i = 0; i < n; i++) TraceNewline();
  };
  std::string text = Traced(2, [&] {
    PrintTree(t, 1, 99);
    TracePrint("|");
    PrintTree(t, 1, 99);
    TracePrint("|");
    lines(119);
    PrintTree(t, 1, 99);
    TracePrint("|");
    lines(1);
    PrintTree(t, 1, 99);
    TracePrint("|");
    WatchTree(t, 4);
    PrintTree(t, 1, 99);
    TracePrint("|");
    TraceLevel = 3;
    PrintTree(t, 1, 99);
    TracePrint("|");
    TraceLevel = 2;
    WatchTree(t, 1);
    PrintTree(t, 1, 99);
    TracePrint("|");
    WatchTree(t, 1);
    PrintTree(t, 1, 99);
    TracePrint("|");
    WatchTree(nullptr, 1);
    WatchTree(nullptr, 4);
    TraceNewline();  // a fresh line: the blank in the print would fold a long one
    PrintTree(t, 1, 99);
  });
  std::string full = "<cn >%<int 5>";
  std::string expected = "{4}" + full + "|{4}..|" + std::string(119, '\n') + "{4}..|" +
                         "\n{4}" + full + "|{4}" + full + "|{4}<cn=138 >%<int 5>|" +
                         "{1}{4}..|{1}{4}..|\n" + full;
  EXPECT_EQ(text, expected);
}

// Three cells: hello (30) = 1, world (33) = 2, third (36) = 3, all at level 0.
Node* ThreeCells() {
  InternText("hello", 1);
  InternText("world", 1);
  InternText("third", 1);
  Node* a = nullptr;
  Node* b = nullptr;
  Node* c = nullptr;
  into(30, nullptr, MakeIntLeaf(1), &a);
  into(33, a, MakeIntLeaf(2), &b);
  into(36, b, MakeIntLeaf(3), &c);
  return c;
}

// Printed from the head, the list nests so hello, the oldest, appears first; at depth 3 hello's
// value is already cut to "<..>", and at depth 2 hello itself becomes "<..>" leaving only world
// and third.
TEST_F(Printer, SymbolListsPrintOldestCellFirstWithinTheDepth) {
  ScopesOpened = 0;
  Node* list = ThreeCells();
  std::string text = Traced(1, [&] {
    PrintTree(list, 3, 0);
    TracePrint("|");
    PrintTree(list, 2, 0);
  });
  EXPECT_EQ(text,
            "\n<\n<\n<\n<>\n:hello\n. <..>>\n:world\n. <int 2>>\n:third\n. <int 3>>|"
            "\n<\n<\n<..>\n:world\n. <..>>\n:third\n. <int 3>>");
}

// ScopesOpened is reset first; before open runs a cell prints ": -4", afterwards cells print their
// level first, " 1: 0" for the opened scope's cell and " 1: 5" for the new one.
TEST_F(Printer, CellsShowTheirLevelOnceAScopeWasOpened) {
  ScopesOpened = 0;
  Node* inner = nullptr;
  Node* list = nullptr;
  into(-4, nullptr, nullptr, &list);
  std::string text = Traced(0, [&] {
    PrintTree(list, 2, 99);
    open(list, &inner);
    into(5, inner, MakeIntLeaf(6), &list);
    TracePrint("|");
    PrintTree(list, 2, 99);
  });
  EXPECT_EQ(text, "<<>\n: -4<>>|<<<..>\n 1: 0<>>\n 1: 5<int 6>>");
}

// DumpTable goes from the newest cell to the oldest, each cell on its own lines with older cells
// cut to "<..>", ends with "<>" and returns 1, also for an empty list.
TEST_F(Printer, DumpTableListsEveryCellOnItsOwnLines) {
  ScopesOpened = 0;
  Node* list = ThreeCells();
  int result = 0;
  int empty = 0;
  std::string text = Traced(0, [&] {
    result = DumpTable(list);
    TracePrint("|");
    empty = DumpTable(nullptr);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(text,
            "\n<<..>\n:third\n. <int 3>>\n<<..>\n:world\n. <int 2>>\n<<>\n:hello\n. <int 1>>"
            "\n<>|\n<>");
}

// At level 1 a cell's value prints only one tree deep, at level 2 to the full depth 9 given.
TEST_F(Printer, CellValuesGoDeeperAtHigherLevels) {
  ScopesOpened = 0;
  Node* deep = Tree(kTy, nullptr, {Tree(kTy, nullptr, {Tree(kTy, nullptr, {MakeIntLeaf(1)})})});
  Node* list = nullptr;
  into(-1, nullptr, deep, &list);
  std::string text = Traced(1, [&] {
    PrintTree(list, 9, 99);
    TracePrint("|");
    TraceLevel = 2;
    PrintTree(list, 9, 99);
  });
  EXPECT_EQ(text, "<<>\n: -1<ty <..>>>|<<>\n: -1<ty <ty <ty <..>>>>>");
}

// TraceEnv prints a list in full the first time and as only its newest cell after that, each
// followed by ";"; at level 1 it prints only ";" but still records the list in LastTracedEnv.
TEST_F(Printer, TraceEnvPrintsAListInFullThenShort) {
  ScopesOpened = 0;
  Node* list = ThreeCells();
  Node* other = nullptr;
  into(-2, nullptr, nullptr, &other);
  std::string text = Traced(2, [&] {
    TraceEnv(list);
    TracePrint("|");
    TraceEnv(list);
    TracePrint("|");
    TraceLevel = 1;
    TraceEnv(other);
  });
  EXPECT_EQ(text,
            "\n<\n<\n<\n<>\n:hello\n. <..>>\n:world\n. <int 2>>\n:third\n. <int 3>>;|"
            "<<..>\n:third<..>>;|;");
  EXPECT_EQ(LastTracedEnv, other);
}

// TraceTree prints after a blank at level 1, and on a fresh line with a trailing comma at level 2.
TEST_F(Printer, TraceTreeByLevel) {
  Node* five = MakeIntLeaf(5);
  std::string text = Traced(1, [&] {
    TraceTree(five);
    TracePrint("|");
    TraceLevel = 2;
    TraceTree(five);
  });
  EXPECT_EQ(text, " <int 5>| \n<int 5>,");
}

// PrintFunctor prints the name for a valid code and nothing at all for any other.
TEST_F(Printer, FunctorNamesAndNothingForOtherCodes) {
  std::string text = Traced(0, [] {
    for (int32_t code : {96, 138, 492, 0, 1, -1, 97, 495}) {
      PrintFunctor(code);
      TracePrint("|");
    }
  });
  EXPECT_EQ(text, "no|cn|ze||||||");
}

}  // namespace
