// Operands: prefix operators, brace lists, the value of a name, creation and literals.
// Names are those of the bench's standard scope (tests/support/expr_bench.h).
#include <gtest/gtest.h>

#include "parser/nodes.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "tests/parser/expr_cases.h"

namespace {

using exprcases::Case;
using exprcases::Expect;
using exprcases::Failing;
using exprcases::kMax;
using exprcases::kMin;
using exprcases::Parse;

class Operands : public ::testing::Test {
 protected:
  testsupport::ExprBench bench_;
};

TEST_F(Operands, PrefixOperators) {
  // Each Case gives the source, the expected tree, the type, lo and hi, and is parsed here through
  // Primary so the operator node stays. -x expects lo -2147483647 above hi kMin, the wrapped range
  // of a negation that may meet the least int. ~ expects an xo node with -1 as its second operand.
  const Case primaries[] = {
      {"!true", "nt{$boolean}(cn{1}())", "$boolean", 0, 0},
      {"!p", "nt{$boolean}(dr($p_at))", "$boolean", 0, 1},
      {"~0", "xo{$int}(cn{0}(), cn{-1}())", "$int", -1, -1},
      {"~x", "xo{$int}(dr($x_at), cn{-1}())", "$int", kMin, kMax},
      {"-5", "ng{$int}(cn{5}())", "$int", -5, -5},
      {"-x", "ng{$int}(dr($x_at))", "$int", -2147483647, kMin},
      {"+x", "dr($x_at)", "$int", kMin, kMax},
      {"--5", "ng{$int}(ng{$int}(cn{5}()))", "$int", 5, 5},
  };
  for (const Case& c : primaries) Expect(bench_, c, Primary);
  // Without an entry, Expect parses the whole expression. There the one-value results of !true and
  // ~0 fold to bare constants instead of keeping their nt and xo nodes.
  Expect(bench_, Case{"!true", "cn{0}()", "$boolean", 0, 0});
  Expect(bench_, Case{"~0", "cn{-1}()", "$int", -1, -1});
  // Operand types are checked per operator: + and - need a number, ~ an integer and ! a boolean.
  // So a char or boolean operand is refused with that operator's own message.
  const Failing failing[] = {
      {"+c", "Positive sign operator requires numeric operand"},
      {"-true", "Sign operator requires numeric operand"},
      {"~c", "Bit operator requires integer operand"},
      {"!5", "NOT operator requires boolean type"},
      {"- )", " syntax error"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

// Before the import, &x is refused. Afterwards the address of a variable, a field, an element and
// S is an int of the full range. &a[3] expects offset 6: three int elements of 2 bytes each, the
// size that makes new int[10] hold 20.
TEST_F(Operands, AddressesNeedDangerousAndHaveTheFullRange) {
  Expect(bench_, Failing{"&x", "Import 'Dangerous' to use this"});
  bench_.Import("Dangerous");
  const Case cases[] = {
      {"&x", "$x_at", "$int", kMin, kMax},
      {"&b", "of{1}($b_at)", "$int", kMin, kMax},
      {"&a[3]", "of{6}($a_at)", "$int", kMin, kMax},
      {"&S", "$S_entry", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // A call, the constant K and a literal have no address. &5 still gets the import message even
  // after the import.
  const Failing failing[] = {
      {"&f0()", "Can't get address of that"},
      {"&K", "Can't get address of that"},
      {"&5", "Import 'Dangerous' to use this"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Operands, BraceLists) {
  // A brace list takes the tree, type and range of its last element, so {1, 2, x} is just the read
  // of x.
  Expect(bench_, Case{"{1, 2, x}", "dr($x_at)", "$int", kMin, kMax});
  Expect(bench_, Case{"{b}", "dr{1}(of{1}($b_at))", "$byte", 0, 255});
  Expect(bench_, Case{"{3}", "cn{3}()", "$int", kMin, kMax});  // the element's range is dropped
  Expect(bench_, Failing{"{1, }", " syntax error"});
  Expect(bench_, Failing{"{}", " syntax error"});  // no element: nothing to yield
  Expect(bench_, Failing{"{1, c + 1}", "Add/subtract operator requires numeric operands"});
}

TEST_F(Operands, ValueOfAName) {
  // K folds to its value 7, S gives its pool entry with no read, and a char keeps 0..255. o.f
  // expects field offset 0. The int_3 field o.g expects offset 4 and, being an array, its address
  // rather than a read.
  const Case cases[] = {
      {"x", "dr($x_at)", "$int", kMin, kMax},
      {"b", "dr{1}(of{1}($b_at))", "$byte", kMin, kMax},
      {"c", "dr($c_at)", "$char", 0, 255},
      {"p", "dr($p_at)", "$boolean", 0, 1},
      {"K", "cn{7}()", "$int", 7, 7},
      {"S", "$S_entry", "$String", kMin, kMax},
      {"oa", "dr($oa_at)", "$int_open", kMin, kMax},
      {"ba[1]", "dr{1}(of{1}($ba_at))", "$byte", 0, 255},
      {"o.f", "ki(dr(of{0}(un(dr($o_at)))))", "$int", kMin, kMax},
      // A fixed array read as a value is its address, not its first word.
      {"a", "$a_at", "$int_10", kMin, kMax},
      {"o.g", "ki(of{4}(un(dr($o_at))))", "$int_3", kMin, kMax},
      {"f0()", "fc{$f0_proc}(-, -, nt{$f0_name}(), nn{2}())", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // A type name, whether the built-in int or the class C, is refused where a value is needed.
  Expect(bench_, Failing{"int", "Invalid expression value"});
  Expect(bench_, Failing{"C", "Invalid expression value"});
  // Statment is called directly on an assignment, so the same refusal is shown to come through a
  // statement's right side too.
  const testsupport::BenchResult statement =
      bench_.Run("x = int;", [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
        // Statment needs somewhere to write whether the end is reachable; that value is not
        // checked here.
        int32_t endReachable = 0;
        return Statment(nullptr, s.env, 1, nullptr, nullptr, &out.node, &endReachable);
      });
  EXPECT_EQ(statement.message, "Invalid expression value");
  // An array of arrays: its elements are arrays without a header of their own.
  bench_.Declare([](testsupport::BenchScope& s) {
    // m is four rows of int_3. m[1][2] expects a row offset of 1 * 3 * 2 = 6 bytes, then an
    // element offset of 2 * 2 = 4. LENGTH(m[1]) folds to the row's 3 elements, and m[1] alone is
    // refused as a value.
    s.Variable("m", s.FixedArray("int_3_4", s.Named("int_3"), 4));
  });
  Expect(bench_, Case{"m[1][2]", "dr(of{4}(of{6}($m_at)))", "$int", kMin, kMax});
  Expect(bench_, Case{"LENGTH(m[1])", "cn{3}()", "$int", 3, 3});
  Expect(bench_, Failing{"m[1]", "Invalid expression value"});
}

TEST_F(Operands, Creation) {
  const char* const intArray =
      "ty(-, sz{2}(), #1=ar(ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), ty(-, sz{2}(), rn(cn{0}(), "
      "cn{9}(), $int)))), $int, ty(-, sz(), #1)))";
  // A constant count gives ar{20}, the byte total of ten 2-byte elements, and a type tree whose
  // index range runs 0..9.
  const testsupport::BenchResult ints = Parse(bench_, "new int[10]");
  ASSERT_FALSE(ints.ended) << ints.message;
  EXPECT_EQ(ints.tree, std::string("ar{20}(-, ") + intArray + ", -)");
  EXPECT_EQ(ints.type, intArray);
  // Slot 2 of the created node must be the very type node the parser hands back. The null guard
  // keeps a failed parse from reading a slot.
  EXPECT_EQ(ints.node != nullptr ? Slot(ints.node, 2) : nullptr, ints.typeNode);
  EXPECT_EQ(ints.lo, kMin);
  EXPECT_EQ(ints.hi, kMax);
  const char* const byteArray =
      "ty(-, sz{2}(), #1=ar(ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), $int)), $byte, ty(-, sz(), #1)))";
  // A count known only at run time expects ar with the element size, 1 for byte. The count is
  // checked by rx{32767}: 32767 / 1 + 1 bytes, capped at 32767.
  Expect(bench_,
         Case{"new byte[n]",
              (std::string("ar{1}(-, ") + byteArray + ", no(rx{32767}(cn{0}(), dr($n_at))))").c_str(),
              byteArray, kMin, kMax});
  const std::string intCount =
      std::string("ar{2}(-, ") +
      "ty(-, sz{2}(), #1=ar(ty(-, sz{2}(), rn(cn{0}(), cn{-1}(), $int)), $int, "
      "ty(-, sz(), #1))), no(rx{16384}(cn{0}(), dr($x_at))))";
  // For int the run-time check covers 32767 / 2 + 1 = 16384.
  EXPECT_EQ(Parse(bench_, "new int[x]").tree, intCount);
  // A count of one value that the machine does not compute is counted at run time.
  EXPECT_EQ(Parse(bench_, "new int[((x & 1) | 2) << 15 >> 16]").tree.rfind("ar{2}(", 0), 0u);
  // Counts that may be positive: a negation that wraps, a sum with one.
  for (const char* source : {"new int[-x]", "new int[x + (-y)]", "new int[(x | 0x80000000) - 1]"}) {
    // These counts have ranges that wrap or cover every int, so some value may be positive. They
    // must parse and take the run-time path rather than be refused.
    const testsupport::BenchResult r = Parse(bench_, source);
    EXPECT_FALSE(r.ended) << source << ": " << r.message;
    EXPECT_EQ(r.tree.rfind("ar{2}(", 0), 0u) << source << ": " << r.tree;
  }
  // A class creation expects the same node with or without an empty argument list.
  Expect(bench_, Case{"new C()", "al{10}($C)", "$C", kMin, kMax});
  Expect(bench_, Case{"new C", "al{10}($C)", "$C", kMin, kMax});
  // The size message goes to a count that is zero or negative, a range with no positive value such
  // as -(x & 7) (that is -7..0), a boolean, a char, or no count. new int without brackets and new
  // 5 get the class message; a variable name gets the type message.
  const Failing failing[] = {
      {"new int[0]", "Integer array size >0 expected here"},
      {"new int[-3]", "Integer array size >0 expected here"},
      {"new int[-(x & 7)]", "Integer array size >0 expected here"},
      {"new int[true]", "Integer array size >0 expected here"},
      {"new int[c]", "Integer array size >0 expected here"},
      {"new int[]", "Integer array size >0 expected here"},
      {"new int[5;", "There is a problem with array size (missing ']')"},
      {"new C(", " syntax error"},
      {"new int", "Class name (constructor) or array expected here"},
      {"new 5", "Class name (constructor) or array expected here"},
      {"new x", "Type name expected here"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

// An array holds at most 32767 bytes, the reach of the index check; a count known at run
// time is checked as an index into 32767 / size + 1 bytes at address 0 (at most 32767),
// which leaves the count and refuses a negative one, whatever the element size.
TEST_F(Operands, CreationWithinSixteenBits) {
  // Row is 3 ints (6 bytes) and Tri is 3 bytes. So new Row[5461] holds 5461 * 6 = 32766 bytes, and
  // the run-time checks cover 32767 / 6 + 1 = 5462 and 32767 / 3 + 1 = 10923.
  bench_.Declare([](testsupport::BenchScope& s) {
    s.Alias("Row", s.FixedArray("Row", s.Named("int"), 3));
    s.Alias("Tri", s.FixedArray("Tri", s.Named("byte"), 3));
  });
  // holds is a piece the tree must contain, not the whole tree.
  const struct {
    const char* source;
    const char* holds;
  } cases[] = {
      {"new byte[32767]", "ar{32767}("},
      {"new int[16383]", "ar{32766}("},
      {"new Row[5461]", "ar{32766}("},
      {"new Row[n]", "no(rx{5462}(cn{0}(), dr($n_at))))"},
      {"new Tri[n]", "no(rx{10923}(cn{0}(), dr($n_at))))"},
      {"new int[n]", "no(rx{16384}(cn{0}(), dr($n_at))))"},
      {"new byte[n + 1]", "no(rx{32767}(cn{0}(), ad{$int}(dr($n_at), cn{1}()))))"},
  };
  for (const auto& c : cases) {
    const testsupport::BenchResult r = Parse(bench_, c.source);
    ASSERT_FALSE(r.ended) << c.source << ": " << r.message;
    EXPECT_NE(r.tree.find(c.holds), std::string::npos) << c.source << ": " << r.tree;
  }
  // Each total passes 32767: 32768 bytes, 16384 * 2 = 32768, 80000, 5462 * 6 = 32772, and
  // 1073741824 * 2, which is 2^31 and leaves int.
  for (const char* source : {"new byte[32768]", "new int[16384]", "new int[40000]",
                             "new Row[5462]", "new int[1073741824]"}) {
    Expect(bench_, Failing{source, "Too much storage: an array holds at most 32767 bytes"});
  }
}

TEST_F(Operands, Literals) {
  // Hex and decimal give the same constant, and 70000 stays beyond 16 bits. 2147483648 and
  // 4294967295 wrap to the int values kMin and -1.
  const Case cases[] = {
      {"0x1F", "cn{31}()", "$int", 31, 31},
      {"31", "cn{31}()", "$int", 31, 31},
      {"70000", "cn{70000}()", "$int", 70000, 70000},
      {"2147483648", "cn{-2147483648}()", "$int", kMin, kMin},
      {"4294967295", "cn{-1}()", "$int", -1, -1},
      {"'A'", "cn{65}()", "$char", 65, 65},
      {"\"abc\"", "df(-, $String, $S_entry)", "$String", kMin, kMax},  // S's pool entry
      {"null", "$null", "$nullType", 0, 0},
  };
  for (const Case& c : cases) Expect(bench_, c, Literal);
  // true and false are the built-in constants' own value nodes.
  for (const char* source : {"true", "false"}) {
    SCOPED_TRACE(source);
    const testsupport::BenchResult r =
        bench_.Run(source, [&](testsupport::BenchScope& s, testsupport::BenchResult& out) {
          const int result = Literal(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
          out.second = Slot(s.Named(source), 3);
          return result;
        });
    EXPECT_EQ(r.node, r.second);
    EXPECT_EQ(r.type, "$boolean");
  }
  // Two writings of one string share its pool entry.
  const testsupport::BenchResult twice =
      bench_.Run("\"xy\" \"xy\"", [](testsupport::BenchScope& s, testsupport::BenchResult& out) {
        return Literal(s.env, &out.node, &out.typeNode, &out.lo, &out.hi) &&
               Literal(s.env, &out.second, &out.typeNode, &out.lo, &out.hi);
      });
  ASSERT_EQ(twice.result, 1);
  EXPECT_NE(twice.node, twice.second);
  EXPECT_EQ(Slot(twice.node, 3), Slot(twice.second, 3));
  // Nothing begins a literal: nothing is taken.
  for (const char* source : {"x", "+", ""}) {
    const testsupport::BenchResult none = Parse(bench_, source, Literal);
    EXPECT_EQ(none.result, 0) << source;
  }
  // class is a keyword, so Identifier refuses it with 0 and TokWord is left as the next token.
  const testsupport::BenchResult keyword =
      bench_.Run("class", [](testsupport::BenchScope&, testsupport::BenchResult&) {
        int32_t id = 0;
        return Identifier(&id);
      });
  EXPECT_EQ(keyword.result, 0);
  EXPECT_EQ(keyword.next, TokWord);
}

// The built-in constants enter many trees and are never changed in place.
TEST_F(Operands, SharedBuiltinNodesStayAsTheyAre) {
  bench_.Import("Dangerous");
  const char* const sources[] = {
      "true",          "false || p",      "!(x == 0) && true", "ba[ORD(true)]", "a[ORD(false)]",
      "{1, true}",     "o == null",       "fo(null)",          "ORD(true) + 1", "PEEK(ORD(true))",
      "f1(ORD(true))", "true == (x < y)", "null == null",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    std::string before;
    const testsupport::BenchResult r =
        bench_.Run(source, [&](testsupport::BenchScope& s, testsupport::BenchResult& out) {
          // shapes prints the trees in slot 3 of true, false and null, plus null's arity. It is
          // taken before and after the parse within one Run.
          auto shapes = [&] {
            return testsupport::ShowTree(Slot(s.Named("true"), 3)) + " " +
                   testsupport::ShowTree(Slot(s.Named("false"), 3)) + " " +
                   testsupport::ShowTree(Slot(s.Named("null"), 3)) + " " +
                   std::to_string(static_cast<TreeNode*>(s.Named("null"))->arity);
          };
          before = shapes();
          const int result = Expression(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
          // The comparison is handed back as an extra st node in out.second: 1 when every shape is
          // unchanged, read by the test as secondTree.
          out.second = MakeNode(FunctorCode("st"), MakeIntLeaf(shapes() == before ? 1 : 0));
          return result;
        });
    ASSERT_FALSE(r.ended) << r.message;
    EXPECT_EQ(r.secondTree, "st{1}()");
    // Pinning before as well means the built-in nodes must also start in these shapes, not merely
    // stay as they were.
    EXPECT_EQ(before, "cn{1}() cn{0}() cn() 3");
  }
}

}  // namespace
