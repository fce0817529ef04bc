// Names, selectors and designators: what a name denotes, the element and member places, and
// what LeftOrCall makes of a name. Names are those of the bench's standard scope
// (tests/support/expr_bench.h).
#include <gtest/gtest.h>

#include <string>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "scanner/scanner.h"
#include "tests/parser/expr_cases.h"

namespace {

using exprcases::Case;
using exprcases::Expect;
using exprcases::Failing;
using exprcases::kMax;
using exprcases::kMin;
using exprcases::Parse;

// Each helper runs one rule on a source through bench_ and returns what the rule produced in a
// BenchResult. Declarations made through bench_.Declare stay for the rest of the test.
class Designators : public ::testing::Test {
 protected:
  // QualIdent: node = entry, second = access, hi = mods, message = the name's text when the
  // compile goes on ("" for no name).
  testsupport::BenchResult Qual(const std::string& source, int32_t withMods = 0) {
    // name receives the text of the number that QualIdent returns.
    std::string name;
    testsupport::BenchResult r =
        bench_.Run(source, [&](testsupport::BenchScope& s, testsupport::BenchResult& out) {
          // spare receives an output that no test here checks.
          Node* spare = nullptr;
          int32_t number = 0;
          // A nonzero withMods lets QualIdent read modifiers first; their bits come back in
          // out.hi.
          const int result =
              QualIdent(withMods, s.env, &number, &out.node, &out.second, &spare, &out.hi);
          // A zero number means no name, shown as the empty string.
          name = number == 0 ? "" : StringText(number);
          return result;
        });
    // The name replaces the message only when the run did not end, so an error message survives,
    // as with "final 5".
    if (!r.ended) r.message = name;
    return r;
  }
  // LeftOrCall: node = tree, typeNode = type, second = loc; facts unused.
  testsupport::BenchResult Designator(const std::string& source, int32_t* isCall = nullptr) {
    // isCall is captured as a pointer and written only when the caller passes one.
    return bench_.Run(source, [isCall](testsupport::BenchScope& s, testsupport::BenchResult& out) {
      // call starts at -1, so a test can see whether LeftOrCall set it.
      int32_t call = -1;
      const int result = LeftOrCall(nullptr, s.env, nullptr, nullptr, &out.second, &out.node,
                                    &out.typeNode, &call, &out.lo, &out.hi);
      if (isCall != nullptr) *isCall = call;
      return result;
    });
  }

  // One bench per test, starting from its standard scope.
  testsupport::ExprBench bench_;
};

TEST_F(Designators, QualifiedNames) {
  const testsupport::BenchResult x = Qual("x");
  // A variable yields its entry, its place $x_at, and no name.
  EXPECT_EQ(x.tree, "$x");
  EXPECT_EQ(x.secondTree, "$x_at");
  EXPECT_EQ(x.message, "");  // no name for a variable
  const testsupport::BenchResult k = Qual("K");
  EXPECT_EQ(k.tree, "$K");
  // A constant's access is its value, written as cn{7}.
  EXPECT_EQ(k.secondTree, "cn{7}()");
  EXPECT_EQ(k.message, "");
  const testsupport::BenchResult voidType = Qual("void");
  EXPECT_EQ(voidType.tree, "$void");
  // void is found, gives its name, and has an empty access.
  EXPECT_EQ(voidType.message, "void");
  EXPECT_EQ(voidType.secondTree, "-");
  // A function, a type and the package Dangerous give their name and no access.
  for (const char* source : {"f0", "int", "Dangerous"}) {
    const testsupport::BenchResult other = Qual(source);
    EXPECT_EQ(other.message, source);
    EXPECT_EQ(other.secondTree, "-") << source;
  }
  // A user class's name is bound to its reference type: the name stops before ".".
  const testsupport::BenchResult member = Qual("C.f");
  EXPECT_EQ(member.tree, "$C");
  // QualIdent stops at the '.', which stays as the next token.
  EXPECT_EQ(member.next, 1023);
  // A keyword is no name.
  const testsupport::BenchResult keyword = Qual("class");
  // A keyword gives 0 and leaves the word token for another rule.
  EXPECT_EQ(keyword.result, 0);
  EXPECT_EQ(keyword.next, TokWord);
  // An unknown name ends the run with the error.
  Expect(bench_, Failing{"zz", "Undefined name zz"});
}

TEST_F(Designators, ModifiersAndHiddenNames) {
  const struct {
    const char* source;
    int32_t mods;
  } cases[] = {
      {"final static int", 66}, {"static static int", 2}, {"int", 0}, {"synchronized x", 8}};
  for (const auto& c : cases) {
    const testsupport::BenchResult r = Qual(c.source, 1);
    EXPECT_EQ(r.hi, c.mods) << c.source;
  }
  // A number after a modifier is no name and ends in a syntax error.
  EXPECT_EQ(Qual("final 5", 1).message, " syntax error");
  // An inner binding hides an outer one.
  bench_.Declare([](testsupport::BenchScope& s) {
    // open starts an inner scope on s.env, where x is declared again with type char.
    open(s.env, &s.env);
    s.Variable("x", s.Named("char"));
  });
  EXPECT_EQ(Qual("x").tree, "$x");
  // x still prints as $x, but the parse now types it as char, so the inner binding was the one
  // found.
  EXPECT_EQ(Parse(bench_, "x").type, "$char");
}

TEST_F(Designators, MembersOfANameBoundToAClassNode) {
  bench_.Declare([](testsupport::BenchScope& s) {
    // CC is bound to the class node C_class itself rather than to the reference type $C. QualIdent
    // therefore goes on through '.' into the members.
    into(InternText("CC", WordKind), s.env, s.Named("C_class"), &s.env);
  });
  const testsupport::BenchResult f = Qual("CC.f");
  EXPECT_EQ(f.tree, "$C_f");
  // The member access is f's offset 0 with no un(...) around it, since no reference is read.
  EXPECT_EQ(f.secondTree, "of{0}(-)");
  const testsupport::BenchResult cls = Qual("CC");
  EXPECT_EQ(cls.tree, "$C_class");
  EXPECT_EQ(Qual("CC.zz").message, "Undefined name zz");
  // After '.', an unknown name and a number fail differently: "Undefined name zz" and a syntax
  // error.
  EXPECT_EQ(Qual("CC.5").message, " syntax error");
}

TEST_F(Designators, VoidNeedsTheBuiltinList) {
  const testsupport::BenchResult r =
      bench_.Run("void", [](testsupport::BenchScope&, testsupport::BenchResult& out) {
        Node* spare = nullptr;
        int32_t name = 0;
        // Without an environment, void cannot be found and fails with the class-member message.
        return QualIdent(0, nullptr, &name, &out.node, &out.second, &spare, &out.hi);
      });
  EXPECT_EQ(r.message, "'void' is not a class member");
}

TEST_F(Designators, TypeNames) {
  auto typeName = [&](const char* source) {
    return bench_.Run(source, [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
      // TypeName accepts only types: int, void and C pass, a variable, a constant, a function or a
      // package gives the error, and a number returns 0.
      return TypeName(s.env, &out.node, &out.lo);
    });
  };
  EXPECT_EQ(typeName("int").tree, "$int");
  EXPECT_EQ(typeName("void").tree, "$void");
  EXPECT_EQ(typeName("C").tree, "$C");
  for (const char* source : {"x", "K", "f0", "Dangerous"}) {
    EXPECT_EQ(typeName(source).message, "Type name expected here") << source;
  }
  EXPECT_EQ(typeName("5").result, 0);
}

TEST_F(Designators, IndexSelectors) {
  // Each case holds the source, the whole designator tree, the place tree alone, the element type
  // and its range.
  const struct {
    const char* source;
    const char* desig;
    const char* place;
    const char* type;
    int32_t lo, hi;
  } cases[] = {
      {"a[3]", "ax{$int_10}($a, of{6}($a_at))", "of{6}($a_at)", "$int", kMin, kMax},
      {"a[x]", "ax{$int_10}($a, rx{20}($a_at, mp(dr($x_at), cn{2}())))",
       "rx{20}($a_at, mp(dr($x_at), cn{2}()))", "$int", kMin, kMax},
      // Constants outside the bounds are accepted and checked.
      {"a[12]", "ax{$int_10}($a, rx{20}($a_at, cn{24}()))", "rx{20}($a_at, cn{24}())", "$int", kMin,
       kMax},
      {"a[-1]", "ax{$int_10}($a, rx{20}($a_at, cn{-2}()))", "rx{20}($a_at, cn{-2}())", "$int", kMin,
       kMax},
      // Within the bounds: an address sum; a byte variable has the int range, so it is checked.
      {"big[x & 255]",
       "ax{$int_256}($big, ad($big_at, mp(an{$int}(dr($x_at), cn{255}()), cn{2}())))",
       "ad($big_at, mp(an{$int}(dr($x_at), cn{255}()), cn{2}()))", "$int", kMin, kMax},
      {"a[x & 255]", "ax{$int_10}($a, rx{20}($a_at, mp(an{$int}(dr($x_at), cn{255}()), cn{2}())))",
       "rx{20}($a_at, mp(an{$int}(dr($x_at), cn{255}()), cn{2}()))", "$int", kMin, kMax},
      {"ba[x]", "ax{$byte_10}($ba, rx{10}($ba_at, dr($x_at)))", "rx{10}($ba_at, dr($x_at))",
       "$byte", 0, 255},
      {"s[x]", "ax{$String}($s, rx{-2}(un(dr($s_at)), mp(dr($x_at), cn{2}())))",
       "rx{-2}(un(dr($s_at)), mp(dr($x_at), cn{2}()))", "$char", 0, 255},
      {"oa[1]", "ax{$int_open}($oa, rx{-2}(un(dr($oa_at)), cn{2}()))",
       "rx{-2}(un(dr($oa_at)), cn{2}())", "$int", kMin, kMax},
      // A named constant of an open-array type is its own base.
      {"S[1]", "ax{$String}($S, rx{-2}(un($S_entry), cn{2}()))", "rx{-2}(un($S_entry), cn{2}())",
       "$char", 0, 255},
      {"a[c]", "ax{$int_10}($a, rx{20}($a_at, mp(dr($c_at), cn{2}())))",
       "rx{20}($a_at, mp(dr($c_at), cn{2}()))", "$int", kMin, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    int32_t isCall = -1;
    // isCall must come back 0, since an index is no call.
    const testsupport::BenchResult r = Designator(c.source, &isCall);
    ASSERT_FALSE(r.ended) << r.message;
    // a[3] folds to of{6}, that is 3 times the element size 2. a[x] is checked against rx{20}, 10
    // elements of 2. big[x & 255] has range 0..255, inside 256 elements, so its sum ad goes
    // unchecked.
    EXPECT_EQ(r.tree, c.desig);
    EXPECT_EQ(r.secondTree, c.place);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.lo, c.lo);
    EXPECT_EQ(r.hi, c.hi);
    EXPECT_EQ(isCall, 0);
  }
  // An index whose range rests on a char's or boolean's type keeps its check: the word read
  // back may hold any value. A mask, a comparison and "!" give their range whatever it holds.
  const struct {
    const char* source;
    const char* place;
  } typed[] = {
      {"big[ORD(c)]", "rx{512}($big_at, mp(dr($c_at), cn{2}()))"},
      {"big[ORD(fch())]", "rx{512}($big_at, mp(fc{$fch_proc}(-, -, nt{$fch_name}(), nn{2}()), cn{2}()))"},
      {"big[ORD(oc[x])]", "rx{512}($big_at, mp(dr(rx{-2}(un(dr($oc_at)), mp(dr($x_at), cn{2}()))), cn{2}()))"},
      {"big[ORD(c) + 1 - 1]", "rx{512}($big_at, mp(su{$int}(ad{$int}(dr($c_at), cn{1}()), cn{1}()), cn{2}()))"},
      {"a[ORD(p)]", "rx{20}($a_at, mp(dr($p_at), cn{2}()))"},
      {"a[ORD(p && q)]", "rx{20}($a_at, mp(an{$boolean}(dr($p_at), dr($q_at)), cn{2}()))"},
      {"big[ORD(c) & 255]", "ad($big_at, mp(an{$int}(dr($c_at), cn{255}()), cn{2}()))"},
      {"big[x & ORD(c) & 15]", "ad($big_at, mp(an{$int}(an{$int}(dr($x_at), dr($c_at)), cn{15}()), cn{2}()))"},
      {"a[ORD(p) & 3]", "rx{20}($a_at, mp(an{$int}(dr($p_at), cn{3}()), cn{2}()))"},
      {"big[ORD(CHR(x))]", "ad($big_at, mp(an{$int}(dr($x_at), cn{255}()), cn{2}()))"},
      {"a[ORD(c == 'a')]", "ad($a_at, mp(eq{$char}(dr($c_at), cn{97}()), cn{2}()))"},
      {"a[ORD(!p)]", "ad($a_at, mp(nt{$boolean}(dr($p_at)), cn{2}()))"},
  };
  for (const auto& c : typed) {
    const testsupport::BenchResult r = Designator(c.source);
    ASSERT_FALSE(r.ended) << c.source << ": " << r.message;
    // Only the place is compared: rx keeps the check, while ad drops it. For example,
    // big[ORD(CHR(x))] becomes x & 255 and is unchecked, whereas big[ORD(c)] keeps rx{512}.
    EXPECT_EQ(r.secondTree, c.place) << c.source;
  }
  // x is no array. An empty index, a missing ']', and the non-scalar s and o as index are all
  // refused.
  const Failing failing[] = {
      {"x[1]", "Incompatible array type"},
      {"a[]", "Compatible index expression expected here"},
      {"a[1;", "Badly formed index expression (or missing ']')"},
      {"a[s]", "Compatible index expression expected here"},  // an index must be scalar
      {"a[o]", "Compatible index expression expected here"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Designators, MemberSelectors) {
  const testsupport::BenchResult f = Designator("o.f");
  EXPECT_EQ(f.tree, "$C_f");
  // A member reached through a reference checks the reference for null: un(...).
  EXPECT_EQ(f.secondTree, "ki(of{0}(un(dr($o_at))))");
  EXPECT_EQ(f.type, "$int");
  const testsupport::BenchResult chain = Designator("o.next.g[1]");
  // Each step through a reference adds un(dr(...)) and each member an offset: next at 2, g at 4,
  // and element 1 at 2, that is 1 times 2.
  EXPECT_EQ(chain.tree,
            "ax{$int_3}($C_g, of{2}(ki(of{4}(un(dr(ki(of{2}(un(dr($o_at))))))))))");
  EXPECT_EQ(chain.type, "$int");
  // The field f is read through two references, each with its own un check.
  Expect(bench_, Case{"o.next.f", "ki(dr(of{0}(un(dr(ki(of{2}(un(dr($o_at)))))))))", "$int",
                      kMin, kMax});
  // An object stored in place: its type is the class itself, no reference, so no check.
  bench_.Declare([](testsupport::BenchScope& s) { s.Variable("inplace", s.Named("C_class")); });
  Expect(bench_, Case{"inplace.f", "ki(dr(of{0}(dr($inplace_at))))", "$int", kMin, kMax});
  const Failing failing[] = {
      {"o.zz", "Member name expected after '.'"},
      {"o.5", "Member name expected after '.'"},
      {"o.", "Member name expected after '.'"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Designators, NamesAndCalls) {
  int32_t isCall = -1;
  const testsupport::BenchResult x = Designator("x", &isCall);
  EXPECT_EQ(x.tree, "$x");
  EXPECT_EQ(x.secondTree, "$x_at");
  EXPECT_EQ(isCall, 0);
  const testsupport::BenchResult k = Designator("K", &isCall);
  EXPECT_EQ(k.tree, "$K");
  EXPECT_EQ(k.secondTree, "-");
  // A constant has no place, and its range is its one value, 7..7.
  EXPECT_EQ(k.lo, 7);
  EXPECT_EQ(k.hi, 7);
  EXPECT_EQ(isCall, 0);
  const testsupport::BenchResult call = Designator("v0()", &isCall);
  // A call builds an fc node whose type is the callee's result, here void, and sets isCall to 1.
  EXPECT_EQ(call.tree, "fc{$v0_proc}(-, -, nt{$v0_name}(), nn{0}())");
  EXPECT_EQ(call.type, "$void");
  EXPECT_EQ(call.secondTree, "-");
  EXPECT_EQ(isCall, 1);
  // ORD(1) also comes back as a call.
  Designator("ORD(1)", &isCall);
  EXPECT_EQ(isCall, 1);
  // The ranges of call results: a reference is already counted (its range sums to 0).
  const Case calls[] = {
      {"f0()", "fc{$f0_proc}(-, -, nt{$f0_name}(), nn{2}())", "$int", kMin, kMax},
      {"fb()", "fc{$fb_proc}(-, -, nt{$fb_name}(), nn{2}())", "$boolean", 0, 1},
      {"fch()", "fc{$fch_proc}(-, -, nt{$fch_name}(), nn{2}())", "$char", 0, 255},
      {"fs()", "fc{$fs_proc}(-, -, nt{$fs_name}(), nn{2}())", "$String", -2147483647, kMax},
      {"fc()", "fc{$fc_proc}(-, -, nt{$fc_name}(), nn{2}())", "$C", -2147483647, kMax},
      // Two calls share the callee's leaves.
      {"f0() + f0()",
       "ad{$int}(fc{$f0_proc}(-, -, nt{$f0_name}(), nn{2}()), fc{$f0_proc}(-, -, nt{$f0_name}(), "
       "nn{2}()))",
       "$int", kMin, kMax},
  };
  for (const Case& c : calls) Expect(bench_, c);
  // A function name without '(' is refused. f1 given two arguments or left without ')' fails in
  // the argument list.
  const Failing failing[] = {
      {"f0", "Argument list expected"},
      {"f0 + 1", "Argument list expected"},
      {"f1(1, 2)", "Badly formed argument or missing ')'"},
      {"f1(1;", "Badly formed argument or missing ')'"},
      {"Dangerous", " syntax error"},  // a package has no size
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

}  // namespace
