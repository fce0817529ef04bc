// The text writer, the trace writers and the progress echo on the console.
#include "runtime/trace.h"

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/streams.h"
#include "runtime/wrapint.h"
#include "runtime/writers.h"

// The trace is kept in these globals; ResetTraceState sets them all back, so each compile in one
// process starts its trace alike.
int32_t TraceLevel = 0;
int TraceStream = 0;
int32_t TraceColumn = 0;
int32_t TraceLineCount = 0;
char LastFirstChar = ' ';
int32_t NextEcho = 0;

namespace {
// Shows the traced text on the console, at most once every EchoInterval ticks.
void ProgressEcho(const char* text) {
  // Ticks are milliseconds divided by 16, so with EchoInterval 120 two echoes are at least 1920 ms
  // apart.
  int32_t now = static_cast<int32_t>(TickCountMs() / 16u);
  if (now > NextEcho) {
    // NextEcho is 0 only until the first echo, so every echo but the first is preceded by '\r',
    // the line end TraceNewline also writes.
    if (NextEcho > 0) PutCh(StreamScreen, '\r');
    PutStr(StreamScreen, text);
    NextEcho = WrapAdd(now, EchoInterval);
  }
}
}  // namespace

void ResetTraceState() {
  TraceLevel = 0;
  TraceStream = 0;
  TraceColumn = 0;
  TraceLineCount = 0;
  LastFirstChar = ' ';
  NextEcho = 0;
}

void PutStr(int n, const char* text) {
  if (n == OutStream) Checkpoint();
  // Kept before the loop, so an empty text leaves '\0' here.
  LastFirstChar = text[0];
  for (const char* p = text; *p != '\0'; p++) PutCh(n, *p);
}

void TracePrint(const char* text) {
  PutStr(TraceStream, text);
  // A ")" text written past TraceMarkColumn ends the trace line.
  if (TraceColumn > TraceMarkColumn && text[0] == ')') TraceNewline();
  // The progress echo is skipped when the trace already goes to the screen, so the console does
  // not show the text twice.
  if (TraceStream != StreamScreen) ProgressEcho(text);
}

void TraceNewline() {
  // TraceLineCount counts trace lines; watch stamps in the tree printer are compared against it.
  TraceColumn = 0;
  PutCh(TraceStream, '\r');
  WrapInc(TraceLineCount);
}

void TraceCh(int c) { PutCh(TraceStream, c); }

void TraceInt(int32_t n) { PutStr(TraceStream, IntToText(n)); }

void TraceIntSp(int32_t n) {
  TraceCh(' ');
  TraceInt(n);
}

void PutBool(int b) { PutStr(TraceStream, b != 0 ? "true" : "false"); }

void TraceBool(int b) {
  TraceCh(' ');
  PutBool(b);
}
