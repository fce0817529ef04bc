// Steps shared by the generation rules of the driver, expressions and storage access.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "codegen/pending.h"
#include "rules/frame.h"

struct Node;

namespace codegen {

// Child i (1..8) of t, empty when t is no TreeNode or i lies beyond its arity: a node rebuilt
// in place with a smaller arity keeps its old slots, which are no longer its children.
Node* Child(Node* t, int32_t i);

// The trace option: at trace level 1 and above t is shown (TreeSee) at level 1, then the
// level is restored. Writes no code; always matches.
bool TraceOption(RuleBase& r, Node* t);

// Opcode bytes written one after the other from at (PutBy each); next is the address after.
bool PutBytes(std::initializer_list<int32_t> bytes, int32_t at, int32_t* next);

}  // namespace codegen

// The rule files that include this header read trees and pending lists and write code through
// these names unqualified.
using codegen::Child;
using codegen::PutBytes;
using codegen::TraceOption;
using pending::Is;
using pending::Part;
using pending::Value;
