// The constant pool: blocks oldest first, sizes, word and byte elements, the root's marker,
// and the addresses written into the tk nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "runtime/tree.h"
#include "tests/support/code_image.h"
#include "tests/support/image_run.h"
#include "tests/support/tree_notation.h"

using testsupport::ImageHex;
using testsupport::ImageRun;
using testsupport::ParseTree;
using testsupport::ShowTree;

namespace {

// The address ConstantPool writes into a tk node, read back through LeafVal; the result stays 0 if
// LeafVal sets nothing.
int32_t Annotation(Node* t) {
  int32_t v = 0;
  LeafVal(t, &v);
  return v;
}

// A root with no data still gets its FF F0 marker, at 8 and 9, so end is 10. The root's annotation
// is 12, four past its marker, where a block's data would begin.
TEST(ConstantPool, EmptyPoolIsTheRootMarker) {
  ImageRun run;
  Node* root = ParseTree("tk(-, -)");
  int32_t end = 0;
  ASSERT_EQ(ConstantPool(-1, 8, &end, root), 1);
  EXPECT_EQ(end, 10);
  EXPECT_EQ(ImageHex(8, 11), "FF F0 00");
  EXPECT_EQ(ShowTree(root), "tk{12}(-, -)");
}

// Blocks are laid out oldest first. The table is at 8: marker, length 4, then words 1 and 2,
// innermost element first. The string follows at 16 and the root marker at 24. Each tk gets its
// block start plus 4, so 12, 20 and 28.
TEST(ConstantPool, TableThenStringLiteral) {
  ImageRun run;
  // t = {1, 2} declared before the literal "hi"; the root holds the newest entry.
  Node* root = ParseTree(
      "tk(tk(tk(-, in{2}(in{1}(sz()))), ch{105}(ch{104}(sz())), st{30}()))");
  Node* string = AsTree(root)->slot[1];
  Node* table = AsTree(string)->slot[1];
  int32_t end = 0;
  ASSERT_EQ(ConstantPool(-1, 8, &end, root), 1);
  EXPECT_EQ(end, 26);
  EXPECT_EQ(ImageHex(8, 16), "FF F0 00 04 00 01 00 02");
  EXPECT_EQ(ImageHex(16, 24), "FF F0 00 04 00 68 00 69");
  EXPECT_EQ(ImageHex(24, 26), "FF F0");
  EXPECT_EQ(ShowTree(table), "tk{12}(-, in{2}(in{1}(sz())))");
  EXPECT_EQ(ShowTree(string), "tk{20}(tk{12}(-, in{2}(in{1}(sz()))), ch{105}(ch{104}(sz())))");
  EXPECT_EQ(AsTree(root)->slot[1], string);  // rewritten in place
  EXPECT_EQ(Annotation(root), 28);
}

// Byte elements keep only their low byte (300 gives 2C, -1 gives FF). The three-byte block
// therefore ends at 106, and the next marker starts at the odd address 107 with no padding. The
// empty string still takes a marker and a zero length, from 113 to 116.
TEST(ConstantPool, ByteElementsAndOddBlocks) {
  ImageRun run;
  // bytes {7, -1, 300}, then words {-2}, then an empty string.
  Node* root = ParseTree(
      "tk(tk(tk(tk(-, bt{300}(bt{-1}(bt{7}(sz())))), in{-2}(sz())), sz(), st{30}()))");
  int32_t end = 0;
  ASSERT_EQ(ConstantPool(-1, 100, &end, root), 1);
  EXPECT_EQ(ImageHex(100, end), "FF F0 00 03 07 FF 2C FF F0 00 02 FF FE FF F0 00 00 FF F0");
  EXPECT_EQ(end, 119);
  Node* empty = AsTree(root)->slot[1];
  Node* words = AsTree(empty)->slot[1];
  Node* bytes = AsTree(words)->slot[1];
  EXPECT_EQ(Annotation(bytes), 104);
  EXPECT_EQ(Annotation(words), 111);  // the marker at the odd address 107
  EXPECT_EQ(Annotation(empty), 117);  // no data: the root's marker follows
}

// For 1000 words, the marker is at 10 and the length 2000 (07 D0) at 12. Elements run from 14 to
// 2013, with the last one, 1000, at 2012. The root marker follows, so end is 2016.
TEST(ConstantPool, LongTable) {
  ImageRun run;
  std::string text = "sz()";
  for (int i = 1; i <= 1000; ++i) text = "in{" + std::to_string(i) + "}(" + text + ")";
  Node* root = ParseTree("tk(tk(-, " + text + "))");
  int32_t end = 0;
  ASSERT_EQ(ConstantPool(-1, 10, &end, root), 1);
  EXPECT_EQ(end, 10 + 4 + 2000 + 2);
  EXPECT_EQ(ImageHex(10, 18), "FF F0 07 D0 00 01 00 02");
  EXPECT_EQ(ImageHex(2012, 2016), "03 E8 FF F0");
}

// A root that is no tk, or a table holding an element of another functor, makes ConstantPool
// answer 0 and leaves end as it was.
TEST(ConstantPool, OtherTreesFail) {
  ImageRun run;
  int32_t end = -7;
  EXPECT_EQ(ConstantPool(0, 10, &end, ParseTree("cn{3}()")), 0);
  EXPECT_EQ(ConstantPool(0, 10, &end, ParseTree("tk(-, in{1}(cn()))")), 0);
  EXPECT_EQ(end, -7);
}

// Starting 8 bytes below ScratchStart, the two-word table takes 8 bytes and the root marker 2
// more, running past ScratchStart. That ends the compile with the too-much-code message.
TEST(ConstantPool, MustEndBelowTheScratchWords) {
  ImageRun run;
  Node* root = ParseTree("tk(tk(-, in{1}(in{2}(sz()))))");
  EXPECT_EQ(run.Failure([&] {
    int32_t end = 0;
    ConstantPool(-1, ScratchStart - 8, &end, root);
  }),
            "\r\nToo much code @32758\r\nNested error");
}

}  // namespace
