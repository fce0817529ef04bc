/*
 * Turns the net gatesim has loaded, read from its globals NetList, Memory and TraceList and its
 * clock and trace settings, into a Verilog testbench, and turns that testbench's printed lines
 * back into gatesim's output text. Each testbench step updates the clock, reset and trace-control
 * signals, runs a gate pass over every entry from the previous step's values, then a memory pass
 * that decodes addresses and data and writes, invalidates or reports words, and prints a T line
 * every Trate steps. Testbench and RenderLines must see the same loaded net, since memory numbers
 * and trace bits are positional.
 */
#include "verilog_net.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/simulate.h"
#include "gatesim/symbols.h"

namespace verilog_net {

namespace {

struct MemoryRecord {
  int base;
  std::string name;
};

std::vector<MemoryRecord> Memories() {
  std::vector<MemoryRecord> list;
  // Records lie one after another from kFirstMemBase, each led by its length, so the next starts
  // length + 1 words on; the walk stops at a nonpositive length or at Memory[0].
  for (int b = kFirstMemBase; b < Memory[0] && Memory[b] > 0; b += Memory[b] + 1) list.push_back({b, SymText(Memory[b - 1])});
  return list;
}

// A memory bit holds its memory's record base negated in EntMemBase, which GatePass matches
// against MemoryRecord.base.
bool IsMemoryBit(const int* e) { return e[EntLength] == kMemBitLength && e[EntMemBase] < 0; }

// The Verilog expression of the value at position q as a gate reads it.
std::string Value(int q) {
  switch (q) {
    case PosZero: return "1'b0";
    case PosOne: return "1'b1";
    case PosClkBar: return "clkn";
    case PosClk: return "clk";
    case PosReset: return "rst";
    case PosTraced: return "trc";
    case PosX: return "1'bx";
    default: return "n" + std::to_string(q);
  }
}

// As a memory reads it: an entry that changed in this step is unknown.
std::string MemoryValue(int q) {
  if (q < kFirstEntry) return Value(q);
  // o<q> is q's value from the step before, copied ahead of the gate pass, so any difference from
  // n<q> means q changed in this step; === lets x match x.
  std::string n = Value(q), o = "o" + std::to_string(q);
  return "((" + o + " === " + n + ") ? " + o + " : 1'bx)";
}

// True when the control input counts as 0: 0 in this step and the one before.
std::string ControlZero(int q) {
  if (q < kFirstEntry) return "(" + Value(q) + " === 1'b0)";
  return "(o" + std::to_string(q) + " === 1'b0 && " + Value(q) + " === 1'b0)";
}

// Selects what cycles counts: clock cycles when trace lines come less often than every half period
// or Trate is negative, otherwise trace lines.
bool CycleModeRun() { return Trate > ClockRate || Trate < 0; }

// The gate pass: every entry from the previous step's values, as
// nonblocking assignments with the given indent.
void GatePass(std::ostringstream& v, const std::vector<int>& entries, const std::vector<MemoryRecord>& memories,
              const char* indent) {
  for (int p : entries) {
    const int* e = NetList + p;
    v << indent << "n" << p << " <= ";
    if (IsMemoryBit(e)) {
      size_t m = 0;
      while (m < memories.size() && memories[m].base != -e[EntMemBase]) m++;
      if (m == memories.size()) {
        v << "1'bx;\n";
        continue;
      }
      int db = Memory[memories[m].base + MrDataBase];
      std::string word = "mem[" + std::to_string(db) + " + ad" + std::to_string(m) + "]";
      // The bit is x while the countdown cd<m> is at least 1, while the address is negative, or
      // when the word equals the unknown marker xword; otherwise it is bit e[EntBit] & 31 of the
      // addressed word.
      v << "(cd" << m << " >= 1 || ad" << m << " < 0) ? 1'bx : ((" << word << " == xword) ? 1'bx : " << word << "["
        << (e[EntBit] & 31) << "]);\n";
      continue;
    }
    // An entry's length less 3 is its input count; with none it gives 0, otherwise the NAND of its
    // inputs.
    int n = e[EntLength] - 3;
    if (n <= 0) {
      v << "1'b0;\n";
      continue;
    }
    v << "~&{";
    for (int i = 0; i < n; i++) v << (i ? ", " : "") << Value(e[EntInputs + i]);
    v << "};\n";
  }
}

}  // namespace

std::string Testbench(long long steps, bool clocked) {
  std::ostringstream v;
  std::vector<MemoryRecord> memories = Memories();
  std::set<int> memoryInputs;
  // Entries feeding any memory's address, control or data inputs, abits + 1 + width in all, get an
  // o copy; fixed positions are read directly.
  for (const MemoryRecord& m : memories) {
    const int* r = Memory + m.base;
    int inputs = r[MrAbits] + 1 + r[MrWidth];
    for (int i = 0; i < inputs; i++) {
      if (r[MrInputs + i] >= kFirstEntry) memoryInputs.insert(r[MrInputs + i]);
    }
  }
  std::vector<int> entries;
  for (int p = kFirstEntry; p < NetSize && NetList[p] > 0; p += NetList[p]) entries.push_back(p);

  v << "module bench;\n";
  v << "  reg tick, clk, clkn, rst, trc, c, t, unk, ctl0;\n";
  for (int p : entries) v << "  reg n" << p << ";\n";
  for (int q : memoryInputs) v << "  reg o" << q << ";\n";
  v << "  integer s, steps, nxc, pon, tcount, traph, a, pa, pc, r, i, k, found, tries;\n";
  v << "  reg signed [63:0] cycles;\n";
  v << "  reg signed [31:0] d, xword;\n";
  v << "  reg [31:0] rstate;\n";
  int lo = MemTop, hi = MemSize - 1;
  bool anyMemory = !memories.empty() && lo <= hi;
  if (anyMemory) v << "  reg signed [31:0] mem [" << lo << ":" << hi << "];\n";
  for (size_t m = 0; m < memories.size(); m++) v << "  integer ad" << m << ", cd" << m << ";\n";

  // The 15-bit pseudo-random source.
  v << "  task draw(output integer x);\n";
  v << "    begin\n";
  v << "      rstate = rstate * 32'd1103515245 + 32'd12345;\n";
  v << "      x = (rstate >> 16) & 32'h7FFF;\n";
  v << "    end\n";
  v << "  endtask\n";
  // A new marker of unknown words, when a known word to be written equals it.
  v << "  task newx;\n";
  v << "    begin\n";
  v << "      found = 0;\n";
  // Up to 33 draws for a value that is nonzero, not the marker and in no word; every word holding
  // the old marker then takes the new one, so unknown words stay unknown while a known value equal
  // to the old marker can be stored. With no such value it prints NEWX and ends the run.
  v << "      for (tries = 0; tries < 33 && !found; tries = tries + 1) begin\n";
  v << "        draw(r);\n";
  v << "        if (r != 0 && r != xword) begin\n";
  v << "          k = 0;\n";
  if (anyMemory) v << "          for (i = " << lo << "; i <= " << hi << "; i = i + 1) if (mem[i] == r) k = 1;\n";
  v << "          if (!k) begin\n";
  if (anyMemory) v << "            for (i = " << lo << "; i <= " << hi << "; i = i + 1) if (mem[i] == xword) mem[i] = r;\n";
  v << "            xword = r; found = 1;\n";
  v << "          end\n";
  v << "        end\n";
  v << "      end\n";
  v << "      if (!found) begin $display(\"NEWX\"); $finish; end\n";
  v << "    end\n";
  v << "  endtask\n";

  if (clocked) {
    // The clocked form puts the gate pass in an always block that each step triggers by raising
    // tick and later lowering it, with a delay after each.
    v << "  always @(posedge tick) begin\n";
    GatePass(v, entries, memories, "    ");
    v << "  end\n";
  }
  v << "  initial begin\n";
  v << "    if (!$value$plusargs(\"steps=%d\", steps)) steps = " << steps << ";\n";
  v << "    tick = 0; clkn = 1; clk = 0; rst = 0; trc = 1;\n";
  v << "    nxc = 0; pon = " << PonDelay << "; tcount = 0; traph = " << TraPh << "; cycles = 0;\n";
  v << "    rstate = 1; xword = " << XWord << ";\n";
  if (anyMemory) {
    for (int i = lo; i <= hi; i++) v << "    mem[" << i << "] = " << Memory[i] << ";\n";
  }
  for (size_t m = 0; m < memories.size(); m++) {
    const int* r = Memory + memories[m].base;
    v << "    ad" << m << " = " << r[MrAddress] << "; cd" << m << " = " << r[MrCountdown] << ";\n";
  }
  v << "    for (s = 1; s <= steps; s = s + 1) begin\n";
  v << "      if (nxc == 0) begin\n";
  // Every ClockRate steps clk and clkn swap; in step 1 nxc is 0, so clk goes to 1 and clkn to 0 at
  // once, and in cycle mode cycles counts each fall of clk.
  v << "        nxc = " << ClockRate << "; c = clkn; clkn = !c; clk = c;\n";
  if (CycleModeRun()) v << "        if (c == 0) cycles = cycles + 1;\n";
  v << "      end\n";
  v << "      if (pon > 0) begin pon = pon - 1; if (pon == 0) rst = 1; end\n";
  v << "      tcount = tcount - 1; trc = tcount < 4;\n";
  v << "      nxc = nxc - 1; traph = traph - 1;\n";
  for (int q : memoryInputs) v << "      o" << q << " = n" << q << ";\n";

  if (clocked) {
    v << "      tick = 1;\n";
  } else {
    GatePass(v, entries, memories, "      ");
  }
  // The delay lets the nonblocking gate updates take effect before the memory pass reads the n
  // values.
  v << "      #1;\n";

  // The memory pass.
  for (size_t m = 0; m < memories.size(); m++) {
    const int* r = Memory + memories[m].base;
    int abits = r[MrAbits], width = r[MrWidth];
    const int* in = r + MrInputs;
    v << "      // " << memories[m].name << "\n";
    v << "      unk = 0; a = 0;\n";
    for (int i = 0; i < abits; i++) {
      // Address bits come most significant first: inputs 1, 0, 1 give a = 5.
      v << "      t = " << MemoryValue(in[i]) << "; if (t === 1'bx) unk = 1; a = a * 2 + (t === 1'b1 ? 1 : 0);\n";
    }
    v << "      if (unk) begin draw(r); a = r & " << (r[MrWords] - 1) << "; end\n";
    v << "      ctl0 = " << ControlZero(in[abits]) << ";\n";
    v << "      unk = 0; d = 0;\n";
    for (int i = 0; i < width; i++) {
      v << "      t = " << MemoryValue(in[abits + 1 + i]) << "; if (t === 1'bx) unk = 1; else if (t === 1'b1) d = d | (32'd1 << "
        << i << ");\n";
    }
    v << "      if (unk) d = -1;\n";
    v << "      pa = ad" << m << ";\n";
    // A steady address runs the countdown down; a write happens once it was below 1 before this
    // step and the control counted as 0, reloading it and printing a W line.
    v << "      if (a == pa) begin\n";
    v << "        pc = cd" << m << "; cd" << m << " = cd" << m << " - 1;\n";
    v << "        if (pc < 1 && ctl0) begin\n";
    v << "          if (d == xword) newx;\n";
    v << "          mem[" << r[MrDataBase] << " + a] = d; cd" << m << " = " << r[MrReload] << ";\n";
    v << "          $display(\"W " << m << " %0d %0d\", a, d);\n";
    v << "        end\n";
    v << "      end else begin\n";
    // A changed address under a 0 control makes the old word (when the old address is not
    // negative) and the new word unknown and prints a D line; the countdown restarts either way.
    v << "        if (ctl0) begin\n";
    v << "          if (pa >= 0) mem[" << r[MrDataBase] << " + pa] = xword;\n";
    v << "          mem[" << r[MrDataBase] << " + a] = xword;\n";
    v << "          $display(\"D " << m << " %0d %0d\", pa, a);\n";
    v << "        end\n";
    v << "        cd" << m << " = " << r[MrReload] << "; ad" << m << " = a;\n";
    v << "      end\n";
  }

  // The trace line.
  v << "      if (traph <= 0) begin\n";
  v << "        traph = traph + " << Trate << ";\n";
  v << "        $display(\"T %0d ";
  std::vector<int> bits;
  for (int i = 0; i < TraceSize; i++) {
    if (TraceList[i] != -1) bits.push_back(TraceList[i]);
  }
  for (size_t i = 0; i < bits.size(); i++) v << "%b";
  v << "\", cycles";
  for (int q : bits) v << ", " << Value(q);
  v << ");\n";
  // Once tcount has run out it restarts at 7, so trc is 0 for the next three steps (tcount 6, 5,
  // 4).
  v << "        if (tcount < 1) tcount = 7;\n";
  if (!CycleModeRun()) v << "        cycles = cycles + 1;\n";
  v << "      end\n";
  if (clocked) {
    v << "      tick = 0;\n";
    v << "      #1;\n";
  }
  v << "    end\n";
  v << "    $finish;\n";
  v << "  end\n";
  v << "endmodule\n";
  return v.str();
}

std::string RenderLines(const std::string& verilogOutput) {
  std::vector<MemoryRecord> memories = Memories();
  std::istringstream in(verilogOutput);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "T") {
      std::string cycles, bits;
      words >> cycles >> bits;
      std::string text;
      size_t next = 0;
      // acc starts at 32, a marker that reaches 512 after four bits; 0 adds 0, 1 adds 1, anything
      // else 17. Bits 1, 0, 1, 1 give 65, 130, 261, 523, and 523 & 15 = 11 prints B; any unknown
      // bit lifts acc to 529 or more and prints X.
      int acc = 32;
      for (int i = 0; i < TraceSize; i++) {
        if (TraceList[i] == -1) {
          text += ' ';
          acc = 32;
          continue;
        }
        char b = next < bits.size() ? bits[next++] : 'x';
        acc = acc * 2 + (b == '0' ? 0 : b == '1' ? 1 : 17);
        if (acc > 511) {
          text += acc < 528 ? "0123456789ABCDEF"[acc & 15] : 'X';
          acc = 32;
        }
      }
      out << text << " " << cycles << "\n";
    } else if (tag == "W" || tag == "D") {
      size_t m = 0;
      long long x = 0, y = 0;
      words >> m >> x >> y;
      std::string name = m < memories.size() ? memories[m].name : "?";
      if (tag == "D") {
        out << "--- " << name << "[";
        if (x >= 0) out << x << "/";
        out << y << "] = ??\n";
        continue;
      }
      out << "--- " << name << "[" << x << "] = " << y;
      // Values beyond plus or minus 31 also get hex: 200 adds = 0xC8, -40 adds = -0x28.
      if (y > 31 || y < -31) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(y < 0 ? -y : y));
        out << " = " << (y < 0 ? "-" : "") << "0x" << hex;
      }
      out << "\n";
    } else if (!line.empty()) {
      out << "? " << line << "\n";
    }
  }
  return out.str();
}

}  // namespace verilog_net
