// Decimal text of ints and the writers of the output file.
#include "runtime/writers.h"

#include "runtime/streams.h"  // PutCh
#include "runtime/trace.h"

int OutStream = 0;
bool OutHeaderDue = false;

namespace {
char NumberBuffer[16];

// While tracing, what goes into the output file is echoed into the trace in backquotes.
void EchoToTrace(const char* text) {
  if (TraceLevel <= 0) return;
  PutStr(TraceStream, "`");
  PutStr(TraceStream, text);
  PutStr(TraceStream, "`");
}
}  // namespace

const char* IntToText(int32_t n) {
  char* p = NumberBuffer + sizeof NumberBuffer - 1;
  *p = '\0';
  // The magnitude as unsigned, so that the most negative int needs no negation.
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) *--p = '-';
  return p;
}

void OutStr(const char* text) {
  PutStr(OutStream, text);
  EchoToTrace(text);
}

int OutInt(int32_t n) {
  const char* t = IntToText(n);
  PutStr(OutStream, t);
  EchoToTrace(t);
  return 1;
}

void OutLineEnd() {
  if (TraceLevel >= 1) TraceNewline();
  PutCh(OutStream, '\r');
}

void OutHeader() {
  OutHeaderDue = false;
  OutStr("Text Floppy Disk Image");
  OutLineEnd();
}

void DueOutHeader() {
  if (OutHeaderDue) OutHeader();
}
