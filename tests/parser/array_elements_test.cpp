// One array stored as another, at each place that stores a value: an assignment, an initial
// value, an argument and a returned value. Where either element type holds references or
// handles (an object, an open array, a Semaphore, a FileId, a fixed array of them), the
// element types must be the same unless Dangerous is imported, or an int would be read as a
// reference or a handle. Arrays of numbers meet
// whatever their element sizes, as the run-time index check counts bytes. Each program is
// compiled; a refused one ends with its place's message, an accepted one runs on the test
// machine and prints LENGTH of the stored array. Last, the parameter types that a fixed array
// argument would meet: a fixed array parameter is refused whatever its size.
#include <gtest/gtest.h>

#include <string>

#include "runtime/fatal.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_run.h"

namespace {

struct Pair {
  const char* to;      // the type of the place
  const char* from;    // the type of the value, a global named src
  const char* make;    // the statement that fills src, or ""
  bool dangerous;      // import Dangerous
  const char* length;  // LENGTH of the stored array, printed; "" when refused
};

struct Place {
  const char* name;
  const char* message;  // the message of a refused pair
  // The program's functions, with TO for the place's type and FILL for the statement that
  // fills src.
  const char* code;
};

const Place kPlaces[] = {
    {"assignment", "Expression value must be compatible type with variable",
     "void main() {\r\n  TO t;\r\n  FILL\r\n  t = src;\r\n  putc(48 + LENGTH(t));\r\n}\r\n"},
    {"initial value", "Type mismatch",
     "void use() {\r\n  TO t = src;\r\n  putc(48 + LENGTH(t));\r\n}\r\n"
     "void main() {\r\n  FILL\r\n  use();\r\n}\r\n"},
    {"argument", "Argument type must be compatible with formal parameter",
     "void use(TO t) { putc(48 + LENGTH(t)); }\r\n"
     "void main() {\r\n  FILL\r\n  use(src);\r\n}\r\n"},
    {"returned value", "Return expression must match function result type",
     "TO give() { return src; }\r\n"
     "void main() {\r\n  TO t;\r\n  FILL\r\n  t = give();\r\n  putc(48 + LENGTH(t));\r\n}\r\n"},
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string Program(const Pair& pair, const Place& place) {
  std::string source =
      "// one array stored as another\r\nimport Hardware;\r\nimport Semaphores;\r\n"
      "import Files;\r\n";
  if (pair.dangerous) source += "import Dangerous;\r\n";
  source +=
      "class P { int v; }\r\nclass S { int a; int b; }\r\nclass B { int a; }\r\n"
      "class Things = P[];\r\nclass Rows = Things[];\r\n"
      "class Ints = int[];\r\nclass Chars = char[];\r\n"
      "class Two = int[2];\r\nclass Three = int[3];\r\nclass SemTwo = Semaphore[2];\r\n"
      "void putc(int c) { Print.datum = c; }\r\n";
  source += std::string(pair.from) + " src;\r\n";
  std::string code = Replace(place.code, "TO", pair.to);
  return source + Replace(code, "FILL", pair.make);
}

TEST(ArrayElements, SameElementTypeWhereReferencesAreHeld) {
  const Pair pairs[] = {
      // An int read as a P; a P's reference rewritten through an int.
      {"P[]", "int[]", "src = new int[3];", false, ""},
      {"int[]", "P[]", "src = new P[3];", false, ""},
      // A B array over S objects: each B's field lies in another object.
      {"B[]", "S[]", "src = new S[3];", false, ""},
      // Rows of references against rows of ints, open and fixed.
      {"P[][]", "int[][]", "src = new Ints[3];", false, ""},
      {"P[2][]", "int[2][]", "src = new Two[3];", false, ""},
      {"P[]", "P[][]", "src = new Things[3];", false, ""},
      // The same element type: a new array, a fixed one into an open one, an alias.
      {"P[]", "P[]", "src = new P[3];", false, "3"},
      {"P[]", "P[2]", "", false, "2"},
      {"P[][]", "Things[]", "src = new Things[3];", false, "3"},
      {"String", "char[]", "src = new char[3];", false, "3"},
      {"char[]", "String", "src = \"abcd\";", false, "4"},
      // Rows of one layout under other names: String and char[], an alias's derived name.
      {"String[]", "char[][]", "src = new Chars[3];", false, "3"},
      {"P[][][]", "Rows[]", "src = new Rows[3];", false, "3"},
      // Numbers of other sizes: the index check counts bytes.
      {"int[]", "byte[]", "src = new byte[6];", false, "3"},
      {"Three[]", "Two[]", "src = new Two[3];", false, "2"},
      // A number read as a Semaphore or a FileId, one handle as the other, and back.
      {"Semaphore[]", "int[]", "src = new int[3];", false, ""},
      {"int[]", "Semaphore[]", "src = new Semaphore[3];", false, ""},
      {"FileId[]", "char[]", "src = new char[3];", false, ""},
      {"FileId[]", "Semaphore[]", "src = new Semaphore[3];", false, ""},
      {"Semaphore[]", "int[2]", "", false, ""},
      {"SemTwo[]", "Two[]", "src = new Two[3];", false, ""},
      // Handles of one type.
      {"Semaphore[]", "Semaphore[]", "src = new Semaphore[3];", false, "3"},
      {"FileId[]", "FileId[2]", "", false, "2"},
      // Dangerous takes every pair.
      {"Semaphore[]", "int[]", "src = new int[3];", true, "3"},
      {"P[]", "int[]", "src = new int[3];", true, "3"},
      {"B[]", "S[]", "src = new S[3];", true, "3"},
      {"P[2][]", "int[2][]", "src = new Two[3];", true, "3"},
  };
  for (const Pair& pair : pairs) {
    for (const Place& place : kPlaces) {
      const std::string source = Program(pair, place);
      SCOPED_TRACE(std::string(place.name) + ": " + pair.to + " <- " + pair.from +
                   (pair.dangerous ? " with Dangerous" : ""));
      const auto [status, ftx] = testsupport::CompileProgram(source);
      if (*pair.length == '\0') {
        EXPECT_NE(status, ExitSuccess);
        EXPECT_TRUE(testsupport::EndsWithMessage(ftx, place.message)) << source << ftx;
        continue;
      }
      ASSERT_EQ(status, ExitSuccess) << source << ftx;
      testsupport::Machine machine = testsupport::Machine::FromFtx(ftx);
      EXPECT_EQ(machine.Run(), testsupport::RunEnd::Halt) << machine.Report();
      EXPECT_EQ(machine.Output(), pair.length) << machine.Report();
    }
  }
}

// A fixed array argument is passed by its address: a parameter of a fixed array type, of
// any size, would read that address as its elements. Every such parameter is refused; an
// open array parameter takes the fixed array.
TEST(ArrayElements, FixedArrayParametersOfAnySizeRefused) {
  const struct {
    const char* type;
    bool refused;
  } params[] = {
      {"int[1]", true},   {"char[1]", true}, {"boolean[1]", true}, {"byte[1]", true},
      {"byte[2]", true},  {"P[1]", true},    {"One", true},        {"Semaphore[1]", true},
      {"int[3]", true},   {"int[]", false},  {"P[]", false},       {"String", false},
      {"int", false},     {"byte", false},   {"P", false},         {"Semaphore", false},
  };
  for (const auto& param : params) {
    SCOPED_TRACE(param.type);
    const std::string source =
        std::string("// a parameter\r\nimport Semaphores;\r\n") +
        "class P { int v; }\r\nclass One = int[1];\r\n" + "void use(" + param.type +
        " a) { }\r\nvoid main() { }\r\n";
    const auto [status, ftx] = testsupport::CompileProgram(source);
    if (param.refused) {
      EXPECT_NE(status, ExitSuccess);
      EXPECT_TRUE(testsupport::EndsWithMessage(ftx, "Parameter type must be 1 or 2 bytes")) << ftx;
    } else {
      EXPECT_EQ(status, ExitSuccess) << ftx;
    }
  }
}

}  // namespace
