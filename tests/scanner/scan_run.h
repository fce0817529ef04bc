// Test hooks for the scanner: a fresh run on a source text, with the scanner
// started as main starts it and restarted as the start rule restarts it, and a
// printable form of the token stream (code, value, line).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "runtime/fatal.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "scanner/scanner.h"
#include "tests/support/scratch_run.h"

namespace scantest {

// A source text with its bytes shown: printable ones as they are, others as \ddd.
inline std::string Shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%u", c);
      out += buf;
    }
  }
  return out;
}

// A test's name from its case's description: each character but a letter or a digit as '_'.
inline std::string CaseName(const char* what) {
  std::string name;
  for (const char* c = what; *c != 0; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// The current token as code[:value]@line: a word by its text, a string by its
// text in double quotes, numbers and characters in decimal.
inline std::string CurrentToken() {
  std::string s = std::to_string(CurTok);
  switch (CurTok) {
    case TokWord: s += ":" + Shown(StringText(IdStr)); break;
    case TokStr: s += ":\"" + Shown(StringText(StrLitStr)) + "\""; break;
    case TokDec: s += ":" + std::to_string(NumVal); break;
    case TokHex: s += ":" + std::to_string(HexVal); break;
    case TokChr: s += ":" + std::to_string(ChrVal); break;
    default: break;
  }
  return s + "@" + std::to_string(LineNo);
}

// One run of the compiler's start-up on a source file "t.yrn" in a scratch
// directory: InitRuntime, InitScanner and, unless asked not to, the start
// rule's restart. The console text of the start and the finish is kept out of
// the test's output (which goes to the console too).
class ScannerRun {
 public:
  explicit ScannerRun(const std::string& source, bool restart = true) {
    run_.Write("t.yrn", source);
    run_.UseSource("t.yrn");
    testsupport::ConsoleCapture console;
    started_ = run_.Init() && run_.Run([restart] {
      InitScanner();
      if (restart) RestartScanner();
    });
  }
  ~ScannerRun() { Finish(); }

  bool Started() const { return started_; }
  testsupport::ScratchRun& Scratch() { return run_; }

  // Runs code that may end the compile; false when it aborted.
  template <class F>
  bool Run(F&& f) {
    return run_.Run(std::forward<F>(f));
  }

  // The tokens from the current one up to the end of input (at most `limit`).
  std::string Tokens(int limit = 1000) {
    std::string out;
    run_.Run([&] {
      for (int i = 0; i < limit; ++i) {
        if (!out.empty()) out += " ";
        out += CurrentToken();
        if (CurTok == TokEnd) break;
        NextTok();
      }
    });
    return out;
  }

  // Ends the run and gives back the trace file.
  std::string Trace() {
    Finish();
    return run_.Read("KIVdbg.txt");
  }

 private:
  void Finish() {
    if (finished_) return;
    finished_ = true;
    testsupport::ConsoleCapture console;
    run_.Finish();
  }

  testsupport::ScratchRun run_;
  bool started_ = false;
  bool finished_ = false;
};

// The token stream of a source, read as the start rule reads it.
inline std::string TokenStream(const std::string& source) {
  ScannerRun run(source);
  if (!run.Started()) return "(not started)";
  return run.Tokens();
}

}  // namespace scantest
