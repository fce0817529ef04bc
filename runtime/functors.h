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

constexpr int32_t FunctorCount = 133;
constexpr int32_t FirstFunctorCode = 96;
constexpr int32_t LastFunctorCode = FirstFunctorCode + 3 * (FunctorCount - 1);
static_assert(sizeof(FunctorNames) == 3 * FunctorCount, "two letters and a NUL per functor");

// The code of a functor named at compile time, e.g. FunctorCode("cn") == 138.
consteval int32_t FunctorCode(std::string_view name) {
  for (int32_t i = 0; i < FunctorCount; i++) {
    if (name.size() == 2 && FunctorNames[3 * i] == name[0] && FunctorNames[3 * i + 1] == name[1]) {
      return FirstFunctorCode + 3 * i;
    }
  }
  throw "unknown functor name";  // not a constant expression: a compile error
}

// The name of a code, or nullptr for a code that names no entry.
const char* FunctorName(int32_t code);
