// The two-letter functor names that label tree nodes. The name with index i has code 96 + 3 * i.
#pragma once
#include <cstdint>
#include <string_view>

// Two letters and a NUL per entry, entries back to back: the name of code c starts c - 96
// characters into the table.
inline constexpr char FunctorNames[] =
    "no\0ty\0gl\0fn\0tk\0nt\0st\0pl\0qu\0tr\0"
    "ac\0at\0mt\0ot\0cn\0rt\0xf\0bt\0er\0al\0"
    "ca\0qm\0dl\0tf\0dr\0vr\0as\0eq\0ls\0gr\0"
    "ne\0an\0or\0ad\0su\0mp\0dv\0md\0ng\0tv\0"
    "rn\0nn\0nc\0co\0sa\0pk\0ar\0ax\0bg\0ch\0"
    "cl\0cm\0cs\0cv\0df\0do\0en\0ex\0fc\0fl\0"
    "fr\0ge\0hp\0if\0in\0io\0jm\0ki\0lc\0le\0"
    "lp\0lx\0nl\0nx\0of\0pm\0pt\0rc\0rg\0rp\0"
    "rx\0sh\0sl\0sr\0sw\0sz\0un\0up\0vt\0wh\0"
    "xo\0yk\0zz\0ab\0ag\0bs\0by\0cc\0ct\0dc\0"
    "dn\0el\0ez\0fd\0fk\0fp\0ft\0go\0hi\0it\0"
    "jp\0jz\0ld\0lg\0lo\0nm\0nu\0ov\0pf\0pr\0"
    "rf\0sg\0sm\0sy\0tc\0th\0tp\0va\0vd\0wd\0"
    "xc\0ys\0ze";

// Thirteen rows of ten names plus three; the static_assert below checks this count against the
// table's size.
constexpr int32_t FunctorCount = 133;
// FunctorName and FunctorCode both rely on this base and the step of 3, so a name inserted
// mid-table shifts every later code by 3.
constexpr int32_t FirstFunctorCode = 96;
// 96 + 3 * 132 = 492, the code of "ze".
constexpr int32_t LastFunctorCode = FirstFunctorCode + 3 * (FunctorCount - 1);
// Three bytes per entry holds because the literal's own terminating NUL ends "ze" just as the
// written NULs end the others.
static_assert(sizeof(FunctorNames) == 3 * FunctorCount, "two letters and a NUL per functor");

// The code of a functor named at compile time, e.g. FunctorCode("cn") == 138.
consteval int32_t FunctorCode(std::string_view name) {
  // A linear search at compile time; a name listed twice in the table would resolve to its first
  // entry.
  for (int32_t i = 0; i < FunctorCount; i++) {
    // A name whose length is not two never matches here, so it too reaches the throw.
    if (name.size() == 2 && FunctorNames[3 * i] == name[0] && FunctorNames[3 * i + 1] == name[1]) {
      return FirstFunctorCode + 3 * i;
    }
  }
  throw "unknown functor name";  // not a constant expression: a compile error
}

// The node kinds by name, one per entry of the table and in its order: kXx is the code of
// functor "xx" (first letter upper case, second lower case). The compiler names node kinds
// through these; a new entry of the table gets its constant here.
inline constexpr int32_t kNo = FunctorCode("no");
// 99, the second entry. Each constant is a constant expression, so it can label a switch case, and
// a misspelt name fails the build instead of giving a wrong code.
inline constexpr int32_t kTy = FunctorCode("ty");
inline constexpr int32_t kGl = FunctorCode("gl");
inline constexpr int32_t kFn = FunctorCode("fn");
inline constexpr int32_t kTk = FunctorCode("tk");
inline constexpr int32_t kNt = FunctorCode("nt");
inline constexpr int32_t kSt = FunctorCode("st");
inline constexpr int32_t kPl = FunctorCode("pl");
inline constexpr int32_t kQu = FunctorCode("qu");
inline constexpr int32_t kTr = FunctorCode("tr");
// First of the second row of the table: index 10, code 96 + 3 * 10 = 126.
inline constexpr int32_t kAc = FunctorCode("ac");
inline constexpr int32_t kAt = FunctorCode("at");
inline constexpr int32_t kMt = FunctorCode("mt");
inline constexpr int32_t kOt = FunctorCode("ot");
// Index 14, so 96 + 42 = 138.
inline constexpr int32_t kCn = FunctorCode("cn");
inline constexpr int32_t kRt = FunctorCode("rt");
inline constexpr int32_t kXf = FunctorCode("xf");
inline constexpr int32_t kBt = FunctorCode("bt");
inline constexpr int32_t kEr = FunctorCode("er");
inline constexpr int32_t kAl = FunctorCode("al");
// Index 20, code 156.
inline constexpr int32_t kCa = FunctorCode("ca");
inline constexpr int32_t kQm = FunctorCode("qm");
inline constexpr int32_t kDl = FunctorCode("dl");
inline constexpr int32_t kTf = FunctorCode("tf");
inline constexpr int32_t kDr = FunctorCode("dr");
inline constexpr int32_t kVr = FunctorCode("vr");
inline constexpr int32_t kAs = FunctorCode("as");
inline constexpr int32_t kEq = FunctorCode("eq");
inline constexpr int32_t kLs = FunctorCode("ls");
inline constexpr int32_t kGr = FunctorCode("gr");
// Index 30, code 186.
inline constexpr int32_t kNe = FunctorCode("ne");
inline constexpr int32_t kAn = FunctorCode("an");
inline constexpr int32_t kOr = FunctorCode("or");
inline constexpr int32_t kAd = FunctorCode("ad");
inline constexpr int32_t kSu = FunctorCode("su");
inline constexpr int32_t kMp = FunctorCode("mp");
inline constexpr int32_t kDv = FunctorCode("dv");
inline constexpr int32_t kMd = FunctorCode("md");
inline constexpr int32_t kNg = FunctorCode("ng");
inline constexpr int32_t kTv = FunctorCode("tv");
// Index 40, code 216.
inline constexpr int32_t kRn = FunctorCode("rn");
inline constexpr int32_t kNn = FunctorCode("nn");
inline constexpr int32_t kNc = FunctorCode("nc");
inline constexpr int32_t kCo = FunctorCode("co");
inline constexpr int32_t kSa = FunctorCode("sa");
inline constexpr int32_t kPk = FunctorCode("pk");
inline constexpr int32_t kAr = FunctorCode("ar");
inline constexpr int32_t kAx = FunctorCode("ax");
inline constexpr int32_t kBg = FunctorCode("bg");
inline constexpr int32_t kCh = FunctorCode("ch");
// Index 50, code 246.
inline constexpr int32_t kCl = FunctorCode("cl");
inline constexpr int32_t kCm = FunctorCode("cm");
inline constexpr int32_t kCs = FunctorCode("cs");
inline constexpr int32_t kCv = FunctorCode("cv");
inline constexpr int32_t kDf = FunctorCode("df");
inline constexpr int32_t kDo = FunctorCode("do");
inline constexpr int32_t kEn = FunctorCode("en");
inline constexpr int32_t kEx = FunctorCode("ex");
inline constexpr int32_t kFc = FunctorCode("fc");
inline constexpr int32_t kFl = FunctorCode("fl");
// Index 60, code 276.
inline constexpr int32_t kFr = FunctorCode("fr");
inline constexpr int32_t kGe = FunctorCode("ge");
inline constexpr int32_t kHp = FunctorCode("hp");
inline constexpr int32_t kIf = FunctorCode("if");
inline constexpr int32_t kIn = FunctorCode("in");
inline constexpr int32_t kIo = FunctorCode("io");
inline constexpr int32_t kJm = FunctorCode("jm");
inline constexpr int32_t kKi = FunctorCode("ki");
inline constexpr int32_t kLc = FunctorCode("lc");
inline constexpr int32_t kLe = FunctorCode("le");
// Index 70, code 306.
inline constexpr int32_t kLp = FunctorCode("lp");
inline constexpr int32_t kLx = FunctorCode("lx");
inline constexpr int32_t kNl = FunctorCode("nl");
inline constexpr int32_t kNx = FunctorCode("nx");
inline constexpr int32_t kOf = FunctorCode("of");
inline constexpr int32_t kPm = FunctorCode("pm");
inline constexpr int32_t kPt = FunctorCode("pt");
inline constexpr int32_t kRc = FunctorCode("rc");
inline constexpr int32_t kRg = FunctorCode("rg");
inline constexpr int32_t kRp = FunctorCode("rp");
// Index 80, code 336.
inline constexpr int32_t kRx = FunctorCode("rx");
inline constexpr int32_t kSh = FunctorCode("sh");
inline constexpr int32_t kSl = FunctorCode("sl");
inline constexpr int32_t kSr = FunctorCode("sr");
inline constexpr int32_t kSw = FunctorCode("sw");
inline constexpr int32_t kSz = FunctorCode("sz");
inline constexpr int32_t kUn = FunctorCode("un");
inline constexpr int32_t kUp = FunctorCode("up");
inline constexpr int32_t kVt = FunctorCode("vt");
inline constexpr int32_t kWh = FunctorCode("wh");
// Index 90, code 366.
inline constexpr int32_t kXo = FunctorCode("xo");
inline constexpr int32_t kYk = FunctorCode("yk");
inline constexpr int32_t kZz = FunctorCode("zz");
inline constexpr int32_t kAb = FunctorCode("ab");
inline constexpr int32_t kAg = FunctorCode("ag");
inline constexpr int32_t kBs = FunctorCode("bs");
inline constexpr int32_t kBy = FunctorCode("by");
inline constexpr int32_t kCc = FunctorCode("cc");
inline constexpr int32_t kCt = FunctorCode("ct");
inline constexpr int32_t kDc = FunctorCode("dc");
// Index 100, code 396.
inline constexpr int32_t kDn = FunctorCode("dn");
inline constexpr int32_t kEl = FunctorCode("el");
inline constexpr int32_t kEz = FunctorCode("ez");
inline constexpr int32_t kFd = FunctorCode("fd");
inline constexpr int32_t kFk = FunctorCode("fk");
inline constexpr int32_t kFp = FunctorCode("fp");
inline constexpr int32_t kFt = FunctorCode("ft");
inline constexpr int32_t kGo = FunctorCode("go");
inline constexpr int32_t kHi = FunctorCode("hi");
inline constexpr int32_t kIt = FunctorCode("it");
// Index 110, code 426.
inline constexpr int32_t kJp = FunctorCode("jp");
inline constexpr int32_t kJz = FunctorCode("jz");
inline constexpr int32_t kLd = FunctorCode("ld");
inline constexpr int32_t kLg = FunctorCode("lg");
inline constexpr int32_t kLo = FunctorCode("lo");
inline constexpr int32_t kNm = FunctorCode("nm");
inline constexpr int32_t kNu = FunctorCode("nu");
inline constexpr int32_t kOv = FunctorCode("ov");
inline constexpr int32_t kPf = FunctorCode("pf");
inline constexpr int32_t kPr = FunctorCode("pr");
// Index 120, code 456.
inline constexpr int32_t kRf = FunctorCode("rf");
inline constexpr int32_t kSg = FunctorCode("sg");
inline constexpr int32_t kSm = FunctorCode("sm");
inline constexpr int32_t kSy = FunctorCode("sy");
inline constexpr int32_t kTc = FunctorCode("tc");
inline constexpr int32_t kTh = FunctorCode("th");
inline constexpr int32_t kTp = FunctorCode("tp");
inline constexpr int32_t kVa = FunctorCode("va");
inline constexpr int32_t kVd = FunctorCode("vd");
inline constexpr int32_t kWd = FunctorCode("wd");
// Index 130, code 486; "ys" and "ze" follow at 489 and 492.
inline constexpr int32_t kXc = FunctorCode("xc");
inline constexpr int32_t kYs = FunctorCode("ys");
inline constexpr int32_t kZe = FunctorCode("ze");
// With an entry appended and FunctorCount raised, this fails until it names the constant of the
// new last entry.
static_assert(kZe == LastFunctorCode, "the last entry of the table has its named kind");

// The name of a code, or nullptr for a code that names no entry.
const char* FunctorName(int32_t code);
