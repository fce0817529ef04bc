/*
 * Builds the predefined chip library from a fixed netlist text, so that every later netlist can
 * instance its chips. InitMacros copies that text into a static buffer and turns each LF into CR.
 * It hands the copy to ParseNetlist, then looks up the "Renum" symbol into RenumSym. LibraryText
 * gives back the untouched LF text.
 */
#include "gatesim/library.h"

#include <cstring>

#include "gatesim/netindex.h"
#include "gatesim/netlist.h"
#include "gatesim/output.h"
#include "gatesim/symbols.h"

namespace {

// Capacity of the parsed copy of kLibrary, its terminating NUL included; the whole library text
// has to fit for every chip to be defined.
constexpr int kLibraryBufferSize = 10000;

// The eleven predefined chips, in netlist form. Lines end with LF here; the
// parsed copy ends them with CR.
constexpr const char kLibrary[] = R"NET(; Predefined Macros
Renum chip 32 Renum.0 + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + +
Renum end
Pulse chip 1 p0 t2 p1
i1 gate Pulse.0
i2 gate i1
i3 gate i2
p0 gate Pulse.0 i3
p1 gate p0
t1 gate p0 t2
t2 gate TRACED t1
Pulse end
Add chip 3 Cy Sum
Sum gate abc ao bo co
Cy  gate ab ac bc
abc gate Add.0 Add.1 Add.2
ab  gate Add.0 Add.1
ac  gate Add.0 Add.2
bc  gate Add.1 Add.2
ao  gate Add.0 ab ac
bo  gate Add.1 ab bc
co  gate Add.2 ac bc
Add end
FF chip 2 Q Q/
Q   gate Q/ mqg
Q/  gate Q nqg
mqg gate Ld/ mq
nqg gate Ld/ nq
mq  gate nq dg
nq  gate mq ndg RESET
dg  gate FF.0 FF.1 RESET
ndg gate dg FF.1
Ld/ gate FF.1
FF end
Cnt4 chip 6 Q0.0 Q1.0 Q2.0 Q3.0
l0  gate ld Cnt4.0
l1  gate ld Cnt4.1
l2  gate ld Cnt4.2
l3  gate ld Cnt4.3
Q0  FF D0 Cnt4.5
Q1  FF D1 Cnt4.5
Q2  FF D2 Cnt4.5
Q3  FF D3 Cnt4.5
D0  gate c0 l0
D1  gate c1 s1 l1
D2  gate c2 s2 t2 l2
D3  gate c3 s3 t3 u3 l3
c0  gate Q0.1 Cnt4.4
c1  gate Q1.1 Q0.0 Cnt4.4
c2  gate Q2.1 Q0.0 Q1.0 Cnt4.4
c3  gate Q3.1 Q0.0 Q1.0 Q2.0 Cnt4.4
s1  gate Q1.0 Q0.1 Cnt4.4
s2  gate Q2.0 Q1.1 Cnt4.4
s3  gate Q3.0 Q2.1 Cnt4.4
t2  gate Q2.0 Q0.1 Cnt4.4
t3  gate Q3.0 Q1.1 Cnt4.4
u3  gate Q3.0 Q0.1 Cnt4.4
ld  gate Cnt4.4
Cnt4 end
Mux1 chip 3 Out
n0  gate Mux1.0
s0  gate n0 Mux1.1
s1  gate Mux1.0 Mux1.2
Out gate s0 s1
Mux1 end
Mux2 chip 6 Out
n0  gate Mux2.0
n1  gate Mux2.1
s0  gate n0 n1 Mux2.2
s1  gate Mux2.0 n1 Mux2.3
s2  gate n0 Mux2.1 Mux2.4
s3  gate Mux2.0 Mux2.1 Mux2.5
Out gate s0 s1 s2 s3
Mux2 end
Mux3 chip 11 Out
n0  gate Mux3.0
n1  gate Mux3.1
n2  gate Mux3.2
s0  gate n0 n1 n2 Mux3.3
s1  gate Mux3.0 n1 n2 Mux3.4
s2  gate n0 Mux3.1 n2 Mux3.5
s3  gate Mux3.0 Mux3.1 n2 Mux3.6
s4  gate n0 n1 Mux3.2 Mux3.7
s5  gate Mux3.0 n1 Mux3.2 Mux3.8
s6  gate n0 Mux3.1 Mux3.2 Mux3.9
s7  gate Mux3.0 Mux3.1 Mux3.2 Mux3.10
Out gate s0 s1 s2 s3 s4 s5 s6 s7
Mux3 end
Mux4 chip 20 Out
n0  gate Mux4.0
n1  gate Mux4.1
n2  gate Mux4.2
n3  gate Mux4.3
s0  gate n0 n1 n2 n3 Mux4.4
s1  gate Mux4.0 n1 n2 n3 Mux4.5
s2  gate n0 Mux4.1 n2 n3 Mux4.6
s3  gate Mux4.0 Mux4.1 n2 n3 Mux4.7
s4  gate n0 n1 Mux4.2 n3 Mux4.8
s5  gate Mux4.0 n1 Mux4.2 n3 Mux4.9
s6  gate n0 Mux4.1 Mux4.2 n3 Mux4.10
s7  gate Mux4.0 Mux4.1 Mux4.2 n3 Mux4.11
s8  gate n0 n1 n2 Mux4.3 Mux4.12
s9  gate Mux4.0 n1 n2 Mux4.3 Mux4.13
s10 gate n0 Mux4.1 n2 Mux4.3 Mux4.14
s11 gate Mux4.0 Mux4.1 n2 Mux4.3 Mux4.15
s12 gate n0 n1 Mux4.2 Mux4.3 Mux4.16
s13 gate Mux4.0 n1 Mux4.2 Mux4.3 Mux4.17
s14 gate n0 Mux4.1 Mux4.2 Mux4.3 Mux4.18
s15 gate Mux4.0 Mux4.1 Mux4.2 Mux4.3 Mux4.19
Out gate s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 s13 s14 s15
Mux4 end
Mux5 chip 37 Out
n0  gate Mux5.0
n1  gate Mux5.1
n2  gate Mux5.2
n3  gate Mux5.3
n4  gate Mux5.4
s0  gate n0 n1 n2 n3 n4 Mux5.5
s1  gate Mux5.0 n1 n2 n3 n4 Mux5.6
s2  gate n0 Mux5.1 n2 n3 n4 Mux5.7
s3  gate Mux5.0 Mux5.1 n2 n3 n4 Mux5.8
s4  gate n0 n1 Mux5.2 n3 n4 Mux5.9
s5  gate Mux5.0 n1 Mux5.2 n3 n4 Mux5.10
s6  gate n0 Mux5.1 Mux5.2 n3 n4 Mux5.11
s7  gate Mux5.0 Mux5.1 Mux5.2 n3 n4 Mux5.12
s8  gate n0 n1 n2 Mux5.3 n4 Mux5.13
s9  gate Mux5.0 n1 n2 Mux5.3 n4 Mux5.14
s10 gate n0 Mux5.1 n2 Mux5.3 n4 Mux5.15
s11 gate Mux5.0 Mux5.1 n2 Mux5.3 n4 Mux5.16
s12 gate n0 n1 Mux5.2 Mux5.3 n4 Mux5.17
s13 gate Mux5.0 n1 Mux5.2 Mux5.3 n4 Mux5.18
s14 gate n0 Mux5.1 Mux5.2 Mux5.3 n4 Mux5.19
s15 gate Mux5.0 Mux5.1 Mux5.2 Mux5.3 n4 Mux5.20
s16 gate n0 n1 n2 n3 Mux5.4 Mux5.21
s17 gate Mux5.0 n1 n2 n3 Mux5.4 Mux5.22
s18 gate n0 Mux5.1 n2 n3 Mux5.4 Mux5.23
s19 gate Mux5.0 Mux5.1 n2 n3 Mux5.4 Mux5.24
s20 gate n0 n1 Mux5.2 n3 Mux5.4 Mux5.25
s21 gate Mux5.0 n1 Mux5.2 n3 Mux5.4 Mux5.26
s22 gate n0 Mux5.1 Mux5.2 n3 Mux5.4 Mux5.27
s23 gate Mux5.0 Mux5.1 Mux5.2 n3 Mux5.4 Mux5.28
s24 gate n0 n1 n2 Mux5.3 Mux5.4 Mux5.29
s25 gate Mux5.0 n1 n2 Mux5.3 Mux5.4 Mux5.30
s26 gate n0 Mux5.1 n2 Mux5.3 Mux5.4 Mux5.31
s27 gate Mux5.0 Mux5.1 n2 Mux5.3 Mux5.4 Mux5.32
s28 gate n0 n1 Mux5.2 Mux5.3 Mux5.4 Mux5.33
s29 gate Mux5.0 n1 Mux5.2 Mux5.3 Mux5.4 Mux5.34
s30 gate n0 Mux5.1 Mux5.2 Mux5.3 Mux5.4 Mux5.35
s31 gate Mux5.0 Mux5.1 Mux5.2 Mux5.3 Mux5.4 Mux5.36
Out gate s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 s13 s14 s15 s16 s17 s18 s19 s20 s21 s22 s23 s24 s25 s26 s27 s28 s29 s30 s31
Mux5 end
Decode chip 6 O0 O1 O2 O3 O4 O5 O6 O7
n0  gate Decode.0
n1  gate Decode.1
n2  gate Decode.2
O0  gate n0 n1 n2 Decode.3 Decode.4 Decode.5
O1  gate Decode.0 n1 n2 Decode.3 Decode.4 Decode.5
O2  gate n0 Decode.1 n2 Decode.3 Decode.4 Decode.5
O3  gate Decode.0 Decode.1 n2 Decode.3 Decode.4 Decode.5
O4  gate n0 n1 Decode.2 Decode.3 Decode.4 Decode.5
O5  gate Decode.0 n1 Decode.2 Decode.3 Decode.4 Decode.5
O6  gate n0 Decode.1 Decode.2 Decode.3 Decode.4 Decode.5
O7  gate Decode.0 Decode.1 Decode.2 Decode.3 Decode.4 Decode.5
Decode end
)NET";

}  // namespace

// Returns the original text with its LF line ends, not the CR copy that InitMacros parses.
const char* LibraryText() { return kLibrary; }

void InitMacros() {
  // Static, so the parsed copy lives for the whole run and its 10000 bytes stay off the stack.
  static char buffer[kLibraryBufferSize];
  // The first line by a bounded copy, the rest by one bounded append.
  const char* firstEnd = std::strchr(kLibrary, '\n');
  // Length of the first line with its LF, or the whole text when it has no LF; for "; Predefined
  // Macros\n" this is 20.
  size_t first = firstEnd ? static_cast<size_t>(firstEnd - kLibrary) + 1 : std::strlen(kLibrary);
  // Capping only moves where the append below starts, because it reads from kLibrary + first; no
  // character is lost or doubled.
  if (first > 98) first = 98;
  std::memcpy(buffer, kLibrary, first);
  // The append needs a terminated string to find where the copied part ends.
  buffer[first] = 0;
  // One less than the buffer size is passed as the bound, so the append keeps a byte spare below
  // the buffer's end.
  AppendText(kLibraryBufferSize - 1, buffer, kLibrary + first);
  // Runs after the append, so the first line's LF is changed as well as every later one.
  for (char* p = buffer; *p; p++) {
    if (*p == '\n') *p = '\r';
  }
  // Swapping LF for CR keeps the length, so strlen here equals the length of kLibrary as far as it
  // was copied.
  ParseNetlist(buffer, static_cast<int>(std::strlen(buffer)));
  // Looked up only after parsing; InstanceStatement compares the instanced chip with RenumSym to
  // leave out the "Undefined inputs set to X" warning for Renum instances.
  RenumSym = InternName("Renum");
  if (DebugLevel > 1) {
    OutLine("~InitMacros");
    OutLine("");
    FlushOut();
  }
}
