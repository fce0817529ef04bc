/*
 * Checks the predefined macro library and chip instances. SetUp parses the library with
 * InitMacros, then each test parses netlist text and inspects the records and equates it leaves.
 * An instance names its copied gates with the instance name as prefix, equates its formal inputs
 * to the actual ones and its outputs to body nets. Follow walks those equates to the net where a
 * name ends.
 */
#include <string>

#include "front_fixture.h"

namespace {

class MacrosTest : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    InitMacros();
  }
  // The net that name finally denotes, following equates (0 when none).
  static int Follow(const char* name) {
    int id = Id(name);
    // The hop cap stops a cycle of equates. A name with no record, or with a non-equate record,
    // ends the walk at itself.
    for (int hops = 0; hops < 100; hops++) {
      int def = SymGet(id, SymDefining);
      if (def <= 0 || NetWord(def) != EQU) return id;
      id = NetWord(def + EquTarget);
    }
    return 0;
  }
  static int KindOf(const char* name) { return NetWord(Defining(name)); }
};

}  // namespace

TEST_F(MacrosTest, LibraryParsesSilently) {
  EXPECT_EQ(Window(), "");
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(OverflowCount, 0);
  EXPECT_EQ(RenumSym, Id("Renum"));
  struct Chip {
    const char* name;
    int inputs, outputs;
  } chips[] = {{"Renum", 32, 32}, {"Pulse", 1, 3}, {"Add", 3, 2},  {"FF", 2, 2},   {"Cnt4", 6, 4},   {"Mux1", 3, 1},
               {"Mux2", 6, 1},   {"Mux3", 11, 1}, {"Mux4", 20, 1}, {"Mux5", 37, 1}, {"Decode", 6, 8}};
  for (const Chip& c : chips) {
    int rec = Defining(c.name);
    ASSERT_EQ(NetWord(rec), CHIP) << c.name;
    EXPECT_EQ(NetWord(rec + ChipInputs), c.inputs) << c.name;
    EXPECT_EQ(NetWord(rec + ChipOutputCount), c.outputs) << c.name;
    EXPECT_GT(NetWord(rec + ChipBodyEnd), NetWord(rec + ChipBodyStart)) << c.name;
  }
  // Local names are free again after each END; nothing was planned.
  for (const char* local : {"n0", "Out", "s0", "Q", "mq", "ld", "Sum"}) EXPECT_EQ(Defining(local), 0) << local;
  // 12, 0 and 2 are the sizes with nothing planned, so parsing the library only defined chips.
  EXPECT_EQ(NetSize, 12);
  EXPECT_EQ(TraceSize, 0);
  EXPECT_EQ(MemSize, 2);
}

// Mux_k takes k select inputs, then 2^k data inputs (Mux3: 3 + 8 = 11). Gate s_i uses data input k
// + i, with select bit j taken directly where bit j of i is 1 and through gate n_j where it is 0.
// For Mux3, 5 is 101, so s5 takes Mux3.0, n1, Mux3.2 and data Mux3.8.
TEST_F(MacrosTest, LibraryTextFollowsTheMultiplexerRule) {
  std::string lib = LibraryText();
  for (const char* line : {"\nMux3 chip 11 Out\n", "\nn2  gate Mux3.2\n", "\ns5  gate Mux3.0 n1 Mux3.2 Mux3.8\n",
                           "\ns15 gate Mux4.0 Mux4.1 Mux4.2 Mux4.3 Mux4.19\n", "\ns31 gate Mux5.0 Mux5.1 Mux5.2 Mux5.3 Mux5.4 Mux5.36\n",
                           "\ns0  gate n0 n1 n2 n3 n4 Mux5.5\n", "\nMux5 end\n"}) {
    EXPECT_NE(lib.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(lib.rfind("; Predefined Macros\nRenum chip 32 Renum.0 +", 0), 0u);
  EXPECT_LT(lib.size(), 9999u);
}

TEST_F(MacrosTest, AddInstanceNamesItsNets) {
  Parse("a1 Add x y c\n");
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(Window(), "");
  // The instance name and its .0 lead to the first output, .1 to the second, and a1.Add.n to the
  // actual inputs.
  EXPECT_EQ(Follow("a1"), Id("a1.Cy"));
  EXPECT_EQ(Follow("a1.0"), Id("a1.Cy"));
  EXPECT_EQ(Follow("a1.1"), Id("a1.Sum"));
  EXPECT_EQ(Follow("a1.Add.0"), Id("x"));
  EXPECT_EQ(Follow("a1.Add.2"), Id("c"));
  EXPECT_EQ(KindOf("a1.Cy"), GATE);
  int abc = Defining("a1.abc");
  EXPECT_EQ(Record(abc), (std::vector<int>{GATE, Id("a1.abc"), 3, Id("a1.Add.0"), Id("a1.Add.1"), Id("a1.Add.2"), -1}));
  // Nine gates of 25 inputs in all, n + 3 positions each.
  EXPECT_EQ(NetSize, 12 + 25 + 9 * 3);
  EXPECT_GE(NetPos("a1.Sum"), 12);
}

TEST_F(MacrosTest, NestedInstancesRenameTwice) {
  // Each + continues the bus before it, so the first four inputs are a.0 to a.3, as c.Cnt4.3
  // leading to a.3 shows.
  Parse("c Cnt4 a.0 + + + 1 CLK\n");
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(KindOf("c.Q0.mq"), GATE);
  EXPECT_GT(NetPos("c.Q0.mq"), 0);
  // Inside the body FF is instanced as Q0, so its input aliases carry both prefixes and equate to
  // the counter's own input aliases.
  EXPECT_EQ(KindOf("c.Q0.FF.1"), EQU);
  EXPECT_EQ(NetWord(Defining("c.Q0.FF.1") + EquTarget), Id("c.Cnt4.5"));
  EXPECT_EQ(Follow("c.Cnt4.5"), IdClk);
  EXPECT_EQ(Follow("c.Cnt4.3"), Id("a.3"));
  EXPECT_EQ(Follow("c.3"), Id("c.Q3.Q"));
  // Reserved names inside a body stay global.
  int dg = Defining("c.Q2.dg");
  EXPECT_EQ(NetWord(dg + RecInputs + 2), IdReset);
}

TEST_F(MacrosTest, MissingAndExcessInputs) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"r Renum p q z\n", ""},
      {"a Add p q\n", "\n---  Undefined inputs set to X: a Add p q"},
      {"m Mux5 p\n", "\n---  Undefined inputs set to X: m Mux5 p"},
      {"b Add p q r s\n", "\n---  Excess inputs ignored: b Add p q r s"},
  };
  for (const Case& c : cases) {
    // Renum fills missing inputs with X silently, while other chips warn. Warnings leave
    // ErrorCount at 0.
    EXPECT_EQ(Shown([&] { Parse(c.text); }), c.shown) << c.text;
  }
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(Follow("r.0"), Id("p"));
  EXPECT_EQ(Follow("r.2"), Id("z"));
  EXPECT_EQ(Follow("r.3"), IdX);
  EXPECT_EQ(Follow("a.Add.2"), IdX);
}

TEST_F(MacrosTest, UserChipsNestAndFreeTheirLocalNames) {
  Parse("Inv chip 1 o\no gate Inv.0\nInv end\n"
        "Buf chip 1 o\ni1 Inv Buf.0\no gate i1\nBuf end\n"
        "b Buf CLK\no gate b\n");
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_EQ(Window(), "");
  EXPECT_EQ(KindOf("b.i1.o"), GATE);
  EXPECT_EQ(NetWord(Defining("b.i1.Inv.0") + EquTarget), Id("b.Buf.0"));
  EXPECT_EQ(Follow("b.Buf.0"), IdClk);
  EXPECT_EQ(Follow("b"), Id("b.o"));
  // Buf's local o was freed at its END, so this o is a new global gate.
  EXPECT_EQ(KindOf("o"), GATE);
}

TEST_F(MacrosTest, MismatchedEndLeavesOnlyAliases) {
  Parse("Inv chip 1 o\no gate Inv.0\nVni end\nv Inv CLK\n");
  EXPECT_EQ(ErrorCount, 1);
  EXPECT_EQ(Window(), "\n*** Name mismatch in CHIP END Inv/Vni end");
  // After the mismatched END, v becomes only an equate: no gate v.o is made and no net positions
  // are planned.
  EXPECT_EQ(KindOf("v"), EQU);
  EXPECT_EQ(Defining("v.o"), 0);
  EXPECT_EQ(NetSize, 12);
}

TEST_F(MacrosTest, EndOutsideADefinitionIsAMismatch) {
  Parse("q end\n");
  EXPECT_EQ(Window(), "\n*** Name mismatch in CHIP END /q end");
  EXPECT_EQ(ErrorCount, 1);
}

// A name that an instance would define but that exists already is reported,
// not silently shared.
TEST_F(MacrosTest, InstanceNameClashIsReported) {
  // The clashing name is, in turn, a body gate, an input alias and an output alias.
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a1.abc gate p\na1 Add p q r\n", "\n*** Name already defined: a1 Add p q r"},
      {"a2.Add.1 gate p\na2 Add p q r\n", "\n*** Name already defined: a2 Add p q r"},
      {"a3.0 gate p\na3 Add p q r\n", "\n*** Name already defined: a3 Add p q r"},
  };
  for (const Case& c : cases) {
    // ErrorCount accumulates over Parse calls, so each case starts from zero.
    ErrorCount = 0;
    EXPECT_EQ(Shown([&] { Parse(c.text); }), c.shown) << c.text;
    EXPECT_EQ(ErrorCount, 1) << c.text;
  }
  // The names defined first keep their records and positions.
  EXPECT_EQ(NetWord(Defining("a1.abc") + RecName), Id("a1.abc"));
  EXPECT_EQ(NetPos("a1.abc"), 12);
  EXPECT_EQ(KindOf("a2.Add.1"), GATE);
  EXPECT_EQ(KindOf("a3.0"), GATE);
}

// The clashing copy is left out: it plans no net positions and writes no
// record that could take the other gate's place.
TEST_F(MacrosTest, ClashingCopyIsLeftOut) {
  Parse("a.abc gate p\n");
  int before = NetSize;
  Parse("a Add p q r\n");
  EXPECT_EQ(ErrorCount, 1);
  // Nine gates of 25 inputs, less abc with its 3 inputs.
  EXPECT_EQ(NetSize, before + (25 - 3) + 8 * 3);
  int records = 0;
  // Walks the records from 1 by their lengths, stopping at the end of the used index or at a zero
  // length, and counts gates named a.abc.
  for (int pos = 1; pos < NextNetx && RecordLength(pos) > 0; pos += RecordLength(pos)) {
    if (NetIndex[pos] == GATE && NetIndex[pos + RecName] == Id("a.abc")) records++;
  }
  EXPECT_EQ(records, 1);
}

TEST_F(MacrosTest, InvalidComponentsInsideADefinition) {
  // A memory, a clock line and a nested chip definition are each refused inside a body, and "C
  // end" still closes C.
  Parse("C chip 1 o\nr ROM 8 a\n5 5 5\nD chip 1 o\nC end\n");
  EXPECT_EQ(ErrorCount, 3);
  EXPECT_EQ(Window(), "\n*** Invalid CHIP component: r ROM 8 a\n*** Invalid CHIP component: 5 5 5\n"
                      "*** Invalid CHIP component: D chip 1 o");
}
