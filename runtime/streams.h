// Numbered character streams: console, source, output, trace and exit file.
#pragma once
#include <cstdint>

enum StreamNumber : int {
  StreamScreen = 0,   // the console (standard output)
  StreamInput = 1,    // the YRN source
  StreamOutput = 2,   // the text disk image
  StreamDebug = 3,    // the trace file
  StreamExitOut = 6,  // the exit file
};
constexpr int StreamCount = 7;

extern char FileNameBuffer[256];
extern int32_t StreamCounter[StreamCount];
extern uint8_t PendingByte[StreamCount];
extern int ConsoleFoldOff;
extern int32_t TraceCharCount;

void AskInputFile(char* buffer, int capacity, const char* filter);
const char* StreamFileName(int n);
void OpenStream(int n, const char* title);
void CloseStream(int n);
void StreamPut(int n, int ch);
uint8_t StreamPeek(int n);
void PutCh(int n, int ch);
