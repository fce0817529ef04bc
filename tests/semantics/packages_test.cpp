// The built-in packages: the environment after the built-in types and packages, the Hardware
// devices, constants and iVector, the functions of Dangerous, Semaphores and Files, and the
// end of a compile whose built-in environment cannot be built.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"
#include "tests/support/fresh_run.h"
#include "tests/support/scratch_run.h"
#include "tests/support/tree_notation.h"

namespace {

using testsupport::ShowTree;

// Keys and bindings are compared against this number, so the tests rely on interning the same text
// again giving back the number it was first given.
int32_t Word(const char* text) { return InternText(text, WordKind); }

// Gives slot i of a tree node, or nullptr when AsTree yields no tree node, so a chain of Child
// calls through a missing node ends in nullptr instead of reading a slot.
Node* Child(Node* t, int i) {
  TreeNode* n = AsTree(t);
  return n != nullptr ? n->slot[i] : nullptr;
}
int32_t Value(Node* t) { return LeftmostValue(t); }

// The keys of a list, newest first, as words (or numbers for keys below 30).
std::vector<std::string> Keys(Node* list) {
  std::vector<std::string> out;
  for (Node* c = list; c != nullptr; c = AsEnv(c)->next) {
    const int32_t key = AsEnv(c)->key;
    // Keys that are not string numbers are printed in decimal, so level marks such as -1 and 0 and
    // the numeric keys at the top of the package lists show as digits.
    out.push_back(IsStringNumber(key) ? StringText(key) : std::to_string(key));
  }
  return out;
}

// The level that From reports is dropped; the tests expect nullptr here for a name that is not
// bound in the list.
Node* Bound(const char* name, Node* list) {
  Node* value = nullptr;
  int32_t level = 0;
  From(Word(name), list, &value, &level);
  return value;
}

// Each test starts from a fresh run, builds the types list, then stacks the four packages on it;
// int_ is the int type found under KeyInt in the types list, for comparing field and constant
// types.
class BuiltinPackages : public testsupport::FreshRun {
 protected:
  Node* types_ = nullptr;
  Node* env_ = nullptr;
  int32_t main_ = 0;
  Node* int_ = nullptr;

  void SetUp() override {
    FreshRun::SetUp();
    // BuiltinTypes must come first because BasicInOutSyms builds its environment on top of the
    // types list it is given; an ASSERT failing here ends the test before its body runs.
    ASSERT_EQ(BuiltinTypes(nullptr, &types_), 1);
    ASSERT_EQ(BasicInOutSyms(types_, &env_, &main_), 1);
    int32_t level = 0;
    ASSERT_EQ(From(KeyInt, types_, &int_, &level), 1);
  }

  // Looks the package up in the top environment and checks that it is a package node (functor
  // kPk); on a failure the message names the package.
  Node* Package(const char* name) {
    Node* p = Bound(name, env_);
    EXPECT_TRUE(p != nullptr && AsTree(p)->functor == kPk) << name;
    return p;
  }
  // Child 5 of a package node holds that package's own member list.
  Node* Members(const char* package) { return Child(Package(package), 5); }
};

TEST_F(BuiltinPackages, EnvironmentHoldsTheFourPackagesOnTopOfTheTypes) {
  // The four package cells sit newest first, all at level 0, and each package node carries its own
  // name in child 0.
  Node* cell = env_;
  for (const char* name : {"Files", "Semaphores", "Dangerous", "Hardware"}) {
    ASSERT_NE(AsEnv(cell), nullptr);
    EXPECT_EQ(AsEnv(cell)->key, Word(name));
    EXPECT_EQ(AsEnv(cell)->level, 0);
    EXPECT_EQ(AsEnv(cell)->value, Package(name));
    EXPECT_EQ(Value(Child(Package(name), 0)), Word(name));
    cell = AsEnv(cell)->next;
  }
  EXPECT_EQ(cell, types_);  // the types list unchanged below them
  // Nothing of the packages is bound before an import.
  for (int32_t key : {KeyDangerous, KeySemaphore, KeyFileId}) {
    Node* value = nullptr;
    int32_t level = 0;
    EXPECT_EQ(From(key, env_, &value, &level), 0) << key;
  }
  for (const char* member : {"Video", "iVector", "FillRect", "PEEK", "Signal", "Semaphore", "Open", "main"}) {
    EXPECT_EQ(Bound(member, env_), nullptr) << member;
  }
  // main_ is the string number interned for "main", which the intern-order test later uses as its
  // starting point.
  EXPECT_STREQ(StringText(main_), "main");
}

// Only Files links to another package in child 1; children 2 and 3 are empty, and child 4 is the
// node of the one member named in each case.
TEST_F(BuiltinPackages, PackageNodes) {
  struct Case {
    const char* package;
    const char* previous;  // the package in child 1, or nullptr
    const char* member;    // the member whose node child 4 holds
  };
  const Case cases[] = {
      {"Hardware", nullptr, "iVector"},
      {"Dangerous", nullptr, "POKE"},
      {"Semaphores", nullptr, "Wait"},
      {"Files", "Semaphores", "FileInfo"},
  };
  for (const Case& c : cases) {
    Node* p = Package(c.package);
    EXPECT_EQ(AsTree(p)->arity, 5) << c.package;
    EXPECT_EQ(Child(p, 1), c.previous != nullptr ? Package(c.previous) : nullptr) << c.package;
    EXPECT_EQ(Child(p, 2), nullptr);
    EXPECT_EQ(Child(p, 3), nullptr);
    // The member named here is not always the newest one in the list: for Dangerous it is POKE,
    // the second function declared.
    EXPECT_EQ(Child(p, 4), Bound(c.member, Members(c.package))) << c.package;
    EXPECT_NE(AsTree(Child(p, 4)), nullptr) << c.package;  // a tree node, never a list
    // Every member of every package is bound at level 0.
    for (Node* m = Members(c.package); m != nullptr; m = AsEnv(m)->next) {
      EXPECT_EQ(AsEnv(m)->level, 0) << c.package;
    }
  }
}

TEST_F(BuiltinPackages, HardwareMemberList) {
  // The list is newest first, so iVector, declared last, heads it and Enables, declared first,
  // ends it.
  EXPECT_EQ(Keys(Members("Hardware")),
            (std::vector<std::string>{"iVector", "Disk", "KeyIn", "Print", "SignalWait", "MMU",
                                      "IntOnBit", "PrintOnBit", "FlopInBit", "DiskPendBit",
                                      "HideRect", "ClipRect", "DoText", "Blit", "maxColor",
                                      "black", "white", "minBlue", "minGreen", "minRed",
                                      "FillRect", "Video", "Mouse", "Date", "Enables"}));
}

// Each device is a vr node at a fixed negative address whose type (child 2) holds its size and a
// class (child 3); the class points back to the type and holds the fields, each an int at its own
// address.
TEST_F(BuiltinPackages, HardwareDevices) {
  struct Field {
    const char* name;
    int32_t address;
  };
  struct Device {
    const char* name;
    int32_t address;
    int32_t size;
    std::vector<Field> fields;  // in declaration order
  };
  const Device devices[] = {
      {"Enables", -8, 2, {{"datum", -8}}},
      {"Date", -36, 4, {{"hours", -36}, {"seconds", -34}}},
      {"Mouse", -20, 4, {{"V", -20}, {"H", -18}, {"datum", -10}}},
      {"Video", -32, 12, {{"top", -32}, {"left", -30}, {"bottom", -28}, {"right", -26}, {"datum", -24}, {"address", -22}}},
      {"MMU", -48, 4, {{"fault", -4}, {"address", -2}, {"CB", -48}, {"FP", -46}, {"PC", -44}}},
      {"SignalWait", -6, 2, {{"address", -6}}},
      {"Print", -10, 2, {{"datum", -10}}},
      {"KeyIn", -10, 2, {{"datum", -10}}},
      {"Disk", -16, 6, {{"sector", -16}, {"address", -14}, {"count", -12}}},
  };
  Node* hardware = Members("Hardware");
  for (const Device& d : devices) {
    SCOPED_TRACE(d.name);
    Node* device = Bound(d.name, hardware);
    ASSERT_NE(AsTree(device), nullptr);
    EXPECT_EQ(AsTree(device)->functor, kVr);
    EXPECT_EQ(ShowTree(Child(device, 4)), "cn{" + std::to_string(d.address) + "}()");
    Node* type = Child(device, 2);
    Node* classNode = Child(type, 3);
    EXPECT_EQ(ShowTree(Child(type, 2)), "sz{" + std::to_string(d.size) + "}()");
    EXPECT_EQ(Child(classNode, 2), type);
    // Child 3 of the device is a node whose child 0 is the same class node, as it is for each
    // field below.
    EXPECT_EQ(Child(Child(device, 3), 0), classNode);
    EXPECT_EQ(ShowTree(Child(classNode, 6)), "sz()");
    // The class's own list: fields newest first, the owner, the level mark.
    Node* members = Child(classNode, 5);
    std::vector<std::string> expected;
    // Fields are declared in the order listed, but Keys reads newest first, so the expected order
    // is the reverse, followed by the class's -1 and 0 entries.
    for (auto f = d.fields.rbegin(); f != d.fields.rend(); ++f) expected.push_back(f->name);
    expected.push_back("-1");
    expected.push_back("0");
    EXPECT_EQ(Keys(members), expected);
    for (const Field& f : d.fields) {
      Node* field = Bound(f.name, members);
      EXPECT_EQ(Child(field, 2), int_) << f.name;
      EXPECT_EQ(Child(Child(field, 3), 0), classNode) << f.name;
      EXPECT_EQ(ShowTree(Child(field, 4)), "cn{" + std::to_string(f.address) + "}()") << f.name;
    }
    // Child 4 of the class holds the last field declared, the head of its member list.
    EXPECT_EQ(Child(classNode, 4), Bound(d.fields.back().name, members));
    EXPECT_EQ(Child(device, 1), nullptr);
    // The fields are reachable only through the class.
    for (const Field& f : d.fields) EXPECT_EQ(Bound(f.name, hardware), nullptr) << f.name;
  }
  // iVector links to the class of the device declared before it.
  EXPECT_EQ(Child(Bound("iVector", hardware), 1), Child(Child(Bound("Disk", hardware), 2), 3));
}

// The constants are df nodes chained through child 1: FillRect links back to Video's class, and
// each later constant links to the one before it.
TEST_F(BuiltinPackages, HardwareConstants) {
  struct Constant {
    const char* name;
    int32_t value;
  };
  const Constant constants[] = {
      {"FillRect", 16384}, {"minRed", 1},    {"minGreen", 6},    {"minBlue", 36},
      {"white", 215},      {"black", 0},     {"maxColor", 5},    {"Blit", 0},
      {"DoText", 32768},   {"ClipRect", -3}, {"HideRect", -1},   {"DiskPendBit", 8},
      {"FlopInBit", 4},    {"PrintOnBit", 2}, {"IntOnBit", 1},
  };
  Node* hardware = Members("Hardware");
  Node* previous = Child(Child(Bound("Video", hardware), 2), 3);  // Video's class
  for (const Constant& c : constants) {
    Node* constant = Bound(c.name, hardware);
    // The names given to ShowTree make those exact nodes print as $int and $previous, so the check
    // also proves node identity and not just an equal shape.
    EXPECT_EQ(ShowTree(constant, {{"int", int_}, {"previous", previous}}),
              "df{\"" + std::string(c.name) + "\"}($previous, $int, cn{" + std::to_string(c.value) + "}())");
    previous = constant;
  }
}

// The type prints as size 16 because it holds 8 int elements of 2 bytes each, indexed by a range 0
// to 7; the #1 and #2 marks are self references that the type and its index type hold.
TEST_F(BuiltinPackages, InterruptVector) {
  Node* hardware = Members("Hardware");
  Node* disk = Child(Child(Bound("Disk", hardware), 2), 3);
  EXPECT_EQ(ShowTree(Bound("iVector", hardware), {{"int", int_}, {"Disk", disk}}),
            "vr{\"iVector\"}($Disk, #1=ty(-, sz{16}(), ar(#2=ty(-, sz{2}(), rn(cn{0}(), cn{7}(), #2)), "
            "$int, #1)), up(), cn{0}())");
}

// Each function is an fn node of arity 2 whose child 2 carries its number; child 1 links to the
// function declared before it, except that SysOp0, SysOp1 and SysOp2 all link to DEBUG.
TEST_F(BuiltinPackages, PackageFunctions) {
  struct Function {
    const char* name;
    int32_t magic;
    const char* previous;
  };
  struct Case {
    const char* package;
    std::vector<std::string> keys;
    std::vector<Function> functions;
  };
  const Case cases[] = {
      {"Dangerous",
       {"19", "SysOp2", "SysOp1", "SysOp0", "DEBUG", "COCALL", "FORK", "mmPOKE", "mmPEEK", "POKE", "PEEK"},
       {{"PEEK", 4, nullptr}, {"POKE", 5, "PEEK"}, {"mmPEEK", 6, "POKE"}, {"mmPOKE", 7, "mmPEEK"},
        {"FORK", 8, "mmPOKE"}, {"COCALL", 9, "FORK"}, {"DEBUG", 0, "COCALL"}, {"SysOp0", 20, "DEBUG"},
        {"SysOp1", 21, "DEBUG"}, {"SysOp2", 22, "DEBUG"}}},
      {"Semaphores", {"Wait", "Signal", "Semaphore", "20"}, {{"Signal", 10, nullptr}, {"Wait", 11, "Signal"}}},
      {"Files",
       {"FileInfo", "Seek", "Write", "Read", "Close", "Open", "FileId", "21"},
       {{"Open", 14, nullptr}, {"Close", 15, "Open"}, {"Read", 16, "Close"}, {"Write", 17, "Read"},
        {"Seek", 18, "Write"}, {"FileInfo", 19, "Seek"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    Node* members = Members(c.package);
    EXPECT_EQ(Keys(members), c.keys);
    for (const Function& f : c.functions) {
      Node* fn = Bound(f.name, members);
      ASSERT_NE(AsTree(fn), nullptr) << f.name;
      EXPECT_EQ(AsTree(fn)->functor, kFn);
      EXPECT_EQ(AsTree(fn)->arity, 2);
      EXPECT_EQ(Value(Child(fn, 0)), Word(f.name));
      EXPECT_EQ(ShowTree(Child(fn, 2)), "fn{" + std::to_string(f.magic) + "}()") << f.name;
      EXPECT_EQ(Child(fn, 1), f.previous != nullptr ? Bound(f.previous, members) : nullptr) << f.name;
    }
  }
  // The entry found under KeyDangerous in the Dangerous list is a bare no() node, not a function.
  Node* marker = nullptr;
  int32_t level = 0;
  ASSERT_EQ(From(KeyDangerous, Members("Dangerous"), &marker, &level), 1);
  EXPECT_EQ(ShowTree(marker), "no()");
  // The handle types: one node under the key and the name.
  for (auto [package, type, key] : {std::tuple{"Semaphores", "Semaphore", KeySemaphore},
                                    {"Files", "FileId", KeyFileId}}) {
    Node* byName = Bound(type, Members(package));
    Node* byKey = nullptr;
    ASSERT_EQ(From(key, Members(package), &byKey, &level), 1);
    EXPECT_EQ(byName, byKey);
    EXPECT_EQ(ShowTree(byName), "ty{\"" + std::string(type) + "\"}(-, sz{2}(), no())");
  }
}

// Words are interned in a fixed order after "main"; a word the scanner met first keeps its
// earlier number.
TEST(BuiltinWords, InternOrderFollowsTheFirstToken) {
  testsupport::ScratchRun run;
  // The source is scanned first so that "Video" gets its number from the scanner before any
  // built-in word is interned.
  ASSERT_TRUE(run.Start("t.yrn", "Video x;\r"));
  ASSERT_TRUE(run.Run([] { InitScanner(); }));
  Node* types = nullptr;
  Node* env = nullptr;
  int32_t main = 0;
  ASSERT_TRUE(run.Run([&] {
    ASSERT_EQ(BuiltinTypes(nullptr, &types), 1);
    ASSERT_EQ(BasicInOutSyms(types, &env, &main), 1);
  }));
  const int32_t video = Word("Video");
  EXPECT_LT(video, Word("int"));  // read by the scanner before the built-ins
  EXPECT_LT(Word("LENGTH"), main);
  int32_t previous = main;
  for (const char* w : {"address", "datum", "Date", "IntOnBit", "Disk", "Dangerous", "Semaphore",
                        "SIGNAL", "WAIT", "Files"}) {
    EXPECT_GT(Word(w), previous) << w;
    previous = Word(w);
  }
  // "Video" kept its number; the others follow with no gap for it.
  EXPECT_EQ(Word("Date"), Word("datum") + 3);
  EXPECT_EQ(Word("seconds"), Word("hours") + 3);
  EXPECT_EQ(Word("DoText"), Word("seconds") + 3);
  {
    testsupport::ConsoleCapture console;
    run.Finish();
  }
}

// Takes every string number that is left, so that the next word is refused.
void FillStringTables() {
  for (int i = 0; initbl() != 0; ++i) {
    AddChar('f');
    for (int rest = i; rest > 0; rest /= 10) AddChar('0' + rest % 10);
    int32_t s = 0;
    EndString(0, WordKind, &s);
  }
}

// A built-in environment that cannot be built ends the compile with a message of its own,
// and the exit file shows a failed run, not a stale success.
TEST(BuiltinWords, FailureEndsTheCompile) {
  struct Case {
    const char* name;
    void (*build)();
  };
  const Case cases[] = {
      {"string tables full",
       [] {
         Node* types = nullptr;
         Node* env = nullptr;
         int32_t main = 0;
         BuiltinTypes(nullptr, &types);
         FillStringTables();
         BasicInOutSyms(types, &env, &main);
       }},
      {"no int type",
       [] {
         Node* env = nullptr;
         int32_t main = 0;
         BasicInOutSyms(nullptr, &env, &main);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchRun run;
    ASSERT_TRUE(run.Start("t.yrn", "\r"));
    // The exit file is preset to "0" so that, if the failure left it alone, the old value would
    // still read as a successful run.
    run.Write("KIVexit.txt", "0");
    // It starts as true, so the EXPECT_FALSE below passes only if Run reports that the build ended
    // the compile.
    bool finished = true;
    {
      testsupport::ConsoleCapture console;
      finished = run.Run(c.build);
      run.Finish();
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(run.Read("t.ftx"), "\r\nCan't build the built-in environment");
    EXPECT_NE(run.Read("KIVexit.txt"), "0");
  }
}

}  // namespace
