// Calls: the arguments of user methods and every form of the built-in calls. Names are those
// of the bench's standard scope (tests/support/expr_bench.h).
#include <gtest/gtest.h>

#include "parser/parser.h"
#include "tests/parser/expr_cases.h"

namespace {

using exprcases::Case;
using exprcases::Expect;
using exprcases::Failing;
using exprcases::kMax;
using exprcases::kMin;

// Each test gets a new bench with the standard scope; its Import and Declare calls add to that
// scope for the rest of the test.
class Calls : public ::testing::Test {
 protected:
  testsupport::ExprBench bench_;
};

// A Case gives the expression, its expected tree, its type and the bounds of its value's range,
// with kMin and kMax when any int is possible. A Failing gives the expression and the message its
// parse must end with.
TEST_F(Calls, Arguments) {
  // Arguments are chained: each at node holds the earlier arguments as its first child, so the
  // last argument is outermost, and a constant argument is folded, 2 + 3 to cn{5}.
  const Case cases[] = {
      {"v0()", "fc{$v0_proc}(-, -, nt{$v0_name}(), nn{0}())", "$void", kMin, kMax},
      {"f3(1, x, 2 + 3)",
       "fc{$f3_proc}(-, at{$int}(at{$int}(at{$int}(-, cn{1}(), -), dr($x_at), -), cn{5}(), -), "
       "nt{$f3_name}(), nn{0}())",
       "$void", kMin, kMax},
      // A reference is counted unless it is counted already (null, a call's result).
      {"fo(o)", "fc{$fo_proc}(-, at{$C}(-, dr($o_at), pt()), nt{$fo_name}(), nn{0}())", "$void",
       kMin, kMax},
      {"fo(null)", "fc{$fo_proc}(-, at{$nullType}(-, cn{0}(), -), nt{$fo_name}(), nn{0}())",
       "$void", kMin, kMax},
      {"fo(fc())",
       "fc{$fo_proc}(-, at{$C}(-, fc{$fc_proc}(-, -, nt{$fc_name}(), nn{2}()), -), nt{$fo_name}(), "
       "nn{0}())",
       "$void", kMin, kMax},
      // A fixed array passed for an open array is its address (its FF F0 header makes it an
      // uncounted reference), not its first word.
      {"fa(a)", "fc{$fa_proc}(-, at{$int_10}(-, $a_at, pt()), nt{$fa_name}(), nn{0}())", "$void",
       kMin, kMax},
      {"fa(oa)", "fc{$fa_proc}(-, at{$int_open}(-, dr($oa_at), pt()), nt{$fa_name}(), nn{0}())",
       "$void", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // Too few arguments, an empty argument and a type the formal parameter does not take each have
  // their own message; an extra argument reads as a badly formed list.
  const Failing failing[] = {
      {"f1()", "Argument expression expected here"},
      {"f3(1, 2)", "More arguments expected"},
      {"f3(1, )", "Argument expression expected here"},
      {"f1(s)", "Argument type must be compatible with formal parameter"},
      {"fo(x)", "Argument type must be compatible with formal parameter"},
      {"f1(1, 2)", "Badly formed argument or missing ')'"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Calls, ConversionsAndLength) {
  // ORD and CHR of constants fold. CHR masks with 255 only when the argument's range is not
  // already 0..255: CHR(300) folds to 300 - 256 = 44 and CHR(-1) to 255, while x & 511 gets a
  // second mask. LENGTH of a fixed array folds to its count; for an open array or String it reads
  // the word 2 bytes before the null-checked reference and divides it by 2.
  const Case cases[] = {
      {"ORD('A')", "cn{65}()", "$int", 65, 65},
      {"ORD(c)", "dr($c_at)", "$int", 0, 255},
      {"CHR(65)", "cn{65}()", "$char", 65, 65},
      {"CHR(x & 255)", "an{$int}(dr($x_at), cn{255}())", "$char", 0, 255},
      // A char holds 0..255: CHR keeps the low 8 bits of anything else.
      {"CHR(300)", "cn{44}()", "$char", 44, 44},
      {"CHR(-1)", "cn{255}()", "$char", 255, 255},
      {"CHR(x)", "an{$int}(dr($x_at), cn{255}())", "$char", 0, 255},
      {"CHR(x & 511)", "an{$int}(an{$int}(dr($x_at), cn{511}()), cn{255}())", "$char", 0, 255},
      // 0..255 in 32 bits, but not on the 16-bit machine.
      {"CHR(x >>> 24)", "an{$int}(sh{$int}(dr($x_at), ng(cn{24}())), cn{255}())", "$char", 0, 255},
      // LENGTH is the element count, of a fixed array as of an open array or a String.
      {"LENGTH(a)", "cn{10}()", "$int", 10, 10},
      {"LENGTH(ba)", "cn{10}()", "$int", 10, 10},
      {"LENGTH(s)", "dv(dr(of{-2}(un(dr($s_at)))), cn{2}())", "$int", kMin, kMax},
      {"LENGTH(oa)", "dv(dr(of{-2}(un(dr($oa_at)))), cn{2}())", "$int", kMin, kMax},
      {"LENGTH(S)", "dv(dr(of{-2}(un($S_entry))), cn{2}())", "$int", kMin, kMax},
      {"LENGTH(o.g)", "cn{3}()", "$int", 3, 3},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // Wrong argument kinds, a missing or extra parameter, and a name that exists only after import
  // Dangerous.
  const Failing failing[] = {
      {"ORD(s)", "Scalar value expected for ORD"},
      {"ORD", "Function param(s) expected"},
      {"ORD(1", "Bad parameter or missing parenthesis"},
      {"ORD(1, 2)", "Bad parameter or missing parenthesis"},
      {"CHR(s)", "Integer value expected for CHR"},
      {"LENGTH(5)", "Array or String parameter expected for LENGTH"},
      {"LENGTH(x)", "Array or String parameter expected for LENGTH"},
      {"LENGTH(fs())", "Array or String parameter expected for LENGTH"},
      {"PEEK(x)", "Undefined name PEEK"},  // without import Dangerous
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Calls, Dangerous) {
  // The import adds PEEK, POKE, their mm forms, FORK, COCALL, DEBUG and the SysOp calls to this
  // test's scope.
  bench_.Import("Dangerous");
  // The mm forms differ from the plain ones by an mt node. FORK takes an int only when its range
  // is the full one: FORK(-x) and FORK(x + 1) pass because their bounds wrap, while FORK(5) and
  // FORK(x & 255) are refused below.
  const Case cases[] = {
      {"PEEK(x)", "dr(dr($x_at))", "$int", kMin, kMax},
      {"POKE(x, y)", "as(-, dr($x_at), dr($y_at), -)", "$void", kMin, kMax},
      {"mmPEEK(x + 1)", "dr(ad{$int}(dr($x_at), cn{1}()), mt())", "$int", kMin, kMax},
      {"mmPOKE(x, 'c')", "as(-, dr($x_at), cn{99}(), mt())", "$void", kMin, kMax},
      {"FORK(x)", "ac(-, dr($x_at), no())", "$int", kMin, kMax},
      // Ranges that hold every value: a negation that wraps, a sum whose bound wraps.
      {"FORK(-x)", "ac(-, ng{$int}(dr($x_at)), no())", "$int", kMin, kMax},
      {"FORK(x + 1)", "ac(-, ad{$int}(dr($x_at), cn{1}()), no())", "$int", kMin, kMax},
      {"COCALL(x)", "ac(-, dr($x_at), -)", "$void", kMin, kMax},
      {"DEBUG()", "io{0}(-, -, -, -)", "$void", kMin, kMax},
      {"SysOp0(5)", "io{20}(-, -, -, cn{5}())", "$int", kMin, kMax},
      {"SysOp1(5, s)", "io{21}(-, dr($s_at), -, cn{5}())", "$int", kMin, kMax},
      {"SysOp2(5, x, y)", "io{22}(-, dr($x_at), dr($y_at), cn{5}())", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // POKE's value must be 2 bytes, so the byte variable b is refused, and each SysOp form checks
  // its count of parameters.
  const Failing failing[] = {
      {"PEEK(s)", "Integer address value expected for PEEK"},
      {"POKE(s, 1)", "Integer address value expected for POKE"},
      {"POKE(x, b)", "2-byte value to be poked expected"},
      {"POKE(x)", "2-byte value to be poked expected"},
      {"mmPEEK(p)", "Integer address value expected for mmPEEK"},
      {"mmPOKE(p, 1)", "Integer address value expected for mmPOKE"},
      {"mmPOKE(x, b)", "2-byte value to be poked expected"},
      {"FORK(5)", "Integer address value expected for FORK"},
      {"FORK(x & 255)", "Integer address value expected for FORK"},
      {"COCALL(s)", "Integer address value expected for COCALL"},
      {"SysOp0(s)", "Integer parameter value expected for SysOp"},
      {"SysOp1(1)", "Second parameter expected for SysOp"},
      {"SysOp2(1, 2)", "Another parameter expected for SysOp2"},
      {"SysOp0(1, 2)", "Bad parameter or missing parenthesis"},
      {"SysOp1(1, 2, 3)", "Bad parameter or missing parenthesis"},
      {"DEBUG(1)", "Bad parameter or missing parenthesis"},
      {"DEBUG", "Function param(s) expected"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
}

TEST_F(Calls, SemaphoresAndFiles) {
  // Before the import these names are undefined.
  Expect(bench_, Failing{"Signal(x)", "Undefined name Signal"});
  // Import returns the bench, so imports chain.
  bench_.Import("Semaphores").Import("Files");
  // A Semaphore is passed as its address, not read. A String literal is a df node, a fixed array
  // is passed as its address, and an open array or String variable is null-checked.
  const Case cases[] = {
      {"Signal(sem)", "io{10}(-, $sem_at, -, -)", "$void", kMin, kMax},
      {"Wait(sem)", "io{11}(-, $sem_at, -, -)", "$void", kMin, kMax},
      {"Open(\"abc\")", "io{14}(-, df(-, $String, $S_entry), -, -)", "$FileId", kMin, kMax},
      {"Open(s)", "io{14}(-, un(dr($s_at)), -, -)", "$FileId", kMin, kMax},
      {"Close(fid)", "io{15}(-, dr($fid_at), -, -)", "$void", kMin, kMax},
      {"Read(fid, a)", "io{16}(-, dr($fid_at), $a_at, -)", "$int", kMin, kMax},
      {"Read(fid, oa)", "io{16}(-, dr($fid_at), un(dr($oa_at)), -)", "$int", kMin, kMax},
      {"Write(fid, S)", "io{17}(-, dr($fid_at), $S_entry, -)", "$int", kMin, kMax},
      {"Write(fid, \"abc\")", "io{17}(-, dr($fid_at), df(-, $String, $S_entry), -)", "$int", kMin,
       kMax},
      // A name or data that may be null is null-checked (un), as LENGTH's array is.
      {"Open(fs())", "io{14}(-, un(fc{$fs_proc}(-, -, nt{$fs_name}(), nn{2}())), -, -)", "$FileId",
       kMin, kMax},
      {"Write(fid, (s))", "io{17}(-, dr($fid_at), un(dr($s_at)), -)", "$int", kMin, kMax},
      {"Seek(fid, 3)", "io{18}(-, dr($fid_at), cn{3}(), -)", "$void", kMin, kMax},
      {"FileInfo(fid)", "io{19}(-, dr($fid_at), -, -)", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // A non-array second argument to Read, or null to Write, fails as a syntax error rather than
  // with a type message.
  const Failing failing[] = {
      {"Signal(x)", "Semaphore reference expected for Signal or Wait"},
      {"Wait(fc())", "Semaphore reference expected for Signal or Wait"},
      {"Open(5)", "File name expected for Open"},
      {"Open(a)", "File name expected for Open"},
      {"Close(x)", "FileId expected for Close"},
      {"Read(x, a)", "FileId expected for Read or Write"},
      {"Read(fid)", "Data array expected for Read or Write"},
      {"Read(fid, \"abc\")", "Data array expected for Read or Write"},
      {"Read(fid, x)", " syntax error"},
      // The null literal is no name or data.
      {"Open(null)", "File name expected for Open"},
      {"Read(fid, null)", "Data array expected for Read or Write"},
      {"Write(fid, null)", " syntax error"},
      {"Seek(x, 1)", "FileId expected for Seek"},
      {"Seek(fid, s)", "Sector number expected for Seek"},
      {"FileInfo(x)", "FileId expected for FileInfo"},
  };
  for (const Failing& c : failing) Expect(bench_, c);
  // An element of an array of arrays has no header that would give the call its size.
  bench_.Declare([](testsupport::BenchScope& s) {
    // m is a fixed array of 4 int_3 rows.
    s.Variable("m", s.FixedArray("int_3_4", s.Named("int_3"), 4));
  });
  // The element m[1] is refused for Read and Write, while m itself passes as its address.
  Expect(bench_, Failing{"Read(fid, m[1])", "Data array expected for Read or Write"});
  Expect(bench_, Failing{"Write(fid, m[1])", "Data array expected for Read or Write"});
  Expect(bench_, Case{"Read(fid, m)", "io{16}(-, dr($fid_at), $m_at, -)", "$int", kMin, kMax});
}

// Read fills its data array with file bytes: an element that is or holds a reference or a
// handle would be forged from them. Write only copies the words out.
TEST_F(Calls, ReadDataHoldsNoReferenceOrHandle) {
  bench_.Import("Semaphores").Import("Files");
  // Declares arrays whose elements are, or hold in a fixed array, class references, Strings, open
  // arrays, Semaphores or FileIds, plus irow, whose rows are fixed int arrays.
  bench_.Declare([](testsupport::BenchScope& s) {
    Node* classType = s.Named("C");
    s.Variable("cs", s.OpenArray("C_open", classType));
    s.Variable("cp", s.FixedArray("C_2", classType, 2));
    s.Variable("ss", s.OpenArray("String_open", s.Named("String")));
    s.Variable("rows", s.OpenArray("int_open_open", s.Named("int_open")));
    s.Variable("sems", s.OpenArray("Semaphore_open", s.Named("Semaphore")));
    s.Variable("fids", s.FixedArray("FileId_2", s.Named("FileId"), 2));
    s.Variable("crow", s.OpenArray("C_2_open", s.Named("C_2")));
    s.Variable("irow", s.OpenArray("int_3_open", s.Named("int_3")));
  });
  // Each of these has an element that is or holds a reference or a handle, so Read refuses it
  // without Dangerous.
  const char* refused[] = {"Read(fid, cs)",   "Read(fid, cp)",   "Read(fid, ss)",
                           "Read(fid, rows)", "Read(fid, sems)", "Read(fid, fids)",
                           "Read(fid, crow)"};
  for (const char* call : refused) {
    Expect(bench_, Failing{call, "Data array of int, byte, char or boolean expected for Read"});
  }
  // Rows of fixed int arrays and the scope's oc and ba are accepted for Read, and Write takes
  // arrays of references or handles as well.
  const Case cases[] = {
      {"Read(fid, irow)", "io{16}(-, dr($fid_at), un(dr($irow_at)), -)", "$int", kMin, kMax},
      {"Read(fid, oc)", "io{16}(-, dr($fid_at), un(dr($oc_at)), -)", "$int", kMin, kMax},
      {"Read(fid, ba)", "io{16}(-, dr($fid_at), $ba_at, -)", "$int", kMin, kMax},
      {"Write(fid, cs)", "io{17}(-, dr($fid_at), un(dr($cs_at)), -)", "$int", kMin, kMax},
      {"Write(fid, sems)", "io{17}(-, dr($fid_at), un(dr($sems_at)), -)", "$int", kMin, kMax},
  };
  for (const Case& c : cases) Expect(bench_, c);
  // With Dangerous imported, Read also takes the arrays it refused above.
  bench_.Import("Dangerous");
  Expect(bench_, Case{"Read(fid, cs)", "io{16}(-, dr($fid_at), un(dr($cs_at)), -)", "$int", kMin,
                      kMax});
  // A fixed array still goes as its address, with no null check.
  Expect(bench_, Case{"Read(fid, fids)", "io{16}(-, dr($fid_at), $fids_at, -)", "$int", kMin,
                      kMax});
}

}  // namespace
