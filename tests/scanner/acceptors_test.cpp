// The literal acceptors: class test, value, trace line, one token taken.
#include <gtest/gtest.h>

#include <string>

#include "runtime/rulestack.h"
#include "runtime/trace.h"
#include "tests/scanner/scan_run.h"

namespace {

using AcceptorFn = int (*)(int32_t*);
// Pairs each acceptor with its name, so that a token case can name the one acceptor expected to
// take it and every other acceptor can be checked to refuse it.
struct AcceptorRow {
  const char* name;
  AcceptorFn accept;
};
const AcceptorRow kAcceptors[] = {
    {"MatchSTR", MatchSTR}, {"MatchCHR", MatchCHR}, {"MatchNUM", MatchNUM},
    {"MatchHEX", MatchHEX}, {"MatchID", MatchID},
};

struct TokenCase {
  const char* source;  // the token, then the word "next"
  const char* acceptor;  // the one acceptor that takes it, or "" for none
  // The value the acceptor writes through its pointer: the character code or number for literals,
  // and the string number for strings and words, where 90 is the first new text in a fresh run.
  int32_t value;
  const char* traceLine;
};
const TokenCase kTokens[] = {
    {"\"s\" next", "MatchSTR", 90, "=STR 90\r\n"},
    {"\"\\t\" next", "MatchSTR", 90, "=STR 90\r\n"},
    {"'\\n' next", "MatchCHR", 10, "=CHR 10\r\n"},
    {"'a' next", "MatchCHR", 97, "=CHR 97\r\n"},
    {"12 next", "MatchNUM", 12, "=NUM 12\r\n"},
    {"4294967295 next", "MatchNUM", -1, "=NUM -1\r\n"},
    {"0x1F next", "MatchHEX", 31, "=HEX 31\r\n"},
    {"abc next", "MatchID", 90, "=ID 90\r\n"},
    {"class next", "", 0, ""},          // a keyword is no identifier
    {"\"class\" next", "MatchSTR", 90, "=STR 90\r\n"},  // but its text may be a string
    {"( next", "", 0, ""},
};

TEST(Acceptors, OnlyTheTokensClassIsTakenWithItsValueAndTraceLine) {
  for (const TokenCase& t : kTokens) {
    for (const AcceptorRow& a : kAcceptors) {
      // An empty acceptor name matches no row, so for a keyword or an operator every acceptor must
      // refuse.
      const bool takes = std::string(a.name) == t.acceptor;
      // Each pair gets a fresh run because a taking acceptor moves the scanner on, which would
      // spoil the next acceptor's start.
      scantest::ScannerRun run(t.source);
      ASSERT_TRUE(run.Started());
      // The level is raised only after start-up, so the start-up reading writes no acceptor line.
      TraceLevel = 1;
      const int32_t tok = CurTok, taken = TokensTaken, logged = LogCount;
      // The value is a sentinel: a refusing acceptor must leave its output unwritten.
      int32_t value = -12345;
      ASSERT_EQ(a.accept(&value), takes ? 1 : 0) << t.source << " " << a.name;
      if (takes) {
        EXPECT_EQ(value, t.value) << t.source;
        EXPECT_EQ(TokensTaken, taken + 1);
        EXPECT_EQ(CurTok, TokWord);  // the scanner moved on to "next"
      } else {
        EXPECT_EQ(value, -12345) << t.source << " " << a.name;
        EXPECT_EQ(CurTok, tok);
        EXPECT_EQ(TokensTaken, taken);
        EXPECT_EQ(LogCount, logged);
      }
      // Trace() ends the run, so it comes after every check on the live scanner state.
      const std::string trace = run.Trace();
      if (takes) {
        EXPECT_NE(trace.find(t.traceLine), std::string::npos) << t.source << "\n" << trace;
      } else {
        EXPECT_EQ(trace.find("=STR"), std::string::npos);
        EXPECT_EQ(trace.find("=ID"), std::string::npos);
      }
    }
  }
}

// The acceptors still take their tokens and values at level zero; only their trace lines are
// missing.
TEST(Acceptors, NothingIsTracedAtLevelZero) {
  scantest::ScannerRun run("abc 12 next");
  ASSERT_TRUE(run.Started());
  int32_t id = 0, n = 0;
  ASSERT_EQ(MatchID(&id), 1);
  ASSERT_EQ(MatchNUM(&n), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(CurTok, TokWord);
  const std::string trace = run.Trace();
  EXPECT_EQ(trace.find("=ID"), std::string::npos);
  EXPECT_EQ(trace.find("=NUM"), std::string::npos);
}

// Equal texts share a number per kind; a word and a string never do.
TEST(Acceptors, StringNumbersPerTextAndKind) {
  // Equal texts of different kinds must get different numbers: the string "ab" and the word ab.
  scantest::ScannerRun run("\"ab\" \"ab\" ab ab");
  ASSERT_TRUE(run.Started());
  int32_t s1 = 0, s2 = 0, w1 = 0, w2 = 0;
  ASSERT_EQ(MatchSTR(&s1), 1);
  ASSERT_EQ(MatchSTR(&s2), 1);
  ASSERT_EQ(MatchID(&w1), 1);
  ASSERT_EQ(MatchID(&w2), 1);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(w1, w2);
  EXPECT_NE(s1, w1);
  EXPECT_EQ(CurTok, TokEnd);
}

// With an empty source, start-up leaves the scanner at the end of input, so every acceptor must
// refuse and leave 7 in place.
TEST(Acceptors, EndOfInputIsRefused) {
  scantest::ScannerRun run("");
  ASSERT_TRUE(run.Started());
  for (const AcceptorRow& a : kAcceptors) {
    int32_t value = 7;
    EXPECT_EQ(a.accept(&value), 0) << a.name;
    EXPECT_EQ(value, 7);
  }
}

}  // namespace
