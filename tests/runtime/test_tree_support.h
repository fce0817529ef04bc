// A run of the compiler's run-time library for its unit tests: a scratch directory with a
// one-line source, InitRuntime, and the trace text of sections of code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/driver.h"
#include "runtime/fatal.h"
#include "runtime/trace.h"
#include "runtime/tree.h"
#include "tests/support/scratch_run.h"

namespace rtlibtest {

constexpr char SectionStart[] = "\x01";
constexpr char SectionEnd[] = "\x02";

class LibRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.Start("t.yrn", "\r"));
  }

  // Runs f at the given trace level as a section of its own, which begins on a fresh trace
  // line; Sections() gives its text.
  template <class F>
  void Section(int32_t level, F&& f) {
    TracePrint(SectionStart);
    TraceNewline();
    TraceLevel = level;
    run_.Run(f);
    TraceLevel = 0;
    TraceNewline();
    TracePrint(SectionEnd);
  }

  // Finishes the run and gives the text of each section, line ends as "\n".
  std::vector<std::string> Sections() {
    run_.Finish();
    std::string trace = run_.Read("KIVdbg.txt");
    std::vector<std::string> out;
    std::string open = std::string(SectionStart) + "\r\n";
    std::string close = std::string("\r\n") + SectionEnd;
    for (size_t at = trace.find(open); at != std::string::npos; at = trace.find(open, at)) {
      at += open.size();
      size_t end = trace.find(close, at);
      if (end == std::string::npos) break;
      std::string text;
      for (size_t i = at; i < end; i++) {
        if (trace[i] == '\r' && i + 1 < end && trace[i + 1] == '\n') continue;
        text += trace[i];
      }
      out.push_back(text);
      at = end;
    }
    return out;
  }

  // The text of the single section of this run.
  std::string Traced(int32_t level, auto&& f) {
    Section(level, f);
    std::vector<std::string> all = Sections();
    return all.empty() ? std::string("<no section>") : all.back();
  }

  // Runs f and gives the fatal message that ended it, or "" when it returned.
  template <class F>
  std::string FatalOf(F&& f) {
    if (run_.Run(f)) return "";
    run_.Finish();
    std::string out = run_.Read("t.ftx");
    size_t cr = out.rfind("\r\n");
    return cr == std::string::npos ? out : out.substr(cr + 2);
  }

  // The trace's two statistics lines after the run is finished.
  std::string Statistics() {
    run_.Finish();
    std::string trace = run_.Read("KIVdbg.txt");
    size_t at = trace.rfind(" trees, Strs==");
    if (at == std::string::npos) return "";
    size_t begin = trace.rfind("\r\n", at);
    begin = begin == std::string::npos ? 0 : begin + 2;
    return trace.substr(begin);
  }

  testsupport::ScratchRun run_;
};

// A tree node with the given functor, slot 0 and children (at most eight).
inline Node* Tree(int32_t functor, Node* slot0, std::initializer_list<Node*> kids) {
  Node* c[8] = {};
  int32_t n = 0;
  for (Node* k : kids) {
    if (n < 8) c[n++] = k;
  }
  return Build(functor, slot0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], n);
}

}  // namespace rtlibtest
