// Trace lines of the operator-reading rules: their group marks are part of the trace file.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser.h"
#include "tests/support/expr_bench.h"
#include "tests/support/trace_text.h"

namespace {

using testsupport::WithoutTokenTexts;

TEST(OperatorTrace, WholeBodyChoicesMarkTheirEntry) {
  testsupport::ExprBench bench;
  bench.Trace(1);
  const struct {
    const char* source;
    int (*rule)(int32_t*);
    const char* trace;
  } cases[] = {
      {"-", AddOp, "+AddOp\n'|-AddOp 0 true\n"},
      {"/", MulOp, "+MulOp\n'||-MulOp 1 true\n"},
      {">>", ShiftOp, "+ShiftOp\n'||-ShiftOp 1 true\n"},
      {";", ShiftOp, "+ShiftOp\n'||-ShiftOp  ---- false\n"},
      // Two inner choices, the second with a mark of its own.
      {"+", RelOp, "+RelOp\n'||'|||-RelOp  ---- false\n"},
      {"<=", RelOp, "+RelOp\n'||'|||-RelOp 5 true\n"},
      {"!=", RelOp, "+RelOp\n'|-RelOp 1 true\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const testsupport::BenchResult r =
        bench.Run(c.source, [&](testsupport::BenchScope&, testsupport::BenchResult& out) {
          return c.rule(&out.lo);
        });
    EXPECT_EQ(WithoutTokenTexts(r.trace), c.trace);
  }
}

}  // namespace
