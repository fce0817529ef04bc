// A generator of valid YRN programs: classes, type aliases, globals, constants, tables,
// functions with parameters and locals, every statement form and typed expressions, all
// deterministic from the choices it is given. The fuzz target turns its input bytes into
// choices, the seed corpus and the benchmark use a seeded generator.
//
//   yrngen::SeededChoices choices(42);
//   std::string source = yrngen::Generate(choices, {.targetBytes = 20000});
//
// Every program starts with a comment line, declares `void main()` last and stays within
// the compiler's tables for sources of up to about a megabyte: names are reused between
// functions, so the string pool grows with the number of functions only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yrngen {

// A source of choices: Below(n) is a number from 0 to n - 1.
class Choices {
 public:
  virtual ~Choices() = default;
  virtual uint32_t Below(uint32_t n) = 0;
};

// Choices from a 64-bit seed (splitmix64).
class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint64_t seed) : state_(seed) {}
  uint32_t Below(uint32_t n) override;

 private:
  uint64_t state_;
};

// Choices read from bytes (a fuzz input), one or two bytes per choice; once the bytes run
// out, choices come from a generator seeded with a hash of them, so every input gives a
// whole program.
class ByteChoices : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size);
  uint32_t Below(uint32_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  SeededChoices rest_;
};

struct Options {
  // Functions are added until the source reaches this many bytes (main comes after).
  size_t targetBytes = 4000;
  // The deepest nesting of expressions and of statements.
  int expressionDepth = 4;
  int statementDepth = 4;
  // Classes, aliases, string variables, open arrays and object references.
  bool references = true;
  // Source that makes no code: a comment before each function, and up to this many named
  // constants of folded expressions at the head of each body. With them a program can
  // reach the input budget before its image is full.
  bool comments = false;
  int constantsPerFunction = 0;
};

std::string Generate(Choices& choices, const Options& options);

}  // namespace yrngen
