// The network that gatesim has built (NetList, Memory, TraceList and the run
// parameters after BuildNetwork) as a Verilog testbench with the same step
// semantics: one reg per NetList entry, starting at x and all updated
// together from the previous step's values; the clock, RESET and TRACED
// counters; ROMs and RAMs with their access countdowns, random addresses for
// unknown address bits (the same 15-bit generator, drawn in the same order)
// and the unknown-word marker. The module prints "T <cycles> <bits>" for a
// trace line, "W <memory> <address> <data>" for a memory write and
// "D <memory> <old address> <address>" for a destroying write; RenderLines
// turns them into gatesim's own lines.
#pragma once

#include <string>

namespace verilog_net {

// The testbench for the built tables; it runs the number of steps given by
// the plusarg +steps=N (default `steps`). The gate pass is written into the
// step loop itself, or, when clocked, into an always block on a rising tick
// (for simulators that run nonblocking assignments of an initial block as
// blocking ones).
std::string Testbench(long long steps, bool clocked);

// gatesim's trace and memory-write lines for the testbench's output.
std::string RenderLines(const std::string& verilogOutput);

}  // namespace verilog_net
