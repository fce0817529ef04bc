// Shared fixture of the output, symbol, netlist and macro tests: fresh tables,
// the reserved names interned, window and log captured in temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gatesim/library.h"
#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

inline std::string ReadAll(FILE* f) {
  std::string out;
  std::fflush(f);
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  return out;
}

class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOutput();
    window_ = std::tmpfile();
    log_ = std::tmpfile();
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(log_, nullptr);
    WindowStream = window_;
    LogFile = log_;
    ResetSymbols();
    ResetNetIndex();
    InternReservedNames();
  }
  void TearDown() override {
    WindowStream = nullptr;
    LogFile = nullptr;
    std::fclose(window_);
    std::fclose(log_);
  }
  // Everything written to the window so far (the buffer flushed first).
  std::string Window() {
    FlushOut();
    return ReadAll(window_);
  }
  std::string Log() {
    FlushOut();
    return ReadAll(log_);
  }
  // Fresh tables and counters, as at the start of a build.
  void Fresh() {
    ResetSymbols();
    ResetNetIndex();
    InternReservedNames();
    ErrorCount = 0;
  }
  // What the window shows from now until the buffer is next flushed here.
  template <typename F>
  std::string Shown(F&& action) {
    size_t before = ReadAll(window_).size();
    action();
    return Window().substr(before);
  }
  void Parse(const std::string& text) { ParseNetlist(text.c_str(), static_cast<int>(text.size())); }
  // Id of a name (interned when new, so an unknown name reads as undefined).
  static int Id(const char* name) { return InternName(name); }
  static int Defining(const char* name) { return SymGet(Id(name), SymDefining); }
  static int NetPos(const char* name) { return SymGet(Id(name), SymNetPos); }
  // The words of the record at pos, its -1 included.
  static std::vector<int> Record(int pos) {
    int len = RecordLength(pos);
    return std::vector<int>(NetIndex + pos, NetIndex + pos + len);
  }
  static std::vector<int> Ids(std::initializer_list<const char*> names) {
    std::vector<int> ids;
    for (const char* n : names) ids.push_back(Id(n));
    return ids;
  }

  FILE* window_ = nullptr;
  FILE* log_ = nullptr;
};
