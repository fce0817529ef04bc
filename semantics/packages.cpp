// The built-in packages Hardware, Dangerous, Semaphores and Files. Their members are data:
// the tables below (words in the order they are interned, devices with their fields,
// constants, functions with their magic codes) are walked by the builders.
//
//   package   pk{name}(previous package, -, -, member node, member list)
//   function  fn{name}(previous function, fn{magic code}())
//   handle    ty{name}(-, sz{2}(), no())      (Semaphore, FileId)
//
// Only the four package names are bound in the environment; an import binds the entries of
// a package's member list. The member lists start empty, at level 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "rules/frame.h"
#include "runtime/fatal.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/tree.h"
#include "runtime/treeprint.h"
#include "semantics/semantics.h"
#include "semantics/shapes.h"

using sem::Make;

namespace {

// ---- The tables ----

struct FieldSpec {
  const char* name;
  int32_t offset;
};

struct DeviceSpec {
  const char* name;
  int32_t address;
  int32_t size;
  std::span<const FieldSpec> fields;
};

struct ConstantSpec {
  const char* name;
  int32_t value;
};

struct FunctionSpec {
  const char* name;
  int32_t magic;
  const char* previous;  // the function that child 1 links to, or nullptr
};

// A package whose members are an opaque handle type and functions on it.
struct HandlePackageSpec {
  const char* name;
  const char* handleType;
  int32_t handleKey;
  std::span<const FunctionSpec> functions;
  const char* memberNode;  // the function held in child 4
};

// Interned by BasicVideoSyms, in this order.
constexpr const char* kVideoWords[] = {
    "address", "datum",    "Date",     "hours",    "seconds", "Video",       "DoText",
    "FillRect", "ClipRect", "HideRect", "minRed",  "minGreen", "minBlue",    "white",
    "black",   "maxColor", "Blit",     "top",      "left",    "bottom",      "right",
    "Mouse",   "H",        "V",        "Enables",  "DiskPendBit", "PrintOnBit", "FlopInBit",
    "IntOnBit",
};

// Interned by BasicMoreSyms, in this order.
constexpr const char* kMoreWords[] = {
    "Disk",   "sector", "count",  "SignalWait", "MMU",    "CB",     "FP",     "PC",
    "fault",  "Print",  "KeyIn",  "iVector",    "Hardware", "PEEK", "POKE",   "mmPEEK",
    "mmPOKE", "FORK",   "COCALL", "DEBUG",      "SysOp0", "SysOp1", "SysOp2", "Dangerous",
};

// Interned by BasicClassSyms, in this order ("SIGNAL" and "WAIT" are bound nowhere).
constexpr const char* kClassWords[] = {
    "Semaphore", "Semaphores", "SIGNAL", "WAIT", "Signal", "Wait",     "FileId",
    "Open",      "Close",      "Read",   "Write", "Seek",  "FileInfo", "Files",
};

constexpr FieldSpec kEnablesFields[] = {{"datum", 0}};
constexpr FieldSpec kDateFields[] = {{"hours", 0}, {"seconds", 2}};
constexpr FieldSpec kMouseFields[] = {{"V", 0}, {"H", 2}, {"datum", 10}};
constexpr FieldSpec kVideoFields[] = {{"top", 0},   {"left", 2},  {"bottom", 4},
                                      {"right", 6}, {"datum", 8}, {"address", 10}};
constexpr FieldSpec kMMUFields[] = {{"fault", 44}, {"address", 46}, {"CB", 0}, {"FP", 2}, {"PC", 4}};
constexpr FieldSpec kSignalWaitFields[] = {{"address", 0}};
constexpr FieldSpec kPrintFields[] = {{"datum", 0}};
constexpr FieldSpec kKeyInFields[] = {{"datum", 0}};
constexpr FieldSpec kDiskFields[] = {{"sector", 0}, {"address", 2}, {"count", 4}};

// Hardware devices declared by BasicVideoSyms, then by BasicMoreSyms. Negative addresses lie
// at the top of the 16-bit address space; overlaps are as the machine has them.
constexpr DeviceSpec kVideoDevices[] = {
    {"Enables", -8, 2, kEnablesFields},
    {"Date", -36, 4, kDateFields},
    {"Mouse", -20, 4, kMouseFields},
    {"Video", -32, 12, kVideoFields},
};
constexpr DeviceSpec kMoreDevices[] = {
    {"MMU", -48, 4, kMMUFields},
    {"SignalWait", -6, 2, kSignalWaitFields},
    {"Print", -10, 2, kPrintFields},
    {"KeyIn", -10, 2, kKeyInFields},
    {"Disk", -16, 6, kDiskFields},
};

// The int constants of Hardware, in declaration order.
constexpr ConstantSpec kHardwareConstants[] = {
    {"FillRect", 16384}, {"minRed", 1},   {"minGreen", 6},    {"minBlue", 36},
    {"white", 215},      {"black", 0},    {"maxColor", 5},    {"Blit", 0},
    {"DoText", 32768},   {"ClipRect", -3}, {"HideRect", -1},  {"DiskPendBit", 8},
    {"FlopInBit", 4},    {"PrintOnBit", 2}, {"IntOnBit", 1},
};

// iVector: an int array of this many elements at address 0.
constexpr int32_t kVectorLength = 8;
constexpr int32_t kIntSize = 2;

constexpr FunctionSpec kDangerousFunctions[] = {
    {"PEEK", MagicPEEK, nullptr},   {"POKE", MagicPOKE, "PEEK"},
    {"mmPEEK", MagicmmPEEK, "POKE"}, {"mmPOKE", MagicmmPOKE, "mmPEEK"},
    {"FORK", MagicFORK, "mmPOKE"},  {"COCALL", MagicCOCALL, "FORK"},
    {"DEBUG", MagicDEBUG, "COCALL"}, {"SysOp0", MagicSysOp0, "DEBUG"},
    {"SysOp1", MagicSysOp1, "DEBUG"}, {"SysOp2", MagicSysOp2, "DEBUG"},
};
constexpr const char* kDangerousMemberNode = "POKE";

constexpr FunctionSpec kSemaphoreFunctions[] = {
    {"Signal", MagicSignal, nullptr},
    {"Wait", MagicWait, "Signal"},
};
constexpr FunctionSpec kFileFunctions[] = {
    {"Open", MagicOpen, nullptr},  {"Close", MagicClose, "Open"}, {"Read", MagicRead, "Close"},
    {"Write", MagicWrite, "Read"}, {"Seek", MagicSeek, "Write"},  {"FileInfo", MagicFileInfo, "Seek"},
};

// Built by BasicClassSyms in this order; each package after the first links to the one before.
constexpr HandlePackageSpec kHandlePackages[] = {
    {"Semaphores", "Semaphore", KeySemaphore, kSemaphoreFunctions, "Wait"},
    {"Files", "FileId", KeyFileId, kFileFunctions, "FileInfo"},
};

constexpr size_t kMaxFunctions = 10;

// ---- Words ----

// Interns text as a word: initbl, AddChar per character, EndString.
bool InternWord(const char* text, int32_t* number) {
  if (initbl() == 0) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (AddChar(static_cast<unsigned char>(*p)) == 0) return false;
  }
  return EndString(0, WordKind, number) != 0;
}

// The words a builder interned, found again by their text.
class Words {
 public:
  bool Intern(std::span<const char* const> texts) {
    for (const char* text : texts) {
      int32_t number = 0;
      if (!InternWord(text, &number) || !Add(text, number)) return false;
    }
    return true;
  }

  bool Add(const char* text, int32_t number) {
    if (count_ == entries_.size()) return false;
    entries_[count_++] = Entry{text, number};
    return true;
  }

  bool Find(const char* text, int32_t* number) const {
    for (size_t i = 0; i < count_; ++i) {
      if (std::strcmp(entries_[i].text, text) == 0) {
        *number = entries_[i].number;
        return true;
      }
    }
    return false;
  }

 private:
  struct Entry {
    const char* text;
    int32_t number;
  };
  std::array<Entry, 32> entries_{};
  size_t count_ = 0;
};

// ---- Table walkers ----

// Declares the devices in order into list, each with its fields of type int; the first has
// previous as its previous item, each further one the class of the device before it.
bool DeclareDevices(const Words& words, std::span<const DeviceSpec> devices, Node* intType,
                    Node* previous, Node* list, Node** newList, Node** lastClass) {
  Node* before = previous;
  Node* current = list;
  for (const DeviceSpec& device : devices) {
    int32_t name = 0;
    Node* classNode = nullptr;
    Node* members = nullptr;
    Node* place = nullptr;
    if (!words.Find(device.name, &name) ||
        BasicIOclass(name, device.address, device.size, before, current, &current, &classNode,
                     &members, &place) == 0) {
      return false;
    }
    Node* field = nullptr;
    for (const FieldSpec& spec : device.fields) {
      int32_t fieldName = 0;
      if (!words.Find(spec.name, &fieldName) ||
          BasicIOfield(fieldName, spec.offset, classNode, intType, place, field, members, &members,
                       &field) == 0) {
        return false;
      }
    }
    Node* completed = nullptr;
    if (BasicIOparts(classNode, field, members, &completed) == 0) return false;
    before = classNode;
  }
  *newList = current;
  *lastClass = before;
  return true;
}

// Declares the int constants in order into list; the first has previous as its previous item.
bool DeclareConstants(const Words& words, std::span<const ConstantSpec> constants, Node* intType,
                      Node* previous, Node* list, Node** newList, Node** last) {
  Node* before = previous;
  Node* current = list;
  for (const ConstantSpec& constant : constants) {
    int32_t name = 0;
    if (!words.Find(constant.name, &name) ||
        BasicIOconst(name, constant.value, intType, before, current, &current, &before) == 0) {
      return false;
    }
  }
  *newList = current;
  *last = before;
  return true;
}

// Builds the functions in order, each bound under its name right after it is built, into
// list; built receives each function's node at its index in the table.
bool DeclareFunctions(const Words& words, std::span<const FunctionSpec> functions, Node* list,
                      Node** newList, std::array<Node*, kMaxFunctions>& built) {
  if (functions.size() > built.size()) return false;
  Node* current = list;
  for (size_t i = 0; i < functions.size(); ++i) {
    const FunctionSpec& function = functions[i];
    Node* previous = nullptr;
    for (size_t j = 0; j < i && function.previous != nullptr; ++j) {
      if (std::strcmp(functions[j].name, function.previous) == 0) previous = built[j];
    }
    int32_t name = 0;
    if (!words.Find(function.name, &name)) return false;
    Node* code = Make(kFn, MakeIntLeaf(function.magic));
    built[i] = Make(kFn, MakeIntLeaf(name), {previous, code});
    if (into(name, current, built[i], &current) == 0) return false;
  }
  *newList = current;
  return true;
}

// The node built for the function of the given name; nullptr when the table has none.
Node* FunctionNode(std::span<const FunctionSpec> functions,
                   const std::array<Node*, kMaxFunctions>& built, const char* name) {
  for (size_t i = 0; i < functions.size() && i < built.size(); ++i) {
    if (std::strcmp(functions[i].name, name) == 0) return built[i];
  }
  return nullptr;
}

// Binds pk{name}(previous, -, -, memberNode, members) under its name in env.
bool BindPackage(const Words& words, const char* text, Node* previous, Node* memberNode,
                 Node* members, Node* env, Node** newEnv, Node** package) {
  int32_t name = 0;
  if (!words.Find(text, &name)) return false;
  *package = Make(kPk, MakeIntLeaf(name), {previous, nullptr, nullptr, memberNode, members});
  return into(name, env, *package, newEnv) != 0;
}

// ty{name}(-, sz{2}(), no()): an opaque 2-byte handle.
Node* HandleType(int32_t name) {
  Node* nameLeaf = MakeIntLeaf(name);
  Node* size = Make(kSz, MakeIntLeaf(2));
  Node* shape = Make(kNo, nullptr);
  return Make(kTy, nameLeaf, {nullptr, size, shape});
}

}  // namespace

int BasicVideoSymsErr(int32_t err) { return NoMessages{}(err); }

int BasicMoreSymsErr(int32_t err) { return NoMessages{}(err); }

// BasicVideoSyms(in types; out lastItem, hardwareList, datumName, addressName) =
//   intern its words, From(1, types, int)
//   declare Enables, Date, Mouse, Video into an empty list, then the fifteen constants
int BasicVideoSyms(Node* types, Node** lastItem, Node** hardwareList, int32_t* datumName,
                   int32_t* addressName) {
  Rule r("BasicVideoSyms", BasicVideoSymsErr, EnvArg(types));
  Words words;
  Node* intType = nullptr;
  int32_t level = 0;
  Node* list = nullptr;
  Node* lastClass = nullptr;
  const bool ok = words.Intern(kVideoWords) && From(KeyInt, types, &intType, &level) &&
                  DeclareDevices(words, kVideoDevices, intType, nullptr, nullptr, &list, &lastClass) &&
                  DeclareConstants(words, kHardwareConstants, intType, lastClass, list, hardwareList,
                                   lastItem) &&
                  words.Find("datum", datumName) && words.Find("address", addressName);
  return r.Exit(ok, TreeArg(lastItem), EnvArg(hardwareList), IntArg(datumName),
                IntArg(addressName));
}

// BasicMoreSyms(in datumName, addressName, types, previous, hardwareList; out env) =
//   intern its words, From(1, types, int)
//   declare MMU, SignalWait, Print, KeyIn, Disk into hardwareList, then iVector
//   bind "Hardware" in types; build the Dangerous functions and key 19, bind "Dangerous"
int BasicMoreSyms(int32_t datumName, int32_t addressName, Node* types, Node* previous,
                  Node* hardwareList, Node** env) {
  Rule r("BasicMoreSyms", BasicMoreSymsErr, IntArg(datumName), IntArg(addressName),
         EnvArg(types), TreeArg(previous), EnvArg(hardwareList));
  Words words;
  Node* intType = nullptr;
  int32_t level = 0;
  Node* list = nullptr;
  Node* diskClass = nullptr;
  Node* vectorType = nullptr;
  Node* vector = nullptr;
  Node* hardware = nullptr;
  Node* withHardware = nullptr;
  Node* dangerousList = nullptr;
  Node* dangerous = nullptr;
  std::array<Node*, kMaxFunctions> functions{};
  int32_t vectorName = 0;
  const bool ok =
      words.Intern(kMoreWords) && words.Add("datum", datumName) &&
      words.Add("address", addressName) && From(KeyInt, types, &intType, &level) &&
      DeclareDevices(words, kMoreDevices, intType, previous, hardwareList, &list, &diskClass) &&
      [&] {
        // ty(-, sz{2}(), rn(cn{0}(), cn{7}(), itself)) indexes
        // ty(-, sz{16}(), ar(index type, int, itself))
        Node* indexSize = Make(kSz, MakeIntLeaf(kIntSize));
        Node* indexType = Make(kTy, nullptr, {nullptr, indexSize});
        Node* upper = Make(kCn, MakeIntLeaf(kVectorLength - 1));
        Node* lower = Make(kCn, MakeIntLeaf(0));
        Node* range = Make(kRn, nullptr, {lower, upper, indexType});
        Node* arraySize = Make(kSz, MakeIntLeaf(kVectorLength * kIntSize));
        vectorType = Make(kTy, nullptr, {nullptr, arraySize});
        Node* shape = Make(kAr, nullptr, {indexType, intType, vectorType});
        return InsertStuff(range, indexType) != 0 && InsertStuff(shape, vectorType) != 0;
      }() &&
      words.Find("iVector", &vectorName) &&
      BasicIOfield(vectorName, 0, nullptr, vectorType, Make(kCn, MakeIntLeaf(0)), diskClass, list, &list,
                   &vector) &&
      Do([&] {
        WatchTree(list, 9);
        WatchTree(nullptr, 8);
      }) &&
      BindPackage(words, "Hardware", nullptr, vector, list, types, &withHardware, &hardware) &&
      DeclareFunctions(words, kDangerousFunctions, nullptr, &dangerousList, functions) &&
      into(KeyDangerous, dangerousList, Make(kNo, nullptr), &dangerousList) &&
      BindPackage(words, "Dangerous", nullptr,
                  FunctionNode(kDangerousFunctions, functions, kDangerousMemberNode),
                  dangerousList, withHardware, env, &dangerous);
  return r.Exit(ok, EnvArg(env));
}

// BasicClassSyms(in env; out newEnv) =
//   intern its words, build the handle types Semaphore and FileId
//   per package: bind its key and its type name, build its functions, bind the package
int BasicClassSyms(Node* env, Node** newEnv) {
  Rule r("BasicClassSyms", EnvArg(env));
  Words words;
  std::array<Node*, std::size(kHandlePackages)> types{};
  const bool ok = words.Intern(kClassWords) && [&] {
    for (size_t i = 0; i < types.size(); ++i) {
      int32_t name = 0;
      if (!words.Find(kHandlePackages[i].handleType, &name)) return false;
      types[i] = HandleType(name);
    }
    Node* current = env;
    Node* package = nullptr;
    for (size_t i = 0; i < types.size(); ++i) {
      const HandlePackageSpec& spec = kHandlePackages[i];
      int32_t typeName = 0;
      Node* members = nullptr;
      std::array<Node*, kMaxFunctions> functions{};
      if (!words.Find(spec.handleType, &typeName) ||
          into(spec.handleKey, nullptr, types[i], &members) == 0 ||
          into(typeName, members, types[i], &members) == 0 ||
          !DeclareFunctions(words, spec.functions, members, &members, functions) ||
          !BindPackage(words, spec.name, package, FunctionNode(spec.functions, functions, spec.memberNode),
                       members, current, &current, &package)) {
        return false;
      }
    }
    *newEnv = current;
    return true;
  }();
  return r.Exit(ok, EnvArg(newEnv));
}

// BasicInOutSyms(in types; out env, mainName) =
//   intern "main"  BasicVideoSyms  BasicMoreSyms  BasicClassSyms
//   A failing step ends the compile with a message of its own: a run without its built-in
//   environment cannot go on, and must not end as a quiet failure.
int BasicInOutSyms(Node* types, Node** env, int32_t* mainName) {
  Rule r("BasicInOutSyms", EnvArg(types));
  Node* lastItem = nullptr;
  Node* hardwareList = nullptr;
  int32_t datumName = 0;
  int32_t addressName = 0;
  Node* withPackages = nullptr;
  const bool ok = InternWord("main", mainName) &&
                  BasicVideoSyms(types, &lastItem, &hardwareList, &datumName, &addressName) &&
                  BasicMoreSyms(datumName, addressName, types, lastItem, hardwareList, &withPackages) &&
                  BasicClassSyms(withPackages, env);
  if (!ok) Fatal(BuiltinEnvironmentFailed);
  return r.Exit(ok, EnvArg(env), IntArg(mainName));
}
