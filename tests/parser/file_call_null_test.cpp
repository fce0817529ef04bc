// Open, Read and Write hand their array to the machine as a reference, whose size the call
// reads from the word before it: a null one would make the call read or write from address
// 0, over the image. Each case is a program compiled and run on the test machine, once with
// every reference null and once with every reference set. A null one must stop the run at
// the call's line; a set one, and one that cannot be null, must reach the call, where the
// test machine, which has no files, ends the run with a fault.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

namespace {

using testsupport::Machine;
using testsupport::RunEnd;

constexpr int32_t kMadeLine = 8;   // the line of made() in Program
constexpr int32_t kCallLine = 24;  // the line of the call

// The call stands in run(p), where every reference that may be null is null unless filled.
std::string Program(const std::string& statement, bool filled) {
  return std::string("// a reference handed to a file call\n") +                          // 1
         "import Hardware;\nimport Files;\n" +                                              // 2-3
         "class Box { char[] name; char[4] fixed; }\n" +                                    // 4
         "final char[] Name = \"name\";\n" +                                                // 5
         "boolean filled = " + (filled ? "true" : "false") + ";\n" +                       // 6
         "String g;\n" +                                                                    // 7
         "String made() { if (filled) { return \"made\"; } return null; }\n" +              // 8
         "void run(String p) {\n" +                                                         // 9
         "  FileId f;\n  int n;\n  String s;\n  int[] ints;\n  String t;\n" +               // 10-14
         "  char[4] buf;\n  String[] list = new String[2];\n" +                             // 15-16
         "  Box box = new Box();\n  Box maybe;\n" +                                         // 17-18
         "  if (filled) {\n" +                                                              // 19
         "    s = \"s\"; g = \"g\"; box.name = \"b\"; list[1] = \"l\"; ints = new int[2];\n" +  // 20
         "    maybe = box; }\n" +                                                           // 21
         "  t = ints;\n" +                                                                  // 22
         "  Print.datum = 65;\n" +                                                          // 23
         "  " + statement + "\n" +                                                          // 24
         "  Print.datum = 66;\n}\n" +                                                       // 25-26
         "void main() {\n  String arg;\n  if (filled) { arg = \"p\"; }\n  run(arg);\n}\n";
}

struct Ending {
  RunEnd end;
  int32_t line;
  std::string output;
  std::string report;
};

Ending CompileAndRun(const std::string& statement, bool filled) {
  const std::string source = Program(statement, filled);
  const testsupport::CompiledProgram compiled = testsupport::CompileProgram(source);
  EXPECT_EQ(compiled.status, ExitSuccess) << source << compiled.ftx;
  Machine machine = Machine::FromFtx(compiled.ftx);
  machine.Run();
  return Ending{machine.End(), machine.ErrorLine(), machine.Output(), machine.Report()};
}

// A reference that may be null: from a local, a global, a field, an element, a parameter, a
// call, in parentheses, and an int[] taken as a String. After a call returned, the error
// names the last line record run, the called function's (kMadeLine).
TEST(FileCallNull, NullReferenceStopsAtTheCall) {
  struct Case {
    const char* statement;
    int32_t line;
  };
  const Case cases[] = {
      {"f = Open(s);", kCallLine},           {"f = Open(g);", kCallLine},
      {"f = Open(box.name);", kCallLine},    {"f = Open(list[1]);", kCallLine},
      {"f = Open(p);", kCallLine},           {"f = Open(made());", kMadeLine},
      {"f = Open((s));", kCallLine},         {"f = Open(t);", kCallLine},
      {"f = Open(maybe.fixed);", kCallLine}, {"n = Read(f, s);", kCallLine},
      {"n = Read(f, g);", kCallLine},        {"n = Read(f, box.name);", kCallLine},
      {"n = Read(f, list[1]);", kCallLine},  {"n = Read(f, p);", kCallLine},
      {"n = Read(f, ints);", kCallLine},     {"n = Read(f, t);", kCallLine},
      {"n = Read(f, maybe.fixed);", kCallLine}, {"n = Write(f, s);", kCallLine},
      {"n = Write(f, g);", kCallLine},       {"n = Write(f, box.name);", kCallLine},
      {"n = Write(f, list[1]);", kCallLine}, {"n = Write(f, p);", kCallLine},
      {"n = Write(f, (made()));", kMadeLine}, {"n = Write(f, (s));", kCallLine},
      {"n = Write(f, ints);", kCallLine},    {"n = Write(f, maybe.fixed);", kCallLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Ending null = CompileAndRun(c.statement, false);
    EXPECT_EQ(null.end, RunEnd::RunError) << null.report;
    EXPECT_EQ(null.line, c.line) << null.report;
    EXPECT_EQ(null.output, "A") << null.report;
    const Ending set = CompileAndRun(c.statement, true);
    EXPECT_EQ(set.end, RunEnd::Fault) << set.report;
    EXPECT_EQ(set.output, "A") << set.report;
  }
}

// iVector, a fixed array at address 0, is the null reference to the call.
TEST(FileCallNull, ArrayAtAddressZeroStopsAtTheCall) {
  for (const char* statement : {"n = Read(f, iVector);", "n = Write(f, iVector);",
                                "n = Write(f, (iVector));"}) {
    SCOPED_TRACE(statement);
    const Ending run = CompileAndRun(statement, true);
    EXPECT_EQ(run.end, RunEnd::RunError) << run.report;
    EXPECT_EQ(run.line, kCallLine) << run.report;
  }
}

// A literal, a table, a new array and a fixed array stored in place are never null: the call
// is reached.
TEST(FileCallNull, ArraysThatCannotBeNullReachTheCall) {
  for (const char* statement :
       {"f = Open(\"abc\");", "f = Open(Name);", "f = Open(buf);", "f = Open(box.fixed);",
        "f = Open(new char[2]);", "n = Read(f, buf);", "n = Read(f, box.fixed);",
        "n = Write(f, \"abc\");", "n = Write(f, Name);", "n = Write(f, buf);",
        "n = Write(f, (buf));", "n = Write(f, new int[2]);"}) {
    SCOPED_TRACE(statement);
    const Ending run = CompileAndRun(statement, false);
    EXPECT_EQ(run.end, RunEnd::Fault) << run.report;
    EXPECT_EQ(run.output, "A") << run.report;
  }
}

}  // namespace
