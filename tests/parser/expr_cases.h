// Tables of expression cases for the parser tests: a source with the tree, type and range
// that a rule gives it, or the message that ends the compile.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "parser/parser.h"
#include "tests/support/expr_bench.h"

namespace exprcases {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

struct Case {
  const char* source;
  const char* tree;
  const char* type;
  int32_t lo;
  int32_t hi;
};

struct Failing {
  const char* source;
  const char* message;
};

using Level = int (*)(Node*, Node**, Node**, int32_t*, int32_t*);

// One expression level run on the source (Expression unless another is named).
inline testsupport::BenchResult Parse(testsupport::ExprBench& bench, const std::string& source,
                                      Level level = Expression) {
  return bench.Run(source, [level](testsupport::BenchScope& s, testsupport::BenchResult& out) {
    return level(s.env, &out.node, &out.typeNode, &out.lo, &out.hi);
  });
}

inline void Expect(testsupport::ExprBench& bench, const Case& c, Level level = Expression) {
  SCOPED_TRACE(c.source);
  const testsupport::BenchResult r = Parse(bench, c.source, level);
  ASSERT_FALSE(r.ended) << r.message;
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.tree, c.tree);
  EXPECT_EQ(r.type, c.type);
  EXPECT_EQ(r.lo, c.lo);
  EXPECT_EQ(r.hi, c.hi);
}

inline void Expect(testsupport::ExprBench& bench, const Failing& c, Level level = Expression) {
  SCOPED_TRACE(c.source);
  const testsupport::BenchResult r = Parse(bench, c.source, level);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.message, c.message);
}

}  // namespace exprcases
