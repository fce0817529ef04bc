// The terminals of the grammar by their source text, so that a rule can test a token
// as Tok(";") or Tok("while"): the text is turned into its token code at compile time,
// and a text that is no terminal does not compile.
#pragma once
#include <cstdint>

struct TerminalName {
  const char* text;
  int32_t code;
};

// Operators (the scanner delivers their codes directly) and keywords (words that the
// keyword table maps to these codes).
inline constexpr TerminalName kTerminals[] = {
    {"/", 657},      {"~", 660},      {"*", 666},        {"&", 741},       {"(", 744},
    {"[", 747},      {"]", 750},      {"!", 780},        {"?", 840},       {".", 1023},
    {";", 1062},     {"=", 1089},     {"{", 1155},       {"}", 1164},      {")", 1260},
    {",", 1308},     {":", 1986},     {"||", 2007},      {"&&", 2031},     {"==", 2070},
    {"!=", 2073},    {"<", 2076},     {">=", 2079},      {">", 2082},      {"<=", 2085},
    {"|", 2094},     {"^", 2127},     {"<<", 2181},      {">>>", 2184},    {">>", 2187},
    {"+", 2223},     {"-", 2226},     {"%", 2259},
    {"final", 987},  {"static", 990}, {"synchronized", 993},                {"import", 1008},
    {"class", 1077}, {"new", 1251},   {"if", 1824},      {"else", 1854},   {"while", 1863},
    {"do", 1878},    {"switch", 1884}, {"break", 1902},  {"continue", 1914},
    {"return", 1926}, {"case", 1971}, {"default", 1989}, {"void", 2349},   {"true", 2433},
    {"false", 2436}, {"null", 2454},
};

consteval bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The code of a terminal text; an unknown text stops the compilation of the caller.
consteval int32_t TerminalCode(const char* text) {
  for (const TerminalName& t : kTerminals) {
    if (SameText(t.text, text)) return t.code;
  }
  throw "not a terminal of the grammar";
}

// A terminal named by its text, resolved while compiling.
struct Terminal {
  int32_t code;
  consteval Terminal(const char* text) : code(TerminalCode(text)) {}  // NOLINT: implicit by design
};
