// Reading and writing trees in the notation of the test tables (see tree_notation.h).
#include "tests/support/tree_notation.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/functors.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/tree.h"

namespace testsupport {
namespace {

// The functor code of a two-letter name, or -1.
int32_t CodeOfName(std::string_view name) {
  // Each functor name takes three characters of FunctorNames, and codes step by three from
  // FirstFunctorCode, so the name at index 2 gives FirstFunctorCode + 6; names that are not two
  // characters long never match.
  for (int32_t i = 0; i < FunctorCount; i++) {
    if (name.size() == 2 && FunctorNames[3 * i] == name[0] && FunctorNames[3 * i + 1] == name[1]) {
      return FirstFunctorCode + 3 * i;
    }
  }
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Holds the trace level at 0 while the reader builds its nodes.
struct QuietTrace {
  // The member initializer runs before the constructor body, so saved holds the caller's level
  // before it is zeroed; the destructor puts it back even when the reader throws.
  int32_t saved = TraceLevel;
  QuietTrace() { TraceLevel = 0; }
  ~QuietTrace() { TraceLevel = saved; }
};

class Reader {
 public:
  Reader(std::string_view text, const TreeNames* names) : text_(text), names_(names) {}

  // A tree parsed into labels_ stays there, so each Reader reads exactly one whole text.
  Node* Whole() {
    Node* t = Child();
    Blanks();
    if (pos_ != text_.size()) Fail("text after the tree");
    return t;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument("ParseTree: " + what + " at offset " + std::to_string(pos_) +
                                " of \"" + std::string(text_) + "\"");
  }

  void Blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  // Peek skips blanks but Digits and the name and word scanners read raw characters, so "- 5" and
  // "$ x" fail while "( 5" reads fine.
  char Peek() {
    Blanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  bool Eat(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  void Expect(char c) {
    if (!Eat(c)) Fail(std::string("'") + c + "' expected");
  }

  // The check after each digit keeps v at most 2^32 plus one more digit, far below the int64
  // limit; callers narrow the range themselves.
  int64_t Digits() {
    if (pos_ >= text_.size() || !IsDigit(text_[pos_])) Fail("digits expected");
    int64_t v = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      v = v * 10 + (text_[pos_++] - '0');
      if (v > (int64_t{1} << 32)) Fail("number too large");
    }
    return v;
  }

  int32_t Number() {
    const bool negative = Eat('-');
    // Digits allows 2147483648, so "-2147483648" negates to INT32_MIN and passes, while
    // "2147483648" fails the range check.
    const int64_t v = negative ? -Digits() : Digits();
    if (v < INT32_MIN || v > INT32_MAX) Fail("number outside 32 bits");
    return static_cast<int32_t>(v);
  }

  int32_t Word() {
    Expect('"');
    std::string word;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // A backslash takes the next character literally, matching AppendWord's escapes; a backslash
      // as the last character stays itself and then fails as unterminated.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      word += text_[pos_++];
    }
    if (pos_ >= text_.size()) Fail("unterminated word");
    ++pos_;
    if (word.empty()) Fail("empty word");
    const int32_t s = InternText(word.c_str(), WordKind);
    // InternText is checked by reading the word back, so an intern that gave a different or no
    // string number is caught here rather than producing a wrong leaf.
    if (!IsStringNumber(s) || StringText(s) != word) Fail("word not interned (string tables full?)");
    return s;
  }

  int32_t LabelNumber() {
    const int64_t n = Digits();
    if (n > INT32_MAX) Fail("label number too large");
    return static_cast<int32_t>(n);
  }

  // A child: "-", a leaf {..}, or an item.
  Node* Child() {
    // A child in braces may only be a leaf or empty, so "{}" or "{-}" as a child also gives
    // nullptr.
    if (Eat('-')) return nullptr;
    if (Peek() == '{') {
      ++pos_;
      Node* leaf = SlotItem();
      if (leaf != nullptr && AsLeaf(leaf) == nullptr) Fail("only a leaf may stand in braces as a child");
      Expect('}');
      return leaf;
    }
    return Item(false);
  }

  // The inside of slot-0 braces: empty, "-", a number, a word or an item.
  Node* SlotItem() {
    const char c = Peek();
    if (c == '}') return nullptr;
    // A '-' followed by a digit is a negative number, not the empty mark: "{-}" is empty, "{-3}"
    // is an IntLeaf of -3.
    if (c == '-' && pos_ + 1 < text_.size() && !IsDigit(text_[pos_ + 1])) {
      ++pos_;
      return nullptr;
    }
    return Item(true);
  }

  // [#n=] node | #n | $name; in slot 0 also [#n=] number | word.
  Node* Item(bool leafAllowed) {
    int32_t label = -1;
    if (Eat('#')) {
      label = LabelNumber();
      // "#n" without "=" is a reference and must name an already-defined label; a label is defined
      // once per text.
      if (!Eat('=')) {
        auto it = labels_.find(label);
        if (it == labels_.end()) Fail("label #" + std::to_string(label) + " used before its definition");
        return it->second;
      }
      if (labels_.count(label) != 0) Fail("label #" + std::to_string(label) + " defined twice");
    }
    const char c = Peek();
    Node* made = nullptr;
    if (c == '$') {
      ++pos_;
      const size_t start = pos_;
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
      const std::string_view name = text_.substr(start, pos_ - start);
      if (name.empty()) Fail("name expected after '$'");
      if (names_ == nullptr) Fail("no names handed in for $" + std::string(name));
      auto it = names_->find(name);
      if (it == names_->end()) Fail("unknown name $" + std::string(name));
      made = it->second;
    } else if (leafAllowed && (c == '-' || IsDigit(c))) {
      made = MakeIntLeaf(Number());
    } else if (leafAllowed && c == '"') {
      made = MakeIntLeaf(Word());
    } else if (IsLetter(c)) {
      // Tree records its own label before reading its parts, so it returns directly instead of
      // reaching the registration below.
      return Tree(label);
    } else {
      Fail("a tree expected");
    }
    if (label >= 0) labels_[label] = made;
    return made;
  }

  // f [{slot 0}] [( children )]. The node exists before its parts are read, so that a
  // reference to its label inside them finds it.
  Node* Tree(int32_t label) {
    // The caller has already checked the first character is a letter; here the second must be a
    // letter and a third name character is rejected, so "abc" fails rather than reading "ab".
    if (pos_ + 2 > text_.size() || !IsLetter(text_[pos_ + 1])) Fail("two-letter functor expected");
    const std::string_view name = text_.substr(pos_, 2);
    if (pos_ + 2 < text_.size() && IsNameChar(text_[pos_ + 2])) Fail("two-letter functor expected");
    const int32_t code = CodeOfName(name);
    if (code < 0) Fail("unknown functor " + std::string(name));
    pos_ += 2;
    // Build gets every part empty and arity 0; slots are filled afterwards so that a label
    // reference inside them resolves to this node.
    TreeNode* t = AsTree(Build(code, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0));
    if (label >= 0) labels_[label] = t;
    if (Eat('{')) {
      t->slot[0] = SlotItem();
      Expect('}');
    }
    if (Eat('(')) {
      int32_t n = 0;
      if (!Eat(')')) {
        do {
          // The check comes before the increment, so slots 1 to MaxArity fill and a further child
          // fails; arity is set only when parentheses were written, otherwise Build's 0 stays.
          if (n == MaxArity) Fail("more than 8 children");
          t->slot[++n] = Child();
        } while (Eat(','));
        Expect(')');
      }
      t->arity = n;
    }
    return t;
  }

  std::string_view text_;
  size_t pos_ = 0;
  const TreeNames* names_;
  std::unordered_map<int32_t, Node*> labels_;
};

bool CarriesName(int32_t functor) {
  // The codes are looked up once, on the first call.
  static const int32_t kNamed[] = {FunctorCode("ty"), FunctorCode("cl"), FunctorCode("vr"),
                                   FunctorCode("df"), FunctorCode("fn"), FunctorCode("pk")};
  for (int32_t f : kNamed) {
    if (f == functor) return true;
  }
  return false;
}

void AppendWord(std::string& out, int32_t s) {
  out += '"';
  for (const char* p = StringText(s); *p != '\0'; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  out += '"';
}

class Writer {
 public:
  explicit Writer(const TreeNames* names) {
    if (names != nullptr) {
      for (const auto& [name, node] : *names) {
        // When several names denote the same node, the first in the map's name order wins; null
        // nodes are never named.
        if (node != nullptr && named_.count(node) == 0) named_[node] = name;
      }
    }
  }

  // Count must run first so Label knows which nodes are shared before any is written; out_
  // accumulates, so one Writer shows one tree.
  std::string Show(Node* t) {
    Count(t);
    Write(t, false);
    return out_;
  }

 private:
  // Counts the references to each node and symbol-list cell, entering each once.
  void Count(Node* t) {
    std::vector<Node*> stack{t};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // Named nodes are neither counted nor walked, and leaves match neither branch below, so
      // neither is ever labelled.
      if (n == nullptr || named_.count(n) != 0) continue;
      if (TreeNode* tree = AsTree(n)) {
        // The post-increment enters a node only on its first visit, which keeps cycles from
        // looping and yields counts above 1 for shared nodes.
        if (seen_[n]++ > 0) continue;
        for (int32_t i = Arity(tree); i >= 0; i--) stack.push_back(tree->slot[i]);
      } else if (EnvCell* cell = AsEnv(n)) {
        if (seen_[n]++ > 0) continue;
        stack.push_back(cell->next);
        stack.push_back(cell->value);
      }
    }
  }

  static int32_t Arity(TreeNode* t) {
    // The arity is clamped to 0..MaxArity so a malformed node cannot index past its slots.
    return t->arity < 0 ? 0 : (t->arity > MaxArity ? MaxArity : t->arity);
  }

  // Writes "#n" for a node printed before and gives true; writes "#n=" before the first print
  // of a shared node.
  bool Label(Node* n) {
    auto done = labels_.find(n);
    if (done != labels_.end()) {
      out_ += "#" + std::to_string(done->second);
      return true;
    }
    if (seen_[n] > 1) {
      // Numbers are given at write time, not count time, so they follow the order of first
      // appearance: a node met twice prints "#1=ty(...)" and later "#1".
      const int32_t number = ++lastLabel_;
      labels_[n] = number;
      out_ += "#" + std::to_string(number) + "=";
    }
    return false;
  }

  void Write(Node* t, bool inSlot0) {
    if (t == nullptr) {
      if (!inSlot0) out_ += "-";
      return;
    }
    auto name = named_.find(t);
    if (name != named_.end()) {
      out_ += "$" + name->second;
      return;
    }
    if (TreeNode* tree = AsTree(t)) {
      if (Label(t)) return;
      const char* fname = FunctorName(tree->functor);
      // A functor without a name prints as "?" and its code, which ParseTree does not read back.
      out_ += fname != nullptr ? std::string(fname, 2) : "?" + std::to_string(tree->functor);
      if (tree->slot[0] != nullptr) {
        out_ += "{";
        Leaf* leaf = AsLeaf(tree->slot[0]);
        // Only an IntLeaf in slot 0 of a name-carrying functor whose value is a string number
        // prints as a quoted word; ty{48} with 48 not a string number prints as a number.
        if (leaf != nullptr && leaf->kind == KindIntLeaf && CarriesName(tree->functor) &&
            IsStringNumber(leaf->value)) {
          AppendWord(out_, leaf->value);
        } else {
          Write(tree->slot[0], true);
        }
        out_ += "}";
      }
      out_ += "(";
      for (int32_t i = 1; i <= Arity(tree); i++) {
        if (i > 1) out_ += ", ";
        Write(tree->slot[i], false);
      }
      out_ += ")";
      return;
    }
    if (AsEnv(t) != nullptr) {
      WriteList(t);
      return;
    }
    Leaf* leaf = AsLeaf(t);
    if (leaf != nullptr && leaf->kind == KindIntLeaf) {
      // A bare IntLeaf child is braced so it reads back through Child's leaf-in-braces form.
      out_ += inSlot0 ? std::to_string(leaf->value) : "{" + std::to_string(leaf->value) + "}";
      return;
    }
    out_ += "?k" + std::to_string(t->kind);
    if (leaf != nullptr) out_ += "{" + std::to_string(leaf->value) + "}";
  }

  void WriteList(Node* list) {
    if (Label(list)) return;
    out_ += "[";
    EnvCell* cell = AsEnv(list);
    for (;;) {
      if (cell->key == 0) {
        out_ += "^";
      } else {
        if (IsStringNumber(cell->key)) {
          AppendWord(out_, cell->key);
        } else {
          out_ += std::to_string(cell->key);
        }
        out_ += "=";
        Write(cell->value, false);
      }
      Node* next = cell->next;
      if (next == nullptr) break;
      // The walk stops at a tail that is not a cell, is shared or is named, and hands it to Write
      // so it gets its label or $name after " | ".
      if (AsEnv(next) == nullptr || seen_[next] > 1 || named_.count(next) != 0) {
        out_ += " | ";
        Write(next, false);
        break;
      }
      out_ += ", ";
      cell = AsEnv(next);
    }
    out_ += "]";
  }

  std::unordered_map<Node*, std::string> named_;
  std::unordered_map<Node*, int32_t> seen_;
  std::unordered_map<Node*, int32_t> labels_;
  int32_t lastLabel_ = 0;
  std::string out_;
};

}  // namespace

// The QuietTrace lives to the end of the parse, so Build's trace lines are held back for every
// node made.
Node* ParseTree(std::string_view text) {
  QuietTrace quiet;
  return Reader(text, nullptr).Whole();
}

Node* ParseTree(std::string_view text, const TreeNames& names) {
  QuietTrace quiet;
  return Reader(text, &names).Whole();
}

std::string ShowTree(Node* t) { return Writer(nullptr).Show(t); }

std::string ShowTree(Node* t, const TreeNames& names) { return Writer(&names).Show(t); }

}  // namespace testsupport
