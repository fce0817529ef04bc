// Globals declared without an initial value, read by the initial value of a later global.
// The globals' initial values run before the words of those globals are made, and an
// earlier initial value leaves other words where they lie; each read must still see 0,
// false, null or an empty fixed array, whatever the kind of global and of read. Each case
// is a program of its own (the global area is one scope: one read changes how all of it is
// made), compiled and run on the test machine.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

namespace {

// The computations that leave words above the globals pushed so far: 12 where the first
// global without an initial value lies; -7 and -10 (the Print device's address) where the
// first two lie.
constexpr const char* kLeaves12 = "int p = 3;\r\nint q = p + (p + (p * p));\r\n";
constexpr const char* kLeavesPrint = "int p = 3;\r\nint q = p + (p + (p + (p - 13)));\r\n";

struct Case {
  const char* before;  // the globals before, or ""
  const char* decls;   // the globals that read one without an initial value
  const char* body;    // main's statements, which print
  const char* output;
};

std::string Program(const Case& c) {
  return std::string(
             "// globals read by initial values\r\nimport Hardware;\r\nimport Dangerous;\r\n"
             "void putc(int c) { Print.datum = c; }\r\n"
             "void show(int n) { if (n < 0) { putc(45); n = -n; } putc(48 + n / 100); "
             "putc(48 + n / 10 % 10); putc(48 + n % 10); putc(32); }\r\n"
             "class P { int v; }\r\nclass C { int[3] t; }\r\n") +
         c.before + c.decls + "void main() {\r\n  " + c.body + "\r\n}\r\n";
}

TEST(GlobalInitialValues, ReadAGlobalWithoutOneAsMade) {
  const Case cases[] = {
      {kLeaves12, "int x;\r\nint y = x + 65;\r\n", "show(y); show(x);", "065 000 "},
      {"", "int z;\r\nint y = z + 0;\r\n", "show(y);", "000 "},
      {kLeaves12, "byte b;\r\nint y = ORD(b) + 65;\r\n", "show(y);", "065 "},
      {kLeaves12, "char c;\r\nint d = ORD(c);\r\n", "show(d);", "000 "},
      {kLeaves12, "boolean f;\r\nboolean g = !f;\r\n", "if (g) { show(1); }", "001 "},
      {kLeaves12, "int x;\r\nint y = PEEK(&x);\r\n", "show(y);", "000 "},
      {kLeaves12, "String s;\r\nboolean n = s == null;\r\n", "if (n) { show(1); }", "001 "},
      {kLeavesPrint, "int[] a;\r\nboolean n = a == null;\r\n", "if (n) { show(1); }", "001 "},
      {kLeavesPrint, "P x;\r\nP w;\r\nP y = w;\r\n", "if (y == null) { show(1); }", "001 "},
      {kLeavesPrint, "P[2] ps;\r\nP y = ps[0];\r\n", "if (y == null) { show(1); }", "001 "},
      // A fixed array's header words: its length through an open array.
      {kLeaves12, "int[3] a;\r\nint[] b = a;\r\nint n = LENGTH(b) + b[2];\r\n", "show(n);", "003 "},
      // An object stored in place: its field, and its fixed array field's header words.
      {kLeaves12, "final P o = new P();\r\nint v = o.v + 5;\r\n", "show(v);", "005 "},
      {kLeaves12, "final C o = new C();\r\nint[] t = o.t;\r\nint n = LENGTH(t);\r\n", "show(n);",
       "003 "},
  };
  for (const Case& c : cases) {
    const std::string source = Program(c);
    SCOPED_TRACE(c.decls);
    const testsupport::CompiledProgram compiled = testsupport::CompileProgram(source);
    ASSERT_EQ(compiled.status, ExitSuccess) << source << compiled.ftx;
    testsupport::Machine machine = testsupport::Machine::FromFtx(compiled.ftx);
    EXPECT_EQ(machine.Run(), testsupport::RunEnd::Halt) << machine.Report();
    EXPECT_EQ(machine.Output(), c.output) << machine.Report();
  }
}

}  // namespace
