// Trees written as text, for tables of test cases: ParseTree reads the notation, ShowTree
// writes it back.
//
//   f{s0}(c1, c2, ...)   a TreeNode: two-letter functor f, slot 0 s0, children c1.. in order;
//                        arity = the number of children written (at most 8)
//   f() or f             a node without children (ShowTree writes f())
//   {n}                  slot 0: an IntLeaf holding n (a signed 32-bit decimal)
//   {"word"}             slot 0: an IntLeaf holding the string number of word, interned as a
//                        word (kind 1) as the scanner interns identifiers
//   {} or {-} or none    slot 0 empty
//   {tree}               slot 0 holding a whole tree, e.g. mt{ty{"int"}(...)}(e, ty{...}())
//   -                    an empty child (or an empty tree at the top)
//   {n} as a child       a bare IntLeaf child
//   #1=x ... #1          label and reference: both denote the same node object. A reference
//                        may appear inside the labelled node itself (cycles, e.g.
//                        #1=ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), #1))), never before it.
//   $name                a node handed in by the caller through `names` (e.g. $int for the
//                        built-in int type), the very object, not a copy
//
// Blanks between tokens are ignored. Bad text (an unknown functor, more than 8 children, an
// unknown label or name, trailing text, a number out of range) throws std::invalid_argument,
// which fails the calling test with the position of the fault.
//
// ShowTree writes a tree in the canonical form: no blanks except after ",", f() for a node
// without children, nothing in braces for an empty slot 0. A node (TreeNode or symbol-list
// cell) met more than once is labelled #1=, #2=, ... at its first appearance, in the order of
// appearance, and written as #n afterwards, so shared and cyclic trees print finitely and
// ShowTree(ParseTree(s)) == s for canonical s. Leaves are never labelled: a shared IntLeaf
// prints its value at every place (test leaf identity with pointers).
//
// How an IntLeaf in slot 0 prints: in slot 0 of the name-carrying functors ty, cl, vr, df, fn
// and pk, a value that is a string number given out prints as its word in quotes
// (ty{"int"}); every other value, and every IntLeaf elsewhere, prints as its number (cn{48}(),
// sz{2}(), fn{3}() for a MagicCode). A node found in `names` prints as $name and is not
// entered. A symbol list prints as [key=value, ...], newest cell first, a key that is a
// string number as its word in quotes, a level mark (key 0) as ^, and a shared tail as
// "| #n=[...]" or "| #n"; ParseTree does not read symbol lists (build them with `into`).
// Other kinds of leaves print as ?kN{value}.
//
// ParseTree makes its nodes as Build and MakeIntLeaf do (counted), with the trace level held
// at 0 so that no "*Build" lines reach the trace. The string tables must be set up
// (InitRuntime, e.g. through testsupport::FreshRun).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

struct Node;

namespace testsupport {

using TreeNames = std::map<std::string, Node*, std::less<>>;

Node* ParseTree(std::string_view text);
Node* ParseTree(std::string_view text, const TreeNames& names);

std::string ShowTree(Node* t);
std::string ShowTree(Node* t, const TreeNames& names);

}  // namespace testsupport
