// The trace: level, stream, line format and the trace writers.
#pragma once
#include <cstdint>

struct Node;  // any node of the run-time library (see runtime/tree.h)

extern int32_t TraceLevel;
extern int TraceStream;
extern int32_t TraceColumn;
extern int32_t TraceLineCount;
extern char LastFirstChar;
extern int32_t NextEcho;
extern Node* LastTracedEnv;  // defined with the tree printer

constexpr int32_t TraceFoldColumn = 64;    // a blank or control character past it ends the line
constexpr int32_t TraceMarkColumn = 80;    // a ")" text past it ends the line
constexpr int32_t EchoInterval = 120;      // ticks of 16 ms between two progress echoes

// The trace as at start: no stream, level 0, column and line count 0 (part of InitRuntime).
void ResetTraceState();
void PutStr(int n, const char* text);
void TracePrint(const char* text);
void TraceNewline();
void TraceCh(int c);
void TraceInt(int32_t n);
void TraceIntSp(int32_t n);
void PutBool(int b);
void TraceBool(int b);
void TraceEnv(Node* e);   // defined with the tree printer
void TraceTree(Node* t);  // defined with the tree printer
