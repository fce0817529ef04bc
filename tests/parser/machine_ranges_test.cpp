// Random expressions over values of every type, held to what the test machine computes.
// The leaves are int, char, boolean and byte locals, globals and parameters, fields, elements
// and call results, whose words hold arbitrary 16-bit values: an int array taken as a char,
// boolean or byte array fills them, and POKE fills the byte variables. The operators are all
// of the int, boolean and char ones, with ORD, CHR, LENGTH, PEEK and mmPEEK; the constants
// include shift counts below 0 and from 16 up, -32768, 32767, 65535 and values beyond 16
// bits, and parts of one value such as (ORD(c) >> 8) or (((x | 16384) >>> -1) >> 31).
// Two properties, for random words:
// - every range that may decide (exactness.h: exact or constant, and not typed) holds the
//   value that the machine computes; a constant's range is its 32-bit value;
// - a program that shows the expression, indexes a table with it or tests it in if and while
//   prints what the machine computes there, and a compile refused with "Divide by zero" has
//   a divisor that is 0 whatever the words hold.
// What the machine computes: each operator on 16-bit words (a negative shift count shifts
// the other way, && and || are the words' bits), a part made of constants alone its 32-bit
// value cut to 16 bits, CHR the low 8 bits, and && or || with a side that decides the result
// by its value (false for &&, true for ||: a constant side, or one whose range decides) that
// side's value. Beside a side that does not decide, such as true in b && true, the other
// side's word counts as it is: b && true is b AND 1, 0 for a boolean holding 2. The boolean
// constants are true, false, named constants (TT, FF) and constant parts such as (!false),
// which join typed booleans by && and || on either side.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "parser/exactness.h"
#include "runtime/fatal.h"
#include "tests/support/expr_bench.h"
#include "tests/support/machine.h"
#include "tests/support/machine_words.h"
#include "tests/support/scratch_run.h"

namespace {

using testsupport::Hex16;
using testsupport::Word16;

enum class Kind { Int, Char, Bool, Byte };

// The program's words: an int array of kWords elements, which the leaves read.
constexpr int kWords = 20;
using Words = std::vector<int32_t>;

// A leaf that reads the program's words: a whole word (int, char, boolean), or for a byte
// its high (0) or low (1) byte; a word of -1 stands for the fixed value.
struct Leaf {
  const char* text;
  Kind kind;
  int word;
  int byte;
  int32_t fixed;
};

// Where each leaf is filled is in the program (MakeProgram); the bench declares them all.
const Leaf kLeaves[] = {
    {"x", Kind::Int, 12, -1, 0},         {"y", Kind::Int, 7, -1, 0},
    {"n", Kind::Int, 0, -1, 0},          {"d.di", Kind::Int, 15, -1, 0},
    {"oa[1]", Kind::Int, 1, -1, 0},      {"a[2]", Kind::Int, 11, -1, 0},
    {"f0()", Kind::Int, 3, -1, 0},       {"f1(x)", Kind::Int, 12, -1, 0},
    {"PEEK(&n)", Kind::Int, 0, -1, 0},   {"mmPEEK(100)", Kind::Int, 6, -1, 0},
    {"LENGTH(oa)", Kind::Int, -1, -1, kWords},
    {"c", Kind::Char, 13, -1, 0},        {"c2", Kind::Char, 8, -1, 0},
    {"c3", Kind::Char, 1, -1, 0},        {"d.dc", Kind::Char, 16, -1, 0},
    {"oc[4]", Kind::Char, 4, -1, 0},     {"fch()", Kind::Char, 4, -1, 0},
    {"s[0]", Kind::Char, 0, -1, 0},
    {"p", Kind::Bool, 14, -1, 0},        {"q", Kind::Bool, 9, -1, 0},
    {"p3", Kind::Bool, 2, -1, 0},        {"d.dq", Kind::Bool, 17, -1, 0},
    {"ob[5]", Kind::Bool, 5, -1, 0},     {"fb()", Kind::Bool, 5, -1, 0},
    {"b", Kind::Byte, 19, 1, 0},         {"b2", Kind::Byte, 10, 0, 0},
    {"d.dy", Kind::Byte, 18, 0, 0},      {"oy[7]", Kind::Byte, 3, 1, 0},
    {"ba[3]", Kind::Byte, 18, 0, 0},     {"fy()", Kind::Byte, 6, 1, 0},
};

int32_t LeafValue(const Leaf& leaf, const Words& words) {
  if (leaf.word < 0) return leaf.fixed;
  const int32_t w = words[leaf.word];
  if (leaf.byte < 0) return w;
  return leaf.byte == 0 ? (w >> 8) & 255 : w & 255;
}

// ---- Expressions ----

struct Expr {
  Kind kind = Kind::Int;
  std::string op;    // "" a leaf or a constant; "ORD", "CHR", "neg", "~", "!", or binary
  int leaf = -1;     // the leaf in kLeaves, or -1 for a constant
  int32_t value = 0;  // a constant's value
  std::string text;  // a constant's text
  std::unique_ptr<Expr> a, b;
};

using ExprPtr = std::unique_ptr<Expr>;

std::string Text(const Expr& e) {
  if (e.op.empty()) return e.leaf >= 0 ? kLeaves[e.leaf].text : e.text;
  if (e.op == "ORD" || e.op == "CHR") return e.op + "(" + Text(*e.a) + ")";
  if (e.op == "neg") return "(-" + Text(*e.a) + ")";
  if (e.op == "~" || e.op == "!") return "(" + e.op + Text(*e.a) + ")";
  return "(" + Text(*e.a) + " " + e.op + " " + Text(*e.b) + ")";
}

bool HoldsVariable(const Expr& e) {
  if (e.op.empty()) return e.leaf >= 0;
  return HoldsVariable(*e.a) || (e.b && HoldsVariable(*e.b));
}

// Constants, many beyond 16 bits, whose products and shifts leave 32 bits.
constexpr int32_t kConstants[] = {0,     1,     2,     3,     7,     8,      15,     16,
                                  31,    255,   256,   1000,  32767, 32768,  -1,     -8,
                                  -300,  -32768, 65535, 65536, 70000, 40000, 46341, 1073741824};
// Shift counts below 0, within 0..15, and from 16 up.
constexpr int32_t kCounts[] = {-32768, -33, -32, -31, -17, -16, -15, -9, -8, -1, 0,
                               1,      7,   8,   15,  16,  17,  31,  32, 33, 65535, 65537};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random_); }

  // A word: often an edge (0, 1, 2 in a boolean, 259 in a char), else any 16-bit value.
  int32_t WordValue() {
    static constexpr int32_t edges[] = {0, 1, 2, 3, 128, 255, 256, 259, 16384, 32767, -32768,
                                        -1, -2, -256};
    if (Pick(2) == 0) return edges[Pick(std::size(edges))];
    return static_cast<int32_t>(Pick(65536)) - 32768;
  }
  Words MakeWords() {
    Words words(kWords);
    for (int32_t& w : words) w = WordValue();
    return words;
  }

  ExprPtr Make(Kind kind, int depth) {
    switch (kind) {
      case Kind::Bool: return BoolExpr(depth);
      case Kind::Char: return CharExpr(depth);
      default: return IntExpr(depth);
    }
  }

 private:
  static ExprPtr Constant(Kind kind, int32_t v, std::string text) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->value = v;
    e->text = std::move(text);
    return e;
  }
  static ExprPtr Number(int32_t v) {
    return Constant(Kind::Int, v, v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v));
  }
  static ExprPtr Unary(Kind kind, const char* op, ExprPtr a) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->op = op;
    e->a = std::move(a);
    return e;
  }
  static ExprPtr Binary(Kind kind, const std::string& op, ExprPtr a, ExprPtr b) {
    auto e = Unary(kind, "", std::move(a));
    e->op = op;
    e->b = std::move(b);
    return e;
  }
  ExprPtr LeafOf(Kind kind) {
    std::vector<int> choices;
    for (int i = 0; i < static_cast<int>(std::size(kLeaves)); ++i) {
      if (kLeaves[i].kind == kind) choices.push_back(i);
    }
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->leaf = choices[Pick(choices.size())];
    return e;
  }
  ExprPtr Ord(ExprPtr a) { return Unary(Kind::Int, "ORD", std::move(a)); }

  // A part whose range is one value: some rest on a char's or boolean's type or on a shift by
  // a count outside 0..15 (the machine's value may differ), some hold for any word.
  ExprPtr OneValued() {
    switch (Pick(10)) {
      case 0: return Binary(Kind::Int, ">>", Ord(LeafOf(Kind::Char)), Number(8));
      case 1: return Binary(Kind::Int, ">>>", Ord(LeafOf(Kind::Char)), Number(8));
      case 2: return Binary(Kind::Int, "/", Ord(LeafOf(Kind::Char)), Number(256));
      case 3: return Binary(Kind::Int, "/", Ord(LeafOf(Kind::Bool)), Number(2));
      case 4: return Binary(Kind::Int, ">>", Ord(LeafOf(Kind::Bool)), Number(1));
      case 5: return Binary(Kind::Int, ">>", Ord(LeafOf(Kind::Byte)), Number(8));
      case 6:
        return Binary(Kind::Int, ">>",
                      Binary(Kind::Int, ">>>",
                             Binary(Kind::Int, "|", LeafOf(Kind::Int), Number(16384)), Number(-1)),
                      Number(31));
      case 7:
        return Binary(Kind::Int, ">>",
                      Binary(Kind::Int, "*", Binary(Kind::Int, "&", LeafOf(Kind::Int), Number(255)),
                             Number(256)),
                      Number(16));
      case 8: return Binary(Kind::Int, "&", LeafOf(Kind::Int), Number(0));
      default:
        return Binary(Kind::Int, ">>",
                      Binary(Kind::Int, "&", Ord(LeafOf(Kind::Char)), Number(255)), Number(8));
    }
  }

  ExprPtr IntExpr(int depth) {
    if (depth == 0 || Pick(4) == 0) {
      switch (Pick(10)) {
        case 0: case 1: case 2: return LeafOf(Kind::Int);
        case 3: return Ord(LeafOf(Kind::Char));
        case 4: return Ord(LeafOf(Kind::Bool));
        case 5: return Ord(LeafOf(Kind::Byte));
        case 6: return Constant(Kind::Int, 10, "LENGTH(a)");
        case 7: return Number(kConstants[Pick(std::size(kConstants))]);
        default: return OneValued();
      }
    }
    static const char* const ops[] = {"neg", "~", "+", "-", "*", "/",  "%",   "&",  "|",
                                      "^",   "<<", ">>", ">>>", "/", "ORD", "ORD"};
    const std::string op = ops[Pick(std::size(ops))];
    if (op == "neg" || op == "~") return Unary(Kind::Int, op.c_str(), IntExpr(depth - 1));
    if (op == "ORD") return Ord(Pick(2) == 0 ? CharExpr(depth - 1) : BoolExpr(depth - 1));
    ExprPtr a = IntExpr(depth - 1);
    const bool shift = op == "<<" || op == ">>" || op == ">>>";
    ExprPtr b = shift && Pick(2) == 0 ? Number(kCounts[Pick(std::size(kCounts))])
                                      : IntExpr(depth - 1);
    return Binary(Kind::Int, op, std::move(a), std::move(b));
  }

  // A boolean constant of the value v: a literal, a named constant or a part made of constants
  // alone, some of which the machine would compute otherwise (3 < 40000 runs as 3 < -25536).
  ExprPtr BoolConstant(bool v) {
    static const char* const trues[] = {"true", "TT", "(!false)", "(1 < 2)", "(3 < 40000)",
                                        "(FF || TT)"};
    static const char* const falses[] = {"false", "FF", "(!TT)", "(3 > 40000)", "(0 >= 100000)",
                                         "(TT && false)"};
    return Constant(Kind::Bool, v ? 1 : 0,
                    v ? trues[Pick(std::size(trues))] : falses[Pick(std::size(falses))]);
  }

  ExprPtr BoolExpr(int depth) {
    if (depth == 0 || Pick(4) == 0) {
      if (Pick(4) != 0) return LeafOf(Kind::Bool);
      return BoolConstant(Pick(2) == 0);
    }
    static const char* const compares[] = {"<", "<=", ">", ">=", "==", "!="};
    switch (Pick(14)) {
      case 10: case 11: case 12: case 13: {
        // A constant beside a boolean, on either side; mostly the value that does not decide
        // (true for &&, false for ||), beside which the other side's word counts.
        const bool both = Pick(2) == 0;
        ExprPtr a = BoolExpr(depth - 1);
        ExprPtr b = BoolConstant(Pick(4) == 0 ? !both : both);
        if (Pick(2) == 0) std::swap(a, b);
        return Binary(Kind::Bool, both ? "&&" : "||", std::move(a), std::move(b));
      }
      case 0: return Unary(Kind::Bool, "!", BoolExpr(depth - 1));
      case 1: case 2: return Binary(Kind::Bool, "&&", BoolExpr(depth - 1), BoolExpr(depth - 1));
      case 3: case 4: return Binary(Kind::Bool, "||", BoolExpr(depth - 1), BoolExpr(depth - 1));
      case 5:
        return Binary(Kind::Bool, compares[Pick(std::size(compares))], CharExpr(depth - 1),
                      CharExpr(depth - 1));
      case 6:
        return Binary(Kind::Bool, Pick(2) == 0 ? "==" : "!=", BoolExpr(depth - 1),
                      BoolExpr(depth - 1));
      default:
        return Binary(Kind::Bool, compares[Pick(std::size(compares))], IntExpr(depth - 1),
                      IntExpr(depth - 1));
    }
  }

  ExprPtr CharExpr(int depth) {
    if (depth == 0 || Pick(3) == 0) {
      if (Pick(4) != 0) return LeafOf(Kind::Char);
      return Pick(2) == 0 ? Constant(Kind::Char, 97, "'a'") : Constant(Kind::Char, 126, "'~'");
    }
    return Unary(Kind::Char, "CHR", IntExpr(depth - 1));
  }

  std::mt19937 random_;
};

// ---- The language's value of a part made of constants alone (32 bits, counts modulo 32) ----

struct LanguageValue {
  bool defined = true;  // no division by zero
  int32_t v = 0;
};

LanguageValue Language(const Expr& e) {
  LanguageValue out;
  if (e.op.empty()) {
    out.v = e.value;
    return out;
  }
  const LanguageValue a = Language(*e.a);
  const LanguageValue b = e.b ? Language(*e.b) : LanguageValue{};
  out.defined = a.defined && b.defined;
  const std::string& op = e.op;
  if (op == "ORD") {
    out.v = a.v;
  } else if (op == "CHR") {
    out.v = a.v & 255;
  } else if (op == "!") {
    out.v = 1 - a.v;
  } else if (op == "&&" || op == "||") {
    out.v = op == "&&" ? (a.v != 0 && b.v != 0) : (a.v != 0 || b.v != 0);
  } else {
    const testsupport::OperatorValue value = testsupport::LanguageOperator(op, a.v, b.v);
    out.defined = out.defined && !value.zero;
    out.v = value.v;
  }
  return out;
}

// ---- What the compiler says of a part: its range and whether it decides (the bench) ----

struct Said {
  int32_t lo = 0;
  int32_t hi = 0;
  bool decides = false;  // the range may decide (RangeDecides)
  // The range is one value that may decide: && and || keep or drop a side by it.
  bool Decided() const { return lo == hi && decides; }
};
using SaidOf = std::map<const Expr*, Said>;

// ---- What the machine computes ----

struct MachineValue {
  bool open = false;  // a division by zero or -32768 / -1 runs
  bool zero = false;  // a division by zero runs
  int32_t v = 0;      // a 16-bit word
};

MachineValue Machine(const Expr& e, const Words& words, const SaidOf& said) {
  MachineValue out;
  if (!HoldsVariable(e)) {
    const LanguageValue lang = Language(e);
    out.open = out.zero = !lang.defined;
    out.v = Word16(lang.v);
    return out;
  }
  if (e.op.empty()) {
    out.v = Word16(LeafValue(kLeaves[e.leaf], words));
    return out;
  }
  const std::string& op = e.op;
  if (op == "&&" || op == "||") {
    // A side that decides the result by its value is the result; the other side is dropped.
    const int32_t wins = op == "&&" ? 0 : 1;
    auto decided = [&](const Expr& side) {
      const auto found = said.find(&side);
      return found != said.end() && found->second.Decided() && found->second.lo == wins;
    };
    if (decided(*e.a)) return Machine(*e.a, words, said);
    if (decided(*e.b)) return Machine(*e.b, words, said);
  }
  const MachineValue a = Machine(*e.a, words, said);
  const MachineValue b = e.b ? Machine(*e.b, words, said) : MachineValue{};
  out.open = a.open || b.open;
  out.zero = a.zero || b.zero;
  if (op == "ORD") {
    out.v = a.v;
  } else if (op == "CHR") {
    out.v = a.v & 255;
  } else if (op == "!") {
    out.v = a.v == 0 ? 1 : 0;
  } else {
    // && and || are the bits of their words, as & and |.
    const std::string bits = op == "&&" ? "&" : op == "||" ? "|" : op;
    const testsupport::OperatorValue value = testsupport::MachineOperator(bits, a.v, b.v);
    out.open = out.open || value.open;
    out.zero = out.zero || value.zero;
    out.v = value.v;
  }
  return out;
}

// ---- The bench ----

testsupport::ExprBench MakeBench() {
  testsupport::ExprBench bench;
  bench.Import("Dangerous").Declare([](testsupport::BenchScope& s) {
    Node* intType = s.Named("int");
    Node* charType = s.Named("char");
    Node* boolType = s.Named("boolean");
    Node* byteType = s.Named("byte");
    s.Variable("c2", charType);
    s.Variable("c3", charType);
    s.Variable("p3", boolType);
    s.Variable("b2", byteType);
    s.Variable("ob", s.OpenArray("boolean_open", boolType));
    s.Variable("oy", s.OpenArray("byte_open", byteType));
    Node* classType = s.ClassType("D");
    s.Fields(classType, {{"di", intType}, {"dc", charType}, {"dq", boolType}, {"dy", byteType}});
    s.Variable("d", classType);
    s.Method("fy", byteType, {});
    s.Constant("TT", boolType, 1);
    s.Constant("FF", boolType, 0);
  });
  return bench;
}

// What the compiler says of e, and of each side of && and || that is no leaf.
void Ask(testsupport::ExprBench& bench, const Expr& e, SaidOf* said, bool top = true) {
  if (e.op.empty()) {
    if (e.leaf < 0 && e.kind == Kind::Bool) (*said)[&e] = {e.value, e.value, true};
    return;
  }
  if (top) {
    const testsupport::BenchResult r = bench.Expr(Text(e));
    if (!r.ended) (*said)[&e] = {r.lo, r.hi, r.decides};
  }
  const bool sides = e.op == "&&" || e.op == "||";
  Ask(bench, *e.a, said, sides);
  if (e.b) Ask(bench, *e.b, said, sides);
}

// Every range said that may decide holds the machine's value for each sample of the words
// (a constant's range: its 32-bit value). Gives the number of ranges checked.
int CheckSaidRanges(const SaidOf& said, const std::vector<Words>& samples) {
  int checked = 0;
  for (const auto& [part, s] : said) {
    if (!s.decides) continue;
    ++checked;
    const std::string text = Text(*part);
    if (!HoldsVariable(*part)) {
      const LanguageValue lang = Language(*part);
      if (lang.defined) {
        EXPECT_TRUE(s.lo == lang.v && s.hi == lang.v)
            << text << ": (" << s.lo << ", " << s.hi << ") is not its value " << lang.v;
      }
      continue;
    }
    for (const Words& words : samples) {
      const MachineValue m = Machine(*part, words, said);
      if (m.open || s.lo > s.hi) continue;
      if (m.v < s.lo || m.v > s.hi) {
        std::string w;
        for (int32_t v : words) w += " " + std::to_string(v);
        ADD_FAILURE() << text << ": the machine gives " << m.v << ", outside its range (" << s.lo
                      << ", " << s.hi << "), with the words" << w;
        return checked;
      }
    }
  }
  return checked;
}

// ---- Programs ----

constexpr int32_t kTable[] = {11, 22, 33, 44, 55};

// A program that fills the words, evaluates e inside at(), where every leaf is visible, and
// shows it: an int also as the index of a table, a boolean also in if and while.
std::string MakeProgram(const Expr& e, const Words& words, bool indexed) {
  const std::string text = Text(e);
  std::vector<std::string> lines = {
      "// " + text,
      "import Hardware;",
      "import Dangerous;",
      "class D { int di; char dc; boolean dq; byte dy; }",
      "int n; char c3; boolean p3;",
      "int[] oa; char[] oc; boolean[] ob; byte[] oy; String s;",
      "D d;",
      "final int[] T = {11, 22, 33, 44, 55};",
      "final boolean TT = true, FF = !TT;",
      "void putc(int v) { Print.datum = v; }",
      "void digit(int v) { if (v < 10) { putc(48 + v); } else { putc(55 + v); } }",
      "void show(int v) {",
      "  digit((v >> 12) & 15); digit((v >> 8) & 15); digit((v >> 4) & 15); digit(v & 15);",
      "  putc(32);",
      "}",
      "int f0() { return oa[3]; }",
      "int f1(int v) { return v; }",
      "char fch() { return oc[4]; }",
      "boolean fb() { return ob[5]; }",
      "byte fy() { return oy[13]; }",
      "void at(int x, char c, boolean p, byte b) {",
      "  int y = oa[7];",
      "  char c2 = oc[8];",
      "  boolean q = ob[9];",
      "  byte b2;",
      "  int[10] a;",
      "  byte[10] ba;",
      "  POKE(&b2, oa[10]);",
      "  a[2] = oa[11];",
      "  ba[3] = oy[36];",
  };
  switch (e.kind) {
    case Kind::Int:
      lines.push_back("  show(" + text + ");");
      if (indexed) lines.push_back("  show(T[" + text + "]);");
      break;
    case Kind::Bool:
      lines.push_back("  show(ORD(" + text + "));");
      lines.push_back("  if (" + text + ") { putc(84); } else { putc(70); }");
      lines.push_back("  while (" + text + ") { putc(87); break; }");
      break;
    default:
      lines.push_back("  show(ORD(" + text + "));");
      break;
  }
  lines.push_back("}");
  lines.push_back("void main() {");
  lines.push_back("  oa = new int[" + std::to_string(kWords) + "];");
  std::string fill = " ";
  for (int i = 0; i < kWords; ++i) {
    fill += " oa[" + std::to_string(i) + "] = " + std::to_string(words[i]) + ";";
  }
  lines.push_back(fill);
  lines.push_back("  oc = oa; ob = oa; oy = oa; s = oc;");
  lines.push_back("  n = oa[0]; c3 = oc[1]; p3 = ob[2];");
  lines.push_back("  d = new D();");
  lines.push_back("  d.di = oa[15]; d.dc = oc[16]; d.dq = ob[17]; POKE(&d.dy, oa[18]);");
  lines.push_back("  mmPOKE(100, oa[6]);");
  lines.push_back("  at(oa[12], oc[13], ob[14], oy[39]);");
  lines.push_back("  putc(10);");
  lines.push_back("}");
  std::string source;
  for (const std::string& line : lines) source += line + "\r\n";
  return source;
}

// Each division's divisor in e.
void Divisors(const Expr& e, std::vector<const Expr*>* out) {
  if (e.op == "/" || e.op == "%") out->push_back(e.b.get());
  if (e.a) Divisors(*e.a, out);
  if (e.b) Divisors(*e.b, out);
}

// Some divisor of e is 0 whatever the words hold: made of constants alone with the value 0,
// or 0 on the machine for every sample.
bool HasZeroDivisor(const Expr& e, const std::vector<Words>& samples, const SaidOf& said) {
  std::vector<const Expr*> divisors;
  Divisors(e, &divisors);
  for (const Expr* d : divisors) {
    if (!HoldsVariable(*d)) {
      const LanguageValue lang = Language(*d);
      if (!lang.defined || lang.v == 0) return true;
      continue;
    }
    bool always = true;
    for (const Words& words : samples) {
      const MachineValue m = Machine(*d, words, said);
      always = always && (m.open || m.v == 0);
    }
    if (always) return true;
  }
  return false;
}

struct Tally {
  int expressions = 0;
  int decidingRanges = 0;
  int ran = 0;
  int refused = 0;
  int indexErrors = 0;
};

// Random expressions of each kind: their ranges, then a program each.
void CheckRandomExpressions(Generator& gen, int rounds, Tally* tally) {
  testsupport::ExprBench bench = MakeBench();
  for (int round = 0; round < rounds; ++round) {
    static constexpr Kind kinds[] = {Kind::Int, Kind::Int, Kind::Int, Kind::Bool, Kind::Bool,
                                     Kind::Char};
    const ExprPtr e = gen.Make(kinds[gen.Pick(std::size(kinds))], 1 + round % 4);
    const std::string text = Text(*e);
    SaidOf said;
    Ask(bench, *e, &said);
    std::vector<Words> samples;
    for (int i = 0; i < 32; ++i) samples.push_back(gen.MakeWords());
    ++tally->expressions;
    tally->decidingRanges += CheckSaidRanges(said, samples);
    if (::testing::Test::HasFailure()) return;

    // Words for which the expression has a value.
    Words words;
    MachineValue m;
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
      words = gen.MakeWords();
      m = Machine(*e, words, said);
      found = !m.open;
    }
    const bool indexed = e->kind == Kind::Int && HoldsVariable(*e) && m.v >= -16384 &&
                         m.v <= 16383;
    const std::string source = MakeProgram(*e, words, indexed);
    const auto [status, ftx] = testsupport::CompileProgram(source);
    if (status != ExitSuccess) {
      ASSERT_NE(ftx.find("\r\nDivide by zero\r\nNested error"), std::string::npos) << source << ftx;
      ASSERT_TRUE(HasZeroDivisor(*e, samples, said))
          << source << "is refused with \"Divide by zero\", but no divisor is always 0";
      ++tally->refused;
      continue;
    }
    if (!found) continue;
    std::string expected = Hex16(m.v);
    bool stops = false;
    if (indexed) {
      if (m.v >= 0 && m.v < 5) {
        expected += Hex16(kTable[m.v]);
      } else {
        stops = true;
      }
    }
    if (e->kind == Kind::Bool) expected += m.v != 0 ? "TW" : "F";
    if (!stops) expected += "\n";
    testsupport::Machine machine = testsupport::Machine::FromFtx(ftx);
    const testsupport::RunEnd end = machine.Run();
    ASSERT_EQ(machine.Output(), expected) << source << machine.Report();
    ASSERT_EQ(end, stops ? testsupport::RunEnd::RunError : testsupport::RunEnd::Halt)
        << source << machine.Report();
    ++tally->ran;
    if (stops) ++tally->indexErrors;
  }
}

TEST(MachineRanges, RangesThatDecideHoldTheMachinesValuesOfEveryType) {
  Generator gen(20240541);
  Tally t;
  CheckRandomExpressions(gen, 250, &t);
  // The sample covers ranges that decide, programs that run, stop at the index or are
  // refused for a divisor of 0.
  EXPECT_GT(t.decidingRanges, 100);
  EXPECT_GT(t.ran, 200);
  EXPECT_GT(t.indexErrors, 30);
  EXPECT_GT(t.refused, 0);
}

}  // namespace
