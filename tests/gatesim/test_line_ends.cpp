// A netlist runs the same whichever line ends it is written with: the built
// gatesim is run on the LF, CR and CR LF forms of each netlist, and what it
// prints, and its exit status, must be the same byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// text with every LF replaced by ending.
std::string WithLineEnds(const std::string& text, const std::string& ending) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += ending;
    } else {
      out += c;
    }
  }
  return out;
}

struct Printed {
  std::string printed;
  int status = -1;
};

// Runs gatesim in a fresh directory holding netlist as net.txt and description
// (when not empty) as description.txt; standard input is one NUL. What it
// prints is its standard output followed by its standard error.
Printed RunGatesim(const std::string& netlist, const std::string& description) {
  ScratchDir dir;
  ChildSetup setup;
  setup.dir = dir.path().string();
  dir.Write("net.txt", netlist);
  setup.args = {"net.txt"};
  if (!description.empty()) {
    dir.Write("description.txt", description);
    setup.args = {"--default-description", "description.txt", "net.txt"};
  }
  Child child(setup);
  Printed run;
  run.status = child.Finish(60);
  run.printed = child.out + child.err;
  return run;
}

struct Twins {
  const char* name;
  std::string netlist;  // written with LF
  std::string description;
  const char* shows;  // a part of what the LF form prints
};

std::vector<Twins> Cases() {
  std::string counter = ReadFile(fs::path(GATESIM_SOURCE_DIR) / "examples/counter.txt");
  std::string hundred;
  for (int i = 0; i < 100; i++) hundred += "g" + std::to_string(i) + " GATE 1\n";
  hundred += "g HEX g0 g99\n";
  std::string dumpDescription =
      "4 8 2 16 7\n"
      "c Cnt4 0 0 0 0 1 CLK\n"
      "prog ROM 32 0 0 0 0 0 0 0 0 c.3 c.2 c.1 c.0\n"
      "store RAM 32 0 0 c.1 c.0 1 X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X\n"
      "word HEX prog.31 - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
      "data HEX store.31 - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n";
  std::string dump =
      "Text Segment\n"
      "[0x00400000]       0x3c011001  ; instruction\n"
      "[0x00400004]       0x34240000  ; instruction\n"
      "\n"
      "Data Segment\n"
      "[0x10010000]    0x00000001  0x00000002  0xffffffff  0x00000004\n"
      "[0x10010010]    0x00000005  0x00000006\n";
  return {
      {"example_counter", counter, "", "\ncount reset  #\n  0     0    1\n"},
      {"joins_comments_and_a_template",
       "; four inverters over a bus \\ (a backslash in a comment)\n"
       "2 1 0 1 0            ; a trace line every step\n"
       "a.3=1\n"
       "a.2 = 0\n"
       "a.1 = 1 ; \\\n"
       "a.0 = a.1\n"
       "s.* GATE a.*         ; a template\n"
       "3 *\n"
       "in  HEX a.3 - - -\n"
       "out HEX s.3, s.2, \\\n"
       "        s.1, s.0     ; joined\n"
       "\n"
       "\n",
       "", "\n12 source lines total\n"},
      {"a_hundred_short_lines", hundred, "", "\n101 source lines total\n"},
      {"messages_quote_their_lines",
       "2 1 0 1 0\n"
       "g FOO y ; why\n"
       "t.* GATE 1\n"
       "4294967296 *\n"
       "h GATE \\\n"
       "  nothere\n"
       "r ROM 4 0\n"
       "0x1G DATA 5\n",
       "",
       "\n*** Unknown part type: g FOO y ; why\n*** Number too large: 4294967296 *\n"
       "*** DATA out of address space: 0x1G DATA 5\n"},
      {"lines_at_the_limit",
       "a GATE 1\n; " + std::string(996, 'x') + "\n; " + std::string(997, 'y') + "\nb GATE a\n", "",
       "\n*** Line longer than 998 characters: line 3\n"},
      {"memory_dump", dump, dumpDescription, "\n0 DATA 0x00000001 0x00000002 0xffffffff 0x00000004 \n"},
      // A backslash joins one line, and only at its line's end: y's statement
      // ends at the empty line, z's at the TAB; y = 0, w = 1, z = 0, v = 1.
      {"a_backslash_joins_one_line_at_its_end",
       "2 1 0 1 0\n"
       "a GATE 0\n"
       "b GATE 1\n"
       "y GATE a \\\n"
       "\n"
       "w GATE a b\n"
       "z GATE a \\\tv GATE b\n"
       "h HEX y w z v\n",
       "", "\nh  #\nX  0\n5  1\n"},
      // The data statements follow a description whose last line ends in a
      // backslash: they are statements of their own.
      {"memory_dump_after_a_backslash", dump, dumpDescription.substr(0, dumpDescription.size() - 1) + " \\\n",
       "\n3C011001 00000001  1\n"},
  };
}

TEST(LineEnds, CrAndCrLfTwinsPrintWhatTheLfFormPrints) {
  for (const Twins& t : Cases()) {
    Printed lf = RunGatesim(t.netlist, t.description);
    EXPECT_NE(lf.printed.find(t.shows), std::string::npos) << t.name << ":\n" << lf.printed;
    for (const char* ending : {"\r", "\r\n"}) {
      Printed twin = RunGatesim(WithLineEnds(t.netlist, ending), WithLineEnds(t.description, ending));
      EXPECT_EQ(twin.printed, lf.printed) << t.name << (ending[1] ? " (CR LF)" : " (CR)");
      EXPECT_EQ(twin.status, lf.status) << t.name << (ending[1] ? " (CR LF)" : " (CR)");
    }
  }
}

}  // namespace
