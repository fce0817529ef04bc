// The bench for the parser rules (see expr_bench.h).
#include "tests/support/expr_bench.h"

#include <gtest/gtest.h>

#include "parser/exactness.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"
#include "tests/support/scratch_run.h"
#include "tests/support/trace_text.h"

namespace testsupport {
namespace {

// Written to the trace just before and after the rule runs, so Run can cut the rule's own trace
// out of KIVdbg.txt.
const char* const kTraceStart = "@@[";
const char* const kTraceEnd = "]@@";

Node* Word(const std::string& text) { return MakeIntLeaf(InternText(text.c_str(), WordKind)); }

// A size of 0 gives an empty sz holder with no leaf.
Node* SizeHolder(int32_t size) {
  return MakeNode(FunctorCode("sz"), size != 0 ? MakeIntLeaf(size) : nullptr);
}

// The value bound to key, or null.
Node* Lookup(int32_t key, Node* env) {
  Node* value = nullptr;
  int32_t level = 0;
  From(key, env, &value, &level);
  return value;
}

// The built-in environment, the fixed keys, one scope level and the standard declarations.
void StandardScope(BenchScope& s) {
  // The built-in types must be in the environment first, because the lookups and declarations
  // below read them from it.
  BuiltinTypes(nullptr, &s.env);
  auto builtin = [&](const char* name, int32_t key) { s.names[name] = Lookup(key, s.env); };
  builtin("int", KeyInt);
  builtin("byte", KeyByte);
  builtin("boolean", KeyBoolean);
  builtin("char", KeyChar);
  builtin("String", KeyString);
  builtin("void", KeyVoid);
  builtin("false", KeyFalse);
  builtin("true", KeyTrue);
  builtin("null", KeyNull);
  builtin("Object", KeyObject);
  // $R is slot 1 of the int type, and the null type is slot 2 of the null constant.
  s.names["R"] = Slot(s.names["int"], 1);
  s.names["nullType"] = Slot(s.names["null"], 2);
  int32_t mainName = 0;
  BasicInOutSyms(s.env, &s.env, &mainName);
  // The procedure counter starts at 1, and open then adds the scope level that holds the
  // declarations.
  into(KeyProcCounter, s.env, MakeNode(FunctorCode("fn"), MakeIntLeaf(1)), &s.env);
  open(s.env, &s.env);
  into(KeyOwner, s.env, nullptr, &s.env);
  into(KeyBreakContext, s.env, MakeNode(FunctorCode("no"), nullptr), &s.env);
  into(KeyLiteralPool, s.env, MakeNode(FunctorCode("tk"), nullptr, nullptr, nullptr), &s.env);
  // The location counter starts at offset 6, so the first variable declared, x, is placed there
  // and later ones follow in declaration order.
  into(KeyLocationCounter, s.env,
       MakeNode(FunctorCode("lc"), MakeIntLeaf(6), MakeNode(FunctorCode("dl"), MakeIntLeaf(1)),
                nullptr),
       &s.env);

  Node* intType = s.Named("int");
  for (const char* name : {"x", "y", "n"}) s.Variable(name, intType);
  s.Variable("b", s.Named("byte"));
  s.Variable("c", s.Named("char"));
  s.Variable("p", s.Named("boolean"));
  s.Variable("q", s.Named("boolean"));
  s.Variable("s", s.Named("String"));
  s.Variable("a", s.FixedArray("int_10", intType, 10));
  s.Variable("big", s.FixedArray("int_256", intType, 256));
  s.Variable("ba", s.FixedArray("byte_10", s.Named("byte"), 10));
  s.Variable("oa", s.OpenArray("int_open", intType));
  s.Variable("oc", s.OpenArray("char_open", s.Named("char")));
  Node* classType = s.ClassType("C");
  // With each size rounded up to even, f is at 0, next at 2 and g at 4, and the class size is 4 +
  // 6 = 10.
  s.Fields(classType,
           {{"f", intType}, {"next", classType}, {"g", s.FixedArray("int_3", intType, 3)}});
  s.Variable("o", classType);
  s.Constant("K", intType, 7);
  s.StringConstant("S", "abc");
  s.Method("f0", intType, {});
  s.Method("f1", intType, {{"v", intType}});
  s.Method("v0", s.Named("void"), {});
  s.Method("v1", s.Named("void"), {{"v", intType}});
  s.Method("fa", s.Named("void"), {{"p", s.Named("int_open")}});
  s.Method("fc", classType, {});
  s.Method("fs", s.Named("String"), {});
  s.Method("fb", s.Named("boolean"), {});
  s.Method("fch", s.Named("char"), {});
  s.Method("f3", s.Named("void"), {{"i", intType}, {"j", intType}, {"k", intType}});
  s.Method("fo", s.Named("void"), {{"p", classType}});
}

}  // namespace

void BenchScope::Bind(const std::string& name, Node* value) {
  // The binding goes both into the environment, where the rules can see it, and into names, where
  // Show can print it.
  into(InternText(name.c_str(), WordKind), env, value, &env);
  names[name] = value;
}

// The index type is the range 0..count-1 over int, with size 2, and the array size is elemSize
// times count; for example, int_10 is 20 and byte_10 is 10. The array type goes only into names,
// not into the environment.
Node* BenchScope::FixedArray(const std::string& name, Node* element, int32_t count) {
  int32_t elemSize = 0;
  TypeSize(&elemSize, element);
  Node* index =
      MakeNode(FunctorCode("ty"), nullptr, nullptr, SizeHolder(2),
               MakeNode(FunctorCode("rn"), nullptr, MakeNode(FunctorCode("cn"), MakeIntLeaf(0)),
                        MakeNode(FunctorCode("cn"), MakeIntLeaf(count - 1)), names.at("int")));
  Node* shape = MakeNode(FunctorCode("ar"), nullptr, index, element);
  Node* type =
      MakeNode(FunctorCode("ty"), Word(name), nullptr, SizeHolder(elemSize * count), shape);
  InsertStuff(type, shape);
  names[name] = type;
  return type;
}

Node* BenchScope::OpenArray(const std::string& name, Node* element) {
  // The index is the root range $R, and the type itself takes 2 bytes.
  Node* shape = MakeNode(FunctorCode("ar"), nullptr, names.at("R"), element);
  Node* type = MakeNode(FunctorCode("ty"), Word(name), nullptr, SizeHolder(2), shape);
  InsertStuff(type, shape);
  names[name] = type;
  return type;
}

// The class node sits inside a pointer shape whose type has size 2. The type is bound in the
// environment, and the class node is named name_class.
Node* BenchScope::ClassType(const std::string& name) {
  Node* classNode = MakeNode(FunctorCode("cl"), Word(name), nullptr, nullptr, nullptr);
  Node* type = MakeNode(FunctorCode("ty"), Word(name), nullptr, SizeHolder(2),
                        MakeNode(FunctorCode("pt"), nullptr, classNode));
  InsertStuff(type, classNode);
  Bind(name, type);
  names[name + "_class"] = classNode;
  return type;
}

void BenchScope::Fields(Node* classType, const std::vector<std::pair<std::string, Node*>>& fields) {
  // The class node is read back from the type's pointer shape as slot 1 of slot 3, the layout
  // ClassType builds.
  Node* classNode = Slot(Slot(classType, 3), 1);
  const std::string className = StringText(LeftmostValue(classNode));
  Node* members = nullptr;
  int32_t offset = 0;
  for (const auto& [field, fieldType] : fields) {
    int32_t size = 0;
    TypeSize(&size, fieldType);
    Node* place = MakeNode(FunctorCode("of"), MakeIntLeaf(offset), nullptr);
    Node* vr = MakeNode(FunctorCode("vr"), Word(field), nullptr, fieldType, nullptr, place);
    into(InternText(field.c_str(), WordKind), members, vr, &members);
    names[className + "_" + field] = vr;
    // Each field's size is rounded up to an even count, so a byte field still takes 2 bytes; the
    // final offset is passed to ClassParts as the class size.
    offset += (size + 1) / 2 * 2;
  }
  ClassParts(nullptr, members, offset, classNode);
}

Node* BenchScope::Variable(const std::string& name, Node* type) {
  int32_t size = 0;
  TypeSize(&size, type);
  // The next offset of the scope's location counter, which then moves past the variable.
  int32_t offset = 0;
  // The size is rounded up to even before UpdateLoc moves the scope's location counter past the
  // variable.
  UpdateLoc((size + 1) / 2 * 2, &offset, Lookup(KeyLocationCounter, env));
  Node* place = MakeNode(FunctorCode("of"), MakeIntLeaf(offset), nullptr);
  Node* vr = MakeNode(FunctorCode("vr"), Word(name), nullptr, type, nullptr, place);
  Bind(name, vr);
  names[name + "_at"] = place;
  return vr;
}

Node* BenchScope::Constant(const std::string& name, Node* type, int32_t value) {
  Node* df = MakeNode(FunctorCode("df"), Word(name), nullptr, type,
                      MakeNode(FunctorCode("cn"), MakeIntLeaf(value)));
  Bind(name, df);
  return df;
}

Node* BenchScope::StringConstant(const std::string& name, const std::string& text) {
  Node* entry = nullptr;
  ::StringConstant(InternText(text.c_str(), LiteralKind), env, &entry);
  Node* df = MakeNode(FunctorCode("df"), Word(name), nullptr, names.at("String"), entry);
  Bind(name, df);
  names[name + "_entry"] = entry;
  return df;
}

Node* BenchScope::Method(const std::string& name, Node* result,
                         const std::vector<std::pair<std::string, Node*>>& params) {
  Node* formals = nullptr;
  const int32_t count = static_cast<int32_t>(params.size());
  // The parameters are linked back to front, so the first one heads the list. Each offset is
  // -2*(count - i); with three parameters i, j, k get -6, -4 and -2.
  for (int32_t i = count - 1; i >= 0; --i) {
    Node* place = MakeNode(FunctorCode("of"), MakeIntLeaf(-2 * (count - i)), nullptr);
    formals = MakeNode(FunctorCode("vr"), Word(params[i].first), formals, params[i].second, nullptr,
                       place);
  }
  Node* signature =
      MakeNode(FunctorCode("xf"), MakeIntLeaf(count + 1), result, formals,
               MakeNode(FunctorCode("nn"), nullptr), MakeNode(FunctorCode("no"), nullptr));
  Node* fn = MakeNode(FunctorCode("fn"), Word(name), nullptr, signature, nullptr,
                      MakeNode(FunctorCode("fn"), MakeIntLeaf(nextProcedure_++)), nullptr);
  Bind(name, fn);
  names[name + "_name"] = Slot(fn, 0);
  names[name + "_proc"] = Slot(Slot(fn, 4), 0);
  return fn;
}

void BenchScope::Import(const std::string& package) {
  Node* pk = Lookup(InternText(package.c_str(), WordKind), env);
  // Each binding in the package's member list, slot 5 of its pk node, is copied into the current
  // environment.
  for (Node* cell = Slot(pk, 5); AsEnv(cell) != nullptr; cell = AsEnv(cell)->next) {
    into(AsEnv(cell)->key, env, AsEnv(cell)->value, &env);
  }
  // For Semaphores and Files, the package's type is also named and a variable of that type is
  // declared.
  if (package == "Semaphores") {
    names["Semaphore"] = Lookup(KeySemaphore, env);
    Variable("sem", names["Semaphore"]);
  }
  if (package == "Files") {
    names["FileId"] = Lookup(KeyFileId, env);
    Variable("fid", names["FileId"]);
  }
}

ExprBench& ExprBench::Import(const std::string& package) {
  // Imports and declarations are only recorded here and take effect when Run builds a new scope,
  // in the order they were added.
  imports_.push_back(package);
  return *this;
}

ExprBench& ExprBench::Declare(std::function<void(BenchScope&)> declare) {
  declares_.push_back(std::move(declare));
  return *this;
}

ExprBench& ExprBench::Trace(int32_t level) {
  traceLevel_ = level;
  return *this;
}

BenchResult ExprBench::Expr(const std::string& source) {
  return Run(source, [](BenchScope& s, BenchResult& out) {
    return Expression(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
  });
}

BenchResult ExprBench::Run(const std::string& source, const Rule& rule) {
  BenchResult out;
  BenchScope scope;
  ScratchRun run;
  // The source ends with a CR line end, and the test reads it as t.yrn.
  run.Write("t.yrn", source + "\r");
  run.UseSource("t.yrn");
  {
    ConsoleCapture console;
    if (!run.Init()) {
      ADD_FAILURE() << "the run did not start";
      return out;
    }
    // The scope is built inside run.Run, so an error while declaring shows as a failure to build
    // rather than escaping the test.
    const bool built = run.Run([&] {
      InitScanner();
      StandardScope(scope);
      for (const std::string& package : imports_) scope.Import(package);
      for (const auto& declare : declares_) declare(scope);
      // The scanner is restarted after the declarations, before the rule reads the source.
      RestartScanner();
    });
    if (!built) {
      ADD_FAILURE() << "the scope could not be built";
      return out;
    }
    TraceNewline();
    TracePrint(kTraceStart);
    // The trace level applies only while the rule runs, and it is set back to 0 afterwards whether
    // or not the rule finished.
    TraceLevel = traceLevel_;
    const bool finished = run.Run([&] {
      out.result = rule(scope, out);
      out.next = CurTok;
    });
    TraceLevel = 0;
    // A rule that did not finish counts as ended by an error, and its message is then taken from
    // t.ftx.
    out.ended = !finished;
    if (finished) {
      TracePrint(kTraceEnd);
      out.tree = scope.Show(out.node);
      out.type = scope.Show(out.typeNode);
      out.secondTree = scope.Show(out.second);
      // The facts and range decisions are read from the finished tree only, so an ended run leaves
      // them empty.
      out.facts = FactsOf(out.node);
      out.decides = RangeDecides(out.node);
    }
    run.Finish();
  }
  if (out.ended) {
    std::string text = Lines(run.Read("t.ftx"));
    // A leading newline and a trailing "\nNested error" are removed from the message text.
    if (text.rfind("\n", 0) == 0) text.erase(0, 1);
    const std::string nested = "\nNested error";
    if (text.size() >= nested.size() &&
        text.compare(text.size() - nested.size(), nested.size(), nested) == 0) {
      text.erase(text.size() - nested.size());
    }
    out.message = text;
  }
  const std::string trace = run.Read("KIVdbg.txt");
  const size_t start = trace.find(kTraceStart);
  if (start != std::string::npos) {
    const size_t from = start + std::string(kTraceStart).size();
    const size_t end = trace.find(kTraceEnd, from);
    // When the end marker is missing, the trace runs to the end of the file.
    out.trace =
        Lines(trace.substr(from, end == std::string::npos ? std::string::npos : end - from));
  }
  return out;
}

}  // namespace testsupport
