// The program generator: a symbol table of typed names in scope and one writer per
// declaration, statement and expression form, each choosing only what the compiler accepts
// (types that match, constants where constants are due, a break only inside a loop or a
// switch, case groups that end in a jump, divisors that cannot fold to zero).
#include "tests/fuzz/program_generator.h"

#include <algorithm>
#include <string>
#include <vector>

namespace yrngen {

// The state moves on once per call even when n <= 1, so a choice of one option still consumes a
// step. The mixed value is then reduced modulo n.
uint32_t SeededChoices::Below(uint32_t n) {
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return n <= 1 ? 0 : static_cast<uint32_t>(z % n);
}

namespace {
// The whole input is folded into one 64-bit seed. Once the bytes run out, later choices keep
// depending on every input byte, not just on the prefix that was read.
uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}
}  // namespace

// at_ starts at the first byte; rest_ takes over once all bytes are consumed.
ByteChoices::ByteChoices(const uint8_t* data, size_t size)
    : data_(data), size_(size), rest_(HashBytes(data, size)) {}

// n <= 1 consumes nothing. Each choice otherwise takes one byte, or two when n > 256 and another
// byte remains. Example: n = 3000 with bytes 0x0B 0xB8 gives 0x0BB8 = 3000, and 3000 % 3000 = 0. A
// one-byte choice with n = 6 and byte 200 gives 200 % 6 = 2.
uint32_t ByteChoices::Below(uint32_t n) {
  if (n <= 1) return 0;
  if (at_ >= size_) return rest_.Below(n);
  uint32_t v = data_[at_++];
  if (n > 256 && at_ < size_) v = v << 8 | data_[at_++];
  return v % n;
}

namespace {

enum class Base { Int, Bool, Char, Byte };
enum class Shape { Scalar, Fixed, Open, String, Object };

// base means the scalar type or the element type. For String it is always Char and for Object it
// is unused.
struct Type {
  Shape shape = Shape::Scalar;
  Base base = Base::Int;
  int count = 0;  // elements of a fixed array
  int cls = -1;   // the class of an object reference
  // An array type written in a local declaration is a type of its own, not equal to the
  // same writing elsewhere: such arrays compare only with null and their own kind.
  bool anonymous = false;
};

// No count and no class: SameType ignores both for scalars.
Type Scalar(Base b) { return Type{Shape::Scalar, b, 0, -1}; }

// Strings always match each other, and objects match by class alone. Arrays also need anonymous to
// agree, so a local array never matches a parameter or result array of the same writing, since
// those are never marked anonymous.
bool SameType(const Type& a, const Type& b) {
  if (a.shape != b.shape) return false;
  switch (a.shape) {
    case Shape::Scalar: return a.base == b.base;
    case Shape::Open: return a.base == b.base && a.anonymous == b.anonymous;
    case Shape::Fixed: return a.base == b.base && a.count == b.count && a.anonymous == b.anonymous;
    case Shape::String: return true;
    case Shape::Object: return a.cls == b.cls;
  }
  return false;
}

// The type of one element when the shape holds elements.
bool ElementBase(const Type& t, Base* b) {
  switch (t.shape) {
    case Shape::Fixed: case Shape::Open: *b = t.base; return true;
    case Shape::String: *b = Base::Char; return true;
    default: return false;
  }
}

// The kind decides what Places, NullTest, Divisor and RefExpr may pick from a variable.
enum class VarKind {
  Variable,  // assignable
  Constant,  // a named constant: read only, its value known to the compiler
  Table,     // a constant table: elements read only
  Object,    // a final object stored in place: fields assignable, the name not
};

struct Var {
  std::string name;
  Type type;
  VarKind kind = VarKind::Variable;
};

struct Field {
  std::string name;
  Type type;  // a scalar or a fixed array of scalars
};

// A class's index in classes_ is both its Type::cls and the number in its name.
struct ClassInfo {
  std::string name;
  std::vector<Field> fields;
};

struct Function {
  std::string name;
  bool isVoid = true;
  Type result;
  std::vector<Type> params;
};

// These are the only spellings used inside class bodies; TypeName may replace int with an alias
// elsewhere.
const char* BaseName(Base b) {
  switch (b) {
    case Base::Int: return "int";
    case Base::Bool: return "boolean";
    case Base::Char: return "char";
    case Base::Byte: return "byte";
  }
  return "int";
}

// Parameter lists are taken from a short menu, so that the signature names the compiler
// interns for each method stay few however many methods there are.
enum class ParamKind { Int, Bool, Char, Byte, IntOpen, String, Object };
// FunctionDecl picks one list. Object entries get a class drawn there and are dropped when there
// are no classes, and entries that Usable rejects are dropped too. A chosen list can therefore end
// up shorter.
const std::vector<std::vector<ParamKind>> kParamMenu = {
    {},
    {ParamKind::Int},
    {ParamKind::Int, ParamKind::Int},
    {ParamKind::Bool},
    {ParamKind::Int, ParamKind::Bool},
    {ParamKind::Char},
    {ParamKind::Int, ParamKind::Char, ParamKind::Int},
    {ParamKind::Byte},
    {ParamKind::IntOpen},
    {ParamKind::IntOpen, ParamKind::Int},
    {ParamKind::String},
    {ParamKind::Object},
    {ParamKind::Object, ParamKind::Int},
};

// The backslashes are doubled so that the generated source holds the escape sequences themselves.
const char* const kStrings[] = {"yrn", "hello", "A", "tick\\n", "two words", "q\\\"uote"};
// StringLiteral and CharLiteral draw from sizeof kChars - 1 entries, which leaves out the
// terminating null. The 21 characters are all distinct, which Switch relies on to find unused case
// values.
const char kChars[] = "abcdefxyzABCXYZ0189 _";

class Generator {
 public:
  Generator(Choices& choices, const Options& options) : c_(choices), opt_(options) {}

  // Header must run first, because it sets classes, aliases and globals that every function draws
  // on. main is written last, once the size target or the 3000-function cap is reached, so every
  // other function is declared before it.
  std::string Run() {
    Line("// generated YRN program");
    Header();
    while (out_.size() < opt_.targetBytes && functions_.size() < 3000) FunctionDecl(false);
    FunctionDecl(true);
    return out_;
  }

 private:
  // ---- choices ----
  uint32_t Pick(uint32_t n) { return c_.Below(n); }
  // Pick(100) gives 0-99, so Chance(25) is true for 25 of the 100 values.
  bool Chance(uint32_t percent) { return Pick(100) < percent; }
  template <class T>
  const T& OneOf(const std::vector<T>& v) { return v[Pick(static_cast<uint32_t>(v.size()))]; }

  // ---- output ----
  void Line(const std::string& text) {
    // Two spaces per level of indent_. Callers change indent_ before and after the lines they
    // nest.
    out_.append(static_cast<size_t>(indent_) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  // ---- names and types ----
  std::string TypeName(const Type& t) {
    switch (t.shape) {
      case Shape::Scalar:
        // Int is written as an alias name 25% of the time once one exists; the alias denotes int,
        // so types still match.
        if (t.base == Base::Int && !aliases_.empty() && Chance(25)) return OneOf(aliases_);
        return BaseName(t.base);
      case Shape::Fixed: return std::string(BaseName(t.base)) + "[" + std::to_string(t.count) + "]";
      case Shape::Open: return std::string(BaseName(t.base)) + "[]";
      case Shape::String: return "String";
      case Shape::Object: return classes_[static_cast<size_t>(t.cls)].name;
    }
    return "int";
  }

  // Int fills three of the six slots, so it comes up half the time.
  Base AnyBase() {
    static const Base bases[] = {Base::Int, Base::Int, Base::Int, Base::Bool, Base::Char, Base::Byte};
    return bases[Pick(6)];
  }

  Type FromParamKind(ParamKind k) {
    switch (k) {
      case ParamKind::Int: return Scalar(Base::Int);
      case ParamKind::Bool: return Scalar(Base::Bool);
      case ParamKind::Char: return Scalar(Base::Char);
      case ParamKind::Byte: return Scalar(Base::Byte);
      case ParamKind::IntOpen: return Type{Shape::Open, Base::Int, 0, -1};
      case ParamKind::String: return Type{Shape::String, Base::Char, 0, -1};
      // Class 0 is a placeholder; FunctionDecl replaces it with a drawn class, or drops the
      // parameter when there are none.
      case ParamKind::Object: return Type{Shape::Object, Base::Int, 0, 0};
    }
    return Scalar(Base::Int);
  }

  // Scalars and fixed arrays are always allowed. Open arrays, strings and objects need
  // opt_.references, and objects also need at least one class.
  bool Usable(const Type& t) const {
    if (t.shape == Shape::Scalar || t.shape == Shape::Fixed) return true;
    if (!opt_.references) return false;
    return t.shape != Shape::Object || !classes_.empty();
  }

  // A type for a variable (fixed arrays allowed) or a value (results, parameters).
  Type VariableType(bool fixedArrays) {
    for (;;) {
      uint32_t k = Pick(10);
      Type t;
      if (k < 6) {
        t = Scalar(AnyBase());
      } else if (k < 7 && fixedArrays) {
        t = Type{Shape::Fixed, AnyBase(), 1 + static_cast<int>(Pick(8)), -1};
      } else if (k < 8) {
        t = Type{Shape::Open, Chance(70) ? Base::Int : Base::Char, 0, -1};
      } else if (k < 9) {
        t = Type{Shape::String, Base::Char, 0, -1};
      } else {
        // The class stays 0 when there are no classes; Usable then rejects the type and the loop
        // draws again.
        t = Type{Shape::Object, Base::Int, 0, classes_.empty() ? 0 : static_cast<int>(Pick(static_cast<uint32_t>(classes_.size())))};
      }
      if (Usable(t)) return t;
    }
  }

  // Locals first, then globals. Parameters (a), locals (v, Kv) and globals (g) use different
  // prefixes, so no name shadows another.
  std::vector<const Var*> Visible() const {
    std::vector<const Var*> v;
    for (const Var& x : locals_) v.push_back(&x);
    for (const Var& x : globals_) v.push_back(&x);
    return v;
  }

  // ---- literals ----
  std::string IntLiteral() {
    uint32_t k = Pick(10);
    if (k < 6) return std::to_string(Pick(10));
    if (k < 8) return std::to_string(Pick(1000));
    if (k < 9) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%X", Pick(0x10000));
      return buf;
    }
    return std::to_string(Pick(2000000000));
  }
  std::string NonZeroLiteral() { return std::to_string(1 + Pick(99)); }
  // 3 of 30 picks give an escape (newline, quote, backslash); the rest give a plain character from
  // kChars.
  std::string CharLiteral() {
    uint32_t k = Pick(30);
    if (k == 0) return "'\\n'";
    if (k == 1) return "'\\''";
    if (k == 2) return "'\\\\'";
    return std::string("'") + kChars[Pick(sizeof kChars - 1)] + "'";
  }
  std::string StringLiteral() {
    return std::string("\"") + kStrings[Pick(sizeof kStrings / sizeof kStrings[0])] + "\"";
  }

  // ---- places: readable and writable designators of a scalar base ----
  // Every designator of base b in scope: scalar variables, array and table elements,
  // object fields and their elements. Element indices are written when chosen.
  struct PlaceChoice {
    const Var* var;
    int field;       // -1 for the variable itself
    bool element;    // an element of the variable or field
  };

  // A scalar variable is readable and writable, and a named constant counts only for a read that
  // allows constants. Elements of tables and strings are read-only. Object fields are offered for
  // reads and writes whatever the variable's kind, since a final object's fields stay assignable.
  std::vector<PlaceChoice> Places(Base b, bool forWrite, bool allowConstants) {
    std::vector<PlaceChoice> v;
    for (const Var* x : Visible()) {
      const Type& t = x->type;
      Base eb;
      if (t.shape == Shape::Scalar && t.base == b) {
        if (x->kind == VarKind::Variable || (x->kind == VarKind::Constant && allowConstants && !forWrite)) {
          v.push_back({x, -1, false});
        }
      } else if (ElementBase(t, &eb) && eb == b) {
        if (forWrite && (x->kind != VarKind::Variable || t.shape == Shape::String)) continue;
        v.push_back({x, -1, true});
      } else if (t.shape == Shape::Object) {
        const ClassInfo& k = classes_[static_cast<size_t>(t.cls)];
        for (size_t i = 0; i < k.fields.size(); i++) {
          const Type& ft = k.fields[i].type;
          if (ft.base != b) continue;
          // A field that is a fixed array is reached through an element, never as a whole.
          v.push_back({x, static_cast<int>(i), ft.shape == Shape::Fixed});
        }
      }
    }
    return v;
  }

  // Example: field 1 of object variable Og5, where field 1 is a fixed array, gives "Og5.m1[" plus
  // an index plus "]".
  std::string Designator(const PlaceChoice& p, int depth) {
    std::string s = p.var->name;
    if (p.field >= 0) s += "." + classes_[static_cast<size_t>(p.var->type.cls)].fields[static_cast<size_t>(p.field)].name;
    if (p.element) s += "[" + Index(depth) + "]";
    return s;
  }

  // At the deepest level an index is a literal, so that element reads cannot nest on.
  std::string Index(int depth) {
    if (depth <= 0 || Chance(50)) return std::to_string(Pick(6));
    return IntExpr(depth - 1);
  }

  // ---- expressions ----
  std::string Call(const Function& f, int depth) {
    std::string s = f.name + "(";
    for (size_t i = 0; i < f.params.size(); i++) {
      if (i > 0) s += ", ";
      s += Expr(f.params[i], depth - 1);
    }
    return s + ")";
  }

  // The functions whose result has type t that may be called from here: those declared
  // before, and the one being written.
  std::vector<const Function*> Callable(const Type* t) {
    std::vector<const Function*> v;
    if (!callsAllowed_) return v;
    for (const Function& f : functions_) {
      if (t == nullptr ? f.isVoid : (!f.isVoid && SameType(f.result, *t))) v.push_back(&f);
    }
    return v;
  }

  // Fixed arrays have no expression form here and give "0"; InitialValue never asks for one.
  std::string Expr(const Type& t, int depth) {
    switch (t.shape) {
      case Shape::Scalar:
        switch (t.base) {
          case Base::Int: return IntExpr(depth);
          case Base::Bool: return BoolExpr(depth);
          case Base::Char: return CharExpr(depth);
          case Base::Byte: return ByteExpr(depth);
        }
        break;
      case Shape::Open: case Shape::String: case Shape::Object: return RefExpr(t, depth);
      case Shape::Fixed: break;
    }
    return "0";
  }

  // An empty result means nothing of base b is in scope; every caller then substitutes a literal
  // or a fixed name.
  std::string Read(Base b, int depth) {
    std::vector<PlaceChoice> places = Places(b, false, true);
    if (places.empty()) return "";
    return Designator(OneOf(places), depth);
  }

  std::string CallOf(const Type& t, int depth) {
    std::vector<const Function*> fs = Callable(&t);
    if (fs.empty()) return "";
    return Call(*fs[Pick(static_cast<uint32_t>(fs.size()))], depth);
  }

  // An int variable that is not a constant: a divisor that never folds to zero.
  std::string Divisor() {
    std::vector<const Var*> v;
    for (const Var* x : Visible()) {
      if (x->kind == VarKind::Variable && x->type.shape == Shape::Scalar && x->type.base == Base::Int) v.push_back(x);
    }
    if (v.empty() || Chance(50)) return NonZeroLiteral();
    return v[Pick(static_cast<uint32_t>(v.size()))]->name;
  }

  // At depth <= 0 only picks 0-2 (a literal or a read) are possible, which ends the recursion.
  // Picks 14 and 15 fall to the default read. Any branch that produces nothing falls back to an
  // integer literal.
  std::string IntExpr(int depth) {
    uint32_t k = depth <= 0 ? Pick(3) : Pick(16);
    std::string s;
    switch (k) {
      case 0: return IntLiteral();
      case 1: case 2: s = Read(Base::Int, depth); break;
      case 3: case 4: {
        static const char* ops[] = {"+", "-", "*", "&", "|", "^", "+", "-"};
        return "(" + IntExpr(depth - 1) + " " + ops[Pick(8)] + " " + IntExpr(depth - 1) + ")";
      }
      case 5: return "(" + IntExpr(depth - 1) + (Chance(50) ? " / " : " % ") + Divisor() + ")";
      case 6: {
        static const char* ops[] = {"<<", ">>", ">>>"};
        // 70% of shift counts are literals 0-15; the rest are int expressions.
        std::string count = Chance(70) ? std::to_string(Pick(16)) : IntExpr(depth - 1);
        return "(" + IntExpr(depth - 1) + " " + ops[Pick(3)] + " " + count + ")";
      }
      case 7: return (Chance(50) ? "-(" : "~(") + IntExpr(depth - 1) + ")";
      case 8: case 9: s = CallOf(Scalar(Base::Int), depth); break;
      case 10: return "ORD(" + CharExpr(depth - 1) + ")";
      case 11: s = LengthOf(); break;
      case 12: return "-" + IntLiteral();
      case 13:
        // PEEK is written only after Header emitted an import of Dangerous; otherwise this pick is
        // one more read.
        if (dangerous_) return "PEEK(" + IntExpr(depth - 1) + ")";
        s = Read(Base::Int, depth);
        break;
      default: s = Read(Base::Int, depth); break;
    }
    return s.empty() ? IntLiteral() : s;
  }

  // Fixed arrays, tables, open arrays and strings all qualify, parameters included.
  std::string LengthOf() {
    std::vector<const Var*> v;
    for (const Var* x : Visible()) {
      if (x->type.shape == Shape::Fixed || x->type.shape == Shape::Open || x->type.shape == Shape::String) v.push_back(x);
    }
    if (v.empty()) return "";
    return "LENGTH(" + v[Pick(static_cast<uint32_t>(v.size()))]->name + ")";
  }

  // As in IntExpr, depth <= 0 limits the choice to a literal or a read. Picks 12 and 13 fall to
  // the default read, and an empty result becomes true or false.
  std::string BoolExpr(int depth) {
    uint32_t k = depth <= 0 ? Pick(3) : Pick(14);
    std::string s;
    switch (k) {
      case 0: return Chance(50) ? "true" : "false";
      case 1: case 2: s = Read(Base::Bool, depth); break;
      case 3: case 4: {
        static const char* ops[] = {"==", "!=", "<", ">=", ">", "<="};
        return "(" + IntExpr(depth - 1) + " " + ops[Pick(6)] + " " + IntExpr(depth - 1) + ")";
      }
      case 5: {
        static const char* ops[] = {"==", "!=", "<", ">=", ">", "<="};
        return "(" + CharExpr(depth - 1) + " " + ops[Pick(6)] + " " + CharExpr(depth - 1) + ")";
      }
      case 6: return "!" + Parenthesised(BoolExpr(depth - 1));
      case 7: case 8: return "(" + BoolExpr(depth - 1) + (Chance(50) ? " && " : " || ") + BoolExpr(depth - 1) + ")";
      case 9: s = CallOf(Scalar(Base::Bool), depth); break;
      case 10: return "(" + BoolExpr(depth - 1) + (Chance(50) ? " == " : " != ") + BoolExpr(depth - 1) + ")";
      case 11: s = NullTest(); break;
      default: s = Read(Base::Bool, depth); break;
    }
    return s.empty() ? (Chance(50) ? "true" : "false") : s;
  }

  // Example: "(a == b)" is returned as it is, while "g1" becomes "(g1)".
  std::string Parenthesised(const std::string& e) {
    return !e.empty() && e.front() == '(' ? e : "(" + e + ")";
  }

  // Only assignable references are tested. The same-type list always contains x itself, so the
  // pick below it never sees an empty list.
  std::string NullTest() {
    std::vector<const Var*> v;
    for (const Var* x : Visible()) {
      Shape s = x->type.shape;
      if ((s == Shape::Open || s == Shape::String || s == Shape::Object) && x->kind == VarKind::Variable) v.push_back(x);
    }
    if (v.empty()) return "";
    const Var* x = v[Pick(static_cast<uint32_t>(v.size()))];
    // Only null and values of the very same type compare: a new array is of a type of its own.
    std::string other = "null";
    if (Chance(40)) {
      std::vector<const Var*> same;
      for (const Var* y : v) {
        if (SameType(y->type, x->type)) same.push_back(y);
      }
      other = same[Pick(static_cast<uint32_t>(same.size()))]->name;
    }
    return "(" + x->name + (Chance(50) ? " == " : " != ") + other + ")";
  }

  // At depth <= 0 only picks 0-2 are possible; picks 6 and 7 fall to the default read, and an
  // empty result becomes a char literal.
  std::string CharExpr(int depth) {
    uint32_t k = depth <= 0 ? Pick(3) : Pick(8);
    std::string s;
    switch (k) {
      case 0: return CharLiteral();
      case 1: case 2: case 3: s = Read(Base::Char, depth); break;
      case 4: return "CHR(" + IntExpr(depth - 1) + ")";
      case 5: s = CallOf(Scalar(Base::Char), depth); break;
      default: s = Read(Base::Char, depth); break;
    }
    return s.empty() ? CharLiteral() : s;
  }

  // A byte value: a byte global always exists, so there is always one to read.
  std::string ByteExpr(int depth) {
    std::string s;
    if (depth > 0 && Chance(20)) s = CallOf(Scalar(Base::Byte), depth);
    if (s.empty()) s = Read(Base::Byte, depth);
    return s.empty() ? "g3" : s;
  }

  // Pick 0 reuses an assignable variable of the same type, pick 1 calls a function (only when
  // depth > 0), and pick 2 gives null. Every other case, and every pick that found nothing, builds
  // a fresh value. At depth <= 0 the choice is among 0-2 only, so pick 1 there also builds a fresh
  // value.
  std::string RefExpr(const Type& t, int depth) {
    uint32_t k = Pick(depth <= 0 ? 3 : 5);
    if (k == 0) {
      std::vector<const Var*> v;
      for (const Var* x : Visible()) {
        if (x->kind == VarKind::Variable && SameType(x->type, t)) v.push_back(x);
      }
      if (!v.empty()) return v[Pick(static_cast<uint32_t>(v.size()))]->name;
    }
    if (k == 1 && depth > 0) {
      std::string s = CallOf(t, depth);
      if (!s.empty()) return s;
    }
    if (k == 2) return "null";
    switch (t.shape) {
      case Shape::String: return StringLiteral();
      case Shape::Open: {
        // The length is a literal 1-12 or a Divisor: an int variable, or a literal 1-99.
        std::string n = Chance(50) ? std::to_string(1 + Pick(12)) : Divisor();
        return std::string("new ") + BaseName(t.base) + "[" + n + "]";
      }
      case Shape::Object: return "new " + classes_[static_cast<size_t>(t.cls)].name + (Chance(70) ? "()" : "");
      default: return "null";
    }
  }

  // ---- statements ----
  struct Writable {
    Type type;
    std::string text;
  };

  // A target of an assignment and its type, or false when there is none.
  bool Target(Writable* w, int depth) {
    uint32_t k = Pick(10);
    if (k < 7) {
      Base b = AnyBase();
      std::vector<PlaceChoice> places = Places(b, true, false);
      if (places.empty()) return false;
      w->type = Scalar(b);
      w->text = Designator(OneOf(places), depth);
      return true;
    }
    std::vector<const Var*> v;
    for (const Var* x : Visible()) {
      Shape s = x->type.shape;
      if (x->kind == VarKind::Variable && (s == Shape::Open || s == Shape::String || s == Shape::Object)) v.push_back(x);
    }
    if (v.empty()) return false;
    const Var* x = v[Pick(static_cast<uint32_t>(v.size()))];
    w->type = x->type;
    w->text = x->name;
    return true;
  }

  // At depth <= 0 only picks 0-4 (assignments) are possible, so no further nesting happens. Any
  // case that cannot be written falls through to the assignment after the switch, or to an empty
  // statement.
  void Statement(int depth) {
    uint32_t k = depth <= 0 ? Pick(5) : Pick(24);
    int ed = opt_.expressionDepth;
    switch (k) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: {
        Writable w;
        if (Target(&w, ed)) {
          Line(w.text + " = " + Expr(w.type, ed) + ";");
          return;
        }
        break;
      }
      case 7: case 8: {
        std::vector<const Function*> fs = Callable(nullptr);
        if (!fs.empty()) {
          Line(Call(*fs[Pick(static_cast<uint32_t>(fs.size()))], ed) + ";");
          return;
        }
        break;
      }
      case 9: case 10: {
        Line("if " + Parenthesised(BoolExpr(ed)));
        Nested(depth);
        if (Chance(50)) {
          Line("else");
          Nested(depth);
        }
        return;
      }
      case 11: case 12: {
        Line("while " + Parenthesised(BoolExpr(ed)));
        // loops_ lets break and continue appear only where there is a loop to leave.
        loops_++;
        Nested(depth);
        loops_--;
        return;
      }
      case 13: {
        Line("do");
        loops_++;
        Nested(depth);
        loops_--;
        Line("while " + Parenthesised(BoolExpr(ed)) + ";");
        return;
      }
      case 14: case 15: Switch(depth); return;
      // A block of 1 to 4 statements, one level shallower.
      case 16: Block(depth - 1, 1 + Pick(4)); return;
      case 17:
        // A break needs an enclosing loop or switch; continue below needs a loop.
        if (loops_ + switches_ > 0) {
          Line("break;");
          return;
        }
        break;
      case 18:
        if (loops_ > 0) {
          Line("continue;");
          return;
        }
        break;
      case 19: Return(); return;
      case 20: Line(";"); return;
      case 21:
        if (dangerous_) {
          Line(Chance(50) ? "DEBUG();" : "POKE(" + IntExpr(ed) + ", " + IntExpr(ed) + ");");
          return;
        }
        break;
      default: break;
    }
    Writable w;
    if (Target(&w, ed)) {
      Line(w.text + " = " + Expr(w.type, ed) + ";");
    } else {
      Line(";");
    }
  }

  // 40% of the time a braced block at the head's indent with 1-3 statements; otherwise one
  // statement indented under the head.
  void Nested(int depth) {
    indent_++;
    if (Chance(40)) {
      indent_--;
      Block(depth - 1, 1 + Pick(3));
    } else {
      Statement(depth - 1);
      indent_--;
    }
  }

  void Block(int depth, uint32_t count) {
    Line("{");
    indent_++;
    for (uint32_t i = 0; i < count; i++) Statement(depth);
    indent_--;
    Line("}");
  }

  // A value-returning function gets an expression of its result type; current_ must already point
  // at the function being written.
  void Return() {
    if (current_->isVoid) {
      Line("return;");
    } else {
      Line("return " + Expr(current_->result, opt_.expressionDepth) + ";");
    }
  }

  // A switch on an int or a char; every case group ends in a jump.
  void Switch(int depth) {
    bool onChar = Chance(30);
    Line("switch " + Parenthesised(onChar ? CharExpr(opt_.expressionDepth) : IntExpr(opt_.expressionDepth)));
    Line("{");
    uint32_t groups = 1 + Pick(4);  // a switch without a case group has no code to make
    std::vector<int> used;
    bool haveDefault = false;
    switches_++;
    for (uint32_t g = 0; g <= groups; g++) {
      std::string label;
      if (g == groups) {
        if (haveDefault || Chance(60)) break;
        label = "default:";
        haveDefault = true;
      } else if (!haveDefault && !used.empty() && Chance(10)) {  // a case label comes first
        label = "default:";
        haveDefault = true;
      } else {
        int v;
        do {
          v = onChar ? static_cast<unsigned char>(kChars[Pick(sizeof kChars - 1)]) : static_cast<int>(Pick(40)) - 8;
        } while (std::find(used.begin(), used.end(), v) != used.end());
        used.push_back(v);
        if (onChar) {
          label = std::string("case '") + static_cast<char>(v) + "':";
        } else {
          label = "case " + std::to_string(v) + ":";
        }
      }
      // The label sits one level inside the switch, and its statements one level further; the two
      // levels are undone together below.
      indent_++;
      Line(label);
      indent_++;
      uint32_t n = Pick(3);
      for (uint32_t i = 0; i < n; i++) Statement(depth - 1);
      uint32_t end = Pick(10);
      if (end < 7) {
        Line("break;");
      } else if (end < 8 && loops_ > 0) {
        Line("continue;");
      } else {
        Return();
      }
      indent_ -= 2;
    }
    switches_--;
    Line("}");
  }

  // ---- declarations ----
  std::string InitialValue(const Type& t) {
    if (t.shape == Shape::Fixed) return "";
    return Expr(t, 2);
  }

  // One local or global declaration line; the names are added to vars as they are declared.
  void VariableDecl(std::vector<Var>& vars, const std::string& prefix, int* counter, bool local) {
    uint32_t k = Pick(10);
    if (k == 0) {  // named constants
      Type t = Scalar(Chance(75) ? Base::Int : Base::Char);
      std::string line = "final " + TypeName(t);
      int n = 1 + static_cast<int>(Pick(2));
      for (int i = 0; i < n; i++) {
        std::string name = "K" + prefix + std::to_string((*counter)++);
        std::string value = t.base == Base::Int ? ConstantInt() : CharLiteral();
        line += (i ? ", " : " ") + name + " = " + value;
        vars.push_back(Var{name, t, VarKind::Constant});
      }
      Line(line + ";");
      return;
    }
    if (k == 1) {  // a constant table
      std::string name = "T" + prefix + std::to_string((*counter)++);
      if (Chance(30)) {
        Line("final char[] " + name + " = " + StringLiteral() + ";");
        // A string table is recorded as a fixed char array of count 1, whatever the string's
        // length.
        vars.push_back(Var{name, Type{Shape::Fixed, Base::Char, 1, -1}, VarKind::Table});
        return;
      }
      bool chars = Chance(25);
      int n = 1 + static_cast<int>(Pick(6));
      bool sized = Chance(30);
      std::string line = std::string("final ") + (chars ? "char" : "int") + "[" + (sized ? std::to_string(n) : "") + "] " + name + " = {";
      for (int i = 0; i < n; i++) line += (i ? ", " : "") + (chars ? CharLiteral() : ConstantInt());
      Line(line + "};");
      vars.push_back(Var{name, Type{Shape::Fixed, chars ? Base::Char : Base::Int, n, -1}, VarKind::Table});
      return;
    }
    if (k == 2 && opt_.references && !classes_.empty() && Chance(40)) {  // a final object
      int cls = static_cast<int>(Pick(static_cast<uint32_t>(classes_.size())));
      std::string name = "O" + prefix + std::to_string((*counter)++);
      Line("final " + classes_[static_cast<size_t>(cls)].name + " " + name + " = new " + classes_[static_cast<size_t>(cls)].name + "();");
      vars.push_back(Var{name, Type{Shape::Object, Base::Int, 0, cls}, VarKind::Object});
      return;
    }
    Type t = VariableType(true);
    // Only local arrays are marked anonymous; global arrays compare like parameter arrays.
    t.anonymous = local && (t.shape == Shape::Fixed || t.shape == Shape::Open);
    std::string line = TypeName(t);
    int n = 1 + static_cast<int>(Pick(3));
    std::vector<Var> declared;
    for (int i = 0; i < n; i++) {
      std::string name = prefix + std::to_string((*counter)++);
      line += (i ? ", " : " ") + name;
      // The value is read where the new name is not yet bound.
      if (t.shape != Shape::Fixed && Chance(local ? 40 : 30)) line += " = " + InitialValue(t);
      vars.push_back(Var{name, t, VarKind::Variable});
    }
    Line(line + ";");
  }

  // Named constants whose values are folded from literals and the constants before them.
  void FoldedConstants(uint32_t most, int* counter) {
    uint32_t n = Pick(most + 1);
    for (uint32_t i = 0; i < n; i++) {
      std::string name = "Kv" + std::to_string((*counter)++);
      int64_t value = 0;
      Line("final int " + name + " = " + ConstantExpr(3, &value) + ";");
      locals_.push_back(Var{name, Scalar(Base::Int), VarKind::Constant});
      constantValues_.push_back(value);
    }
  }

  // A constant expression and its value. Every value stays small, so that no step of the
  // compiler's range arithmetic meets an overflow (which would leave a range, not a constant),
  // and the bit operators see no negative operand; there is no division.
  std::string ConstantExpr(int depth, int64_t* value) {
    // Pick 0 gives a literal, and so does pick 1 when no constant exists yet. Pick 1 otherwise
    // gives an earlier constant, and picks 2-4 a binary operation. Example: 50 * 300 = 15000 lies
    // outside the range, so the text is dropped and a literal 0-99 written instead. The choices
    // used for the dropped operands stay consumed.
    uint32_t k = depth <= 0 ? Pick(2) : Pick(5);
    if (k == 1 && !constantValues_.empty()) {
      size_t first = locals_.size() - constantValues_.size();
      size_t i = Pick(static_cast<uint32_t>(constantValues_.size()));
      *value = constantValues_[i];
      return locals_[first + i].name;
    }
    if (k >= 2) {
      static const char* ops[] = {"+", "-", "*", "&", "|", "^", "<<"};
      uint32_t op = Pick(7);
      int64_t a = 0, b = 0;
      std::string left = ConstantExpr(depth - 1, &a);
      std::string right;
      // The shift count is a literal 0-3, so a shift multiplies by at most 8 before the range
      // check.
      if (op == 6) {
        b = Pick(4);
        right = std::to_string(b);
      } else {
        right = ConstantExpr(depth - 1, &b);
      }
      int64_t v = 0;
      bool fits = true;
      switch (op) {
        case 0: v = a + b; break;
        case 1: v = a - b; break;
        case 2: v = a * b; break;
        case 3: v = a & b; fits = a >= 0 && b >= 0; break;
        case 4: v = a | b; fits = a >= 0 && b >= 0; break;
        case 5: v = a ^ b; fits = a >= 0 && b >= 0; break;
        default: v = a << b; fits = a >= 0; break;
      }
      if (fits && v > -10000 && v < 10000) {
        *value = v;
        return "(" + left + " " + ops[op] + " " + right + ")";
      }
    }
    *value = Pick(100);
    return std::to_string(*value);
  }

  // The first line gives the name and parameter count, followed by 1 to 3 lines of 4 to 11 words
  // from the fixed list.
  void Comment(const Function& f) {
    static const char* const words[] = {"returns", "the", "value", "of", "each", "entry", "when",
                                        "counts", "table", "index", "is", "kept", "below", "limit"};
    Line("// " + f.name + ": " + std::to_string(f.params.size()) + " parameters.");
    uint32_t lines = 1 + Pick(3);
    for (uint32_t i = 0; i < lines; i++) {
      std::string text = "//";
      uint32_t n = 4 + Pick(8);
      for (uint32_t w = 0; w < n; w++) text += std::string(" ") + words[Pick(14)];
      Line(text + ".");
    }
  }

  // 70% give 0-99; the rest give a minus sign followed by 0-999.
  std::string ConstantInt() {
    if (Chance(70)) return std::to_string(Pick(100));
    return "-" + std::to_string(Pick(1000));
  }

  // The class name is its future index in classes_, so a Type's cls names it. The class gets 1 to
  // 5 fields m0, m1 and so on: 80% scalars, the rest fixed arrays of 1 to 5 elements.
  void ClassDecl() {
    ClassInfo k;
    k.name = "C" + std::to_string(classes_.size());
    Line("class " + k.name + " {");
    indent_++;
    // At least one field: an object of no size cannot be stored in place.
    uint32_t n = 1 + Pick(5);
    for (uint32_t i = 0; i < n; i++) {
      Type t = Chance(80) ? Scalar(AnyBase()) : Type{Shape::Fixed, AnyBase(), 1 + static_cast<int>(Pick(5)), -1};
      std::string name = "m" + std::to_string(i);
      // Inside a class body only the built-in scalar names are visible: no aliases here.
      std::string tn = t.shape == Shape::Scalar ? BaseName(t.base)
                                                : std::string(BaseName(t.base)) + "[" + std::to_string(t.count) + "]";
      Line(tn + " " + name + ";");
      k.fields.push_back(Field{name, t});
    }
    indent_--;
    Line("}");
    classes_.push_back(k);
  }

  // The order is fixed: an optional import, up to 3 classes when references are on, an optional
  // int alias, the four scalar globals, then 0 to 5 more global lines. Numbering continues from
  // g4.
  void Header() {
    if (Chance(30)) {
      Line(Chance(50) ? "import Dangerous;" : "import Dangerous.*;");
      dangerous_ = true;
    }
    uint32_t n = opt_.references ? Pick(4) : 0;
    for (uint32_t i = 0; i < n; i++) ClassDecl();
    if (Chance(50)) {
      std::string name = "N" + std::to_string(aliases_.size());
      Line("class " + name + " = int;");
      aliases_.push_back(name);
    }
    // One global of each scalar type, so that every scalar type has a value to read.
    Line("int g0;");
    Line("boolean g1;");
    Line("char g2;");
    Line("byte g3;");
    globals_ = {Var{"g0", Scalar(Base::Int)}, Var{"g1", Scalar(Base::Bool)}, Var{"g2", Scalar(Base::Char)},
                Var{"g3", Scalar(Base::Byte)}};
    int counter = 4;
    uint32_t lines = Pick(6);
    // Global initialisers then contain no calls, since no function has been declared yet.
    callsAllowed_ = false;
    for (uint32_t i = 0; i < lines; i++) VariableDecl(globals_, "g", &counter, false);
    callsAllowed_ = true;
  }

  // Ordinary functions are named f<index> and return a value 70% of the time, with a result type
  // that is never a fixed array. main is void with no parameters. Parameters are named a0, a1 and
  // so on, and the optional prototype uses p0, p1.
  void FunctionDecl(bool isMain) {
    Function f;
    if (isMain) {
      f.name = "main";
    } else {
      f.name = "f" + std::to_string(functions_.size());
      if (!Chance(30)) {
        f.isVoid = false;
        f.result = VariableType(false);
      }
      for (ParamKind p : OneOf(kParamMenu)) {
        Type t = FromParamKind(p);
        if (t.shape == Shape::Object) {
          if (classes_.empty()) continue;
          t.cls = static_cast<int>(Pick(static_cast<uint32_t>(classes_.size())));
        }
        if (!Usable(t)) continue;
        f.params.push_back(t);
      }
    }
    std::string head = (f.isVoid ? std::string("void") : TypeName(f.result)) + " " + f.name + "(";
    locals_.clear();
    for (size_t i = 0; i < f.params.size(); i++) {
      std::string name = "a" + std::to_string(i);
      head += (i ? ", " : "") + TypeName(f.params[i]) + " " + name;
      locals_.push_back(Var{name, f.params[i]});
    }
    head += ")";
    // Now and then a prototype first, with other parameter names.
    if (!isMain && Chance(10)) {
      std::string proto = (f.isVoid ? std::string("void") : TypeName(f.result)) + " " + f.name + "(";
      for (size_t i = 0; i < f.params.size(); i++) proto += (i ? ", " : "") + TypeName(f.params[i]) + " p" + std::to_string(i);
      Line(proto + ");");
    }
    if (opt_.comments) Comment(f);
    Line(head);
    Line("{");
    indent_++;
    // The function is pushed before its body, which lets the body call it. current_ points into
    // functions_, so nothing may be pushed onto functions_ while the body is written.
    functions_.push_back(f);
    current_ = &functions_.back();
    int counter = 0;
    constantValues_.clear();
    if (opt_.constantsPerFunction > 0) FoldedConstants(static_cast<uint32_t>(opt_.constantsPerFunction), &counter);
    // The folded constants stay in locals_ as readable constants; only their value list is
    // dropped.
    constantValues_.clear();
    uint32_t decls = Pick(5);
    for (uint32_t i = 0; i < decls; i++) VariableDecl(locals_, "v", &counter, true);
    // main gets 1 to 12 statements, the others 1 to 8. A value-returning function always ends with
    // a return after them.
    uint32_t statements = 1 + Pick(isMain ? 12 : 8);
    for (uint32_t i = 0; i < statements; i++) Statement(opt_.statementDepth);
    if (!f.isVoid) Return();
    indent_--;
    Line("}");
    locals_.clear();
  }

  Choices& c_;
  Options opt_;
  std::string out_;
  int indent_ = 0;
  std::vector<ClassInfo> classes_;
  std::vector<std::string> aliases_;
  std::vector<Var> globals_;
  std::vector<Var> locals_;
  // Shared by FoldedConstants and ConstantExpr while one function's constants are written.
  std::vector<int64_t> constantValues_;  // of the folded constants, the last locals but the others
  std::vector<Function> functions_;
  const Function* current_ = nullptr;
  // Depth counters of the enclosing loops and switches, raised and lowered around each body that
  // is written.
  int loops_ = 0;
  int switches_ = 0;
  bool callsAllowed_ = true;
  bool dangerous_ = false;
};

}  // namespace

// Each call uses a fresh Generator, so only the consumed choices carry over from one program to
// the next.
std::string Generate(Choices& choices, const Options& options) { return Generator(choices, options).Run(); }

}  // namespace yrngen
