// new T[n] with a count known only at run time, for elements of every size: a negative
// count, or one whose array would hold more than 32767 bytes, stops the run at the line of
// the new, where the machine's 16-bit product would otherwise make an array of another
// length (or a size word read as negative); 0 and small counts make their arrays. Each case
// is a program compiled and run on the test machine.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

namespace {

constexpr int32_t kNewLine = 10;  // the line of the new in Program

std::string Program(const std::string& type, int32_t count) {
  return "// a count known at run time\r\nimport Hardware;\r\nclass P { int v; }\r\n"
         "class Row = int[3];\r\nint id(int x) { return x; }\r\nvoid main() {\r\n"
         "  int n = id(" + std::to_string(count) + ");\r\n  " + type + "[] a;\r\n"
         "  Print.datum = 65;\r\n  a = new " + type + "[n];\r\n"
         "  Print.datum = 48 + LENGTH(a);\r\n}\r\n";
}

TEST(RunTimeCounts, NegativeOrTooLargeStopsAtTheNew) {
  struct Type {
    const char* name;
    int32_t tooMany;  // the least count whose array would pass 32767 bytes
  };
  const Type types[] = {{"byte", 32767}, {"char", 16384}, {"int", 16384}, {"boolean", 16384},
                        {"String", 16384}, {"P", 16384}, {"Row", 5462}};
  for (const Type& type : types) {
    for (const int32_t count : {-1, -32760, -32767, -32768, type.tooMany, 0, 5}) {
      const std::string source = Program(type.name, count);
      SCOPED_TRACE(std::string(type.name) + "[" + std::to_string(count) + "]");
      const testsupport::CompiledProgram compiled = testsupport::CompileProgram(source);
      ASSERT_EQ(compiled.status, ExitSuccess) << source << compiled.ftx;
      testsupport::Machine machine = testsupport::Machine::FromFtx(compiled.ftx);
      machine.Run();
      if (count >= 0 && count < type.tooMany) {
        EXPECT_EQ(machine.End(), testsupport::RunEnd::Halt) << machine.Report();
        EXPECT_EQ(machine.Output(), std::string("A") + static_cast<char>('0' + count))
            << machine.Report();
      } else {
        EXPECT_EQ(machine.End(), testsupport::RunEnd::RunError) << machine.Report();
        EXPECT_EQ(machine.ErrorLine(), kNewLine) << machine.Report();
        EXPECT_EQ(machine.Output(), "A") << machine.Report();
      }
    }
  }
}

}  // namespace
