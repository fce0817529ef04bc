// Symbol lists: binding, scope levels, lookups by key and by position, and their trace lines.
#include <gtest/gtest.h>

#include <string>

#include "runtime/driver.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"
#include "tests/runtime/test_tree_support.h"

namespace {

using rtlibtest::LibRun;
using SymbolLists = LibRun;

// Lets the tests read a node's level, key, value and next link as a list cell.
EnvCell* Cell(Node* n) { return AsEnv(n); }

TEST_F(SymbolLists, FirstCellsOfAnEmptyList) {
  Node* value = MakeIntLeaf(1);
  Node* bound = nullptr;
  Node* opened = nullptr;
  int32_t before = NodeCount;
  // into on a null list makes one cell at level 0, and open on a null list makes a level-start
  // cell at level 1 with key 0 and a null value. That makes two new nodes, and ScopesOpened counts
  // the open.
  EXPECT_EQ(into(40, nullptr, value, &bound), 1);
  EXPECT_EQ(open(nullptr, &opened), 1);
  EXPECT_EQ(NodeCount, before + 2);
  ASSERT_NE(Cell(bound), nullptr);
  EXPECT_EQ(Cell(bound)->level, 0);
  EXPECT_EQ(Cell(bound)->key, 40);
  EXPECT_EQ(Cell(bound)->value, value);
  EXPECT_EQ(Cell(bound)->next, nullptr);
  ASSERT_NE(Cell(opened), nullptr);
  EXPECT_EQ(Cell(opened)->level, 1);
  EXPECT_EQ(Cell(opened)->key, 0);
  EXPECT_EQ(Cell(opened)->value, nullptr);
  EXPECT_EQ(ScopesOpened, 1);
}

TEST_F(SymbolLists, SecondBindingOfAKeyAtOneLevelIsRefused) {
  Node* list = nullptr;
  into(40, nullptr, MakeIntLeaf(1), &list);
  into(-4, list, MakeIntLeaf(2), &list);
  Node* held = list;
  int32_t before = NodeCount;
  Node* out = held;
  // Key 40 is already bound at this level under the -4 cell, so into returns 0, sets out to null,
  // adds no cell and leaves the held list as it was.
  EXPECT_EQ(into(40, held, MakeIntLeaf(3), &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(NodeCount, before + 1);  // only the value leaf
  Node* v = nullptr;
  int32_t level = -1;
  EXPECT_EQ(From(40, held, &v, &level), 1);
  EXPECT_EQ(AsLeaf(v)->value, 1);
  EXPECT_EQ(Cell(held)->key, -4);
}

TEST_F(SymbolLists, InnerScopeHidesTheOuterBindingUntilItIsLeft) {
  Node* outer = nullptr;
  into(40, nullptr, MakeIntLeaf(1), &outer);
  Node* inner = nullptr;
  open(outer, &inner);
  // open raises the level by one, so key 40 may be bound again at level 1. Key 43 may be bound
  // once at level 2, but a second time is refused.
  EXPECT_EQ(into(40, inner, MakeIntLeaf(2), &inner), 1);
  EXPECT_EQ(into(43, inner, MakeIntLeaf(3), &inner), 1);
  Node* deeper = nullptr;
  open(inner, &deeper);
  EXPECT_EQ(into(43, deeper, MakeIntLeaf(4), &deeper), 1);
  EXPECT_EQ(into(43, deeper, MakeIntLeaf(5), &deeper), 0);

  Node* v = nullptr;
  int32_t level = -1;
  EXPECT_EQ(From(40, inner, &v, &level), 1);
  EXPECT_EQ(AsLeaf(v)->value, 2);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(From(40, outer, &v, &level), 1);
  EXPECT_EQ(AsLeaf(v)->value, 1);
  EXPECT_EQ(level, 0);
  // Key 0 finds the newest level-start cell itself, with its null value.
  EXPECT_EQ(From(0, inner, &v, &level), 1);  // the newest level start
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(level, 1);
}

TEST_F(SymbolLists, FromFindsNothingWithNullAndLevelZero) {
  Node* list = nullptr;
  into(40, nullptr, MakeIntLeaf(1), &list);
  // Whether the key is missing or the list is null, From returns 0 and overwrites the value with
  // null and the level with 0.
  for (Node* l : {list, static_cast<Node*>(nullptr)}) {
    Node* v = list;
    int32_t level = 9;
    EXPECT_EQ(From(99, l, &v, &level), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(level, 0);
  }
}

TEST_F(SymbolLists, IxFromCountsEveryCellFromTheNewest) {
  Node* list = nullptr;
  into(40, nullptr, MakeIntLeaf(1), &list);
  open(list, &list);
  into(43, list, MakeIntLeaf(2), &list);
  // cells, newest first: 43 (level 1), level start (1), 40 (0)
  const struct {
    int32_t i;
    int found;
    int32_t key;
    int32_t level;
    int32_t value;  // -1: null
  } cases[] = {
      {0, 1, 43, 1, 2}, {1, 1, 0, 1, -1}, {2, 1, 40, 0, 1}, {3, 0, 77, 0, -1}, {-1, 0, 77, 0, -1},
  };
  for (const auto& c : cases) {
    Node* v = list;
    int32_t level = 9;
    int32_t key = 77;
    // ixFrom counts every cell from the newest, level starts included. An index past the end or a
    // negative index returns 0, nulls the value, zeroes the level and leaves the key as it was.
    EXPECT_EQ(ixFrom(c.i, list, &v, &level, &key), c.found) << c.i;
    EXPECT_EQ(key, c.key) << c.i;
    EXPECT_EQ(level, c.level) << c.i;
    EXPECT_EQ(v == nullptr ? -1 : AsLeaf(v)->value, c.value) << c.i;
  }
}

TEST_F(SymbolLists, IntoAndOpenTraceLines) {
  InternText("hello", WordKind);
  Node* list = nullptr;
  std::string text = Traced(1, [&] {
    into(30, nullptr, MakeIntLeaf(5), &list);
    Node* refused = nullptr;
    into(30, list, MakeIntLeaf(6), &refused);
    open(list, &list);
    TraceNewline();
    into(-3, list, nullptr, &list);
  });
  // A key that numbers an interned string is followed by its text. A refused binding adds "=F",
  // and open writes its level-start cell as a key-0 binding followed by "*open+1*".
  EXPECT_EQ(text,
            "*into: 30 'hello', 0, <int 5>\n"
            "*into: 30 'hello', 0,=F, <int 6>\n"
            "*into: 0, 1, <>\n"
            "*open+1*\n"
            "*into: -3, 1, <>\n");
}

TEST_F(SymbolLists, FromAndIxFromTraceLinesAtLevelTwo) {
  ScopesOpened = 0;
  InternText("hello", WordKind);
  Node* list = nullptr;
  into(30, nullptr, MakeIntLeaf(5), &list);
  Node* v = nullptr;
  int32_t level = 0;
  int32_t key = 0;
  std::string text = Traced(2, [&] {
    From(30, list, &v, &level);
    From(99, list, &v, &level);
    From(99, nullptr, &v, &level);
    ixFrom(0, list, &v, &level, &key);
    ixFrom(1, list, &v, &level, &key);
    // At trace level 1 From and ixFrom write nothing, so the text ends with the second ixFrom
    // line.
    TraceLevel = 1;
    From(30, list, &v, &level);
    ixFrom(0, list, &v, &level, &key);
  });
  // At level 2 the searched list is written in tree form. A hit adds "= level" with the key and
  // value, and a miss adds "=F"; a null list writes no list.
  EXPECT_EQ(text,
            "*From: 30 'hello',\n<\n<>\n:hello\n. <int 5>>; = 0, \n<int 5>,\n"
            "*From: 99,<<>\n:hello<..>>; =F\n"
            "*From: 99, =F\n"
            "*ixFrom: 0,<<>\n:hello<..>>; = 0: 30 'hello', \n<int 5>,\n"
            "*ixFrom: 1,<<>\n:hello<..>>; =F\n");
}

}  // namespace
