// Test fixture for the build, the simulator and the listings: the window
// goes to a temporary file, networks are built from netlist text, batches
// run one at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gatesim/build.h"
#include "gatesim/library.h"
#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/simulate.h"
#include "gatesim/symbols.h"

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOutput();
    window_ = std::tmpfile();
    ASSERT_NE(window_, nullptr);
    WindowStream = window_;
    LogFile = nullptr;
  }
  void TearDown() override {
    FlushOut();
    WindowStream = nullptr;
    std::fclose(window_);
  }

  // Everything written to the window since the last call.
  std::string Window() {
    FlushOut();
    std::string text;
    std::fseek(window_, read_, SEEK_SET);
    for (int c; (c = std::fgetc(window_)) != EOF;) text += static_cast<char>(c);
    read_ = std::ftell(window_);
    return text;
  }

  // Builds a netlist that must have no errors; returns the build's window text.
  std::string Build(const std::string& text) {
    ResetOutput();
    BuildNetwork(nullptr, text.c_str(), static_cast<int>(text.size()));
    return Window();
  }

  // Parses a netlist (with the macro library) without building it.
  void ParseOnly(const std::string& text) {
    ResetOutput();
    ResetNetwork();
    ResetSymbols();
    ResetNetIndex();
    InternReservedNames();
    InitMacros();
    ParseNetlist(text.c_str(), static_cast<int>(text.size()));
  }

  // One batch; its window text.
  std::string Batch() {
    Simulate();
    return Window();
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Trace lines of a window text: the lines that end in a blank and a number
  // and hold no letters but hexadecimal digits and X.
  static std::vector<std::string> TraceLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(text)) {
      size_t blank = l.rfind(' ');
      if (l.empty() || blank == std::string::npos || blank + 1 >= l.size()) continue;
      bool ok = l.find_first_not_of("0123456789ABCDEFX ", 0) == std::string::npos;
      if (ok) out.push_back(l);
    }
    return out;
  }

  // The columns of a trace line without its cycle count.
  static std::string Columns(const std::string& line) { return line.substr(0, line.rfind(' ')); }
  static long CycleOf(const std::string& line) { return std::stol(line.substr(line.rfind(' ') + 1)); }

  static int Id(const char* name) { return InternName(name); }
  static int NetPos(const char* name) { return SymGet(Id(name), SymNetPos); }

  FILE* window_ = nullptr;
  long read_ = 0;
};
