// Names of derived types: a base name with "[n]", "[]", "^" or "'name", interned as a word,
// so that two types derived alike carry the same string number.
#include <cstdint>

#include "rules/frame.h"
#include "runtime/strings.h"
#include "semantics/semantics.h"

namespace {

// Appends the text of s (nothing when s is no valid string number), up to the first
// character that the pool refuses.
void CopyText(int32_t s) {
  if (!IsStringNumber(s)) return;
  for (const char* p = StringText(s); *p != '\0'; ++p) {
    if (AddChar(static_cast<unsigned char>(*p)) == 0) return;
  }
}

}  // namespace

// NumIdent(in n) = n < 10 AddChar('0' + n) | NumIdent(n / 10) NumIdent(n mod 10)
// n is read as an unsigned 32-bit count, so that the count of the most negative suffix,
// 2147483648, is written in full.
int NumIdent(int32_t n) {
  Rule r("NumIdent", IntArg(n));
  const uint32_t count = static_cast<uint32_t>(n);
  const bool ok = r.Choice(
      [&] { return count < 10 && AddChar(static_cast<int32_t>('0' + count)) == 1; },
      [&] {
        return count >= 10 && NumIdent(static_cast<int32_t>(count / 10)) &&
               NumIdent(static_cast<int32_t>(count % 10));
      });
  return r.Exit(ok);
}

// NewIdent(in base, in suffix, out id) = initbl [ base > 0 copy base's text ]
//   ( suffix < 0 "[" NumIdent(-suffix) "]" | suffix = 1 "[" "]" | suffix = 2 "^" |
//     "'" copy suffix's text ) EndString(0, 1, id)
int NewIdent(int32_t base, int32_t suffix, int32_t* id) {
  Rule r("NewIdent", IntArg(base), IntArg(suffix));
  auto add = [](char c) { return AddChar(c) == 1; };
  const bool ok =
      initbl() == 1 && r.Option([&] { return base > 0 && Do([&] { CopyText(base); }); }) &&
      r.Choice(
          [&] {
            return suffix < 0 && add('[') &&
                   NumIdent(static_cast<int32_t>(0u - static_cast<uint32_t>(suffix))) && add(']');
          },
          [&] { return suffix == 1 && add('[') && add(']'); },
          [&] { return suffix == 2 && add('^'); },
          [&] { return add('\'') && Do([&] { CopyText(suffix); }); }) &&
      EndString(0, WordKind, id) == 1;
  return r.Exit(ok, IntArg(id));
}
