// The run log with its checkpoints, the exit file and the fatal stop.
#include "runtime/fatal.h"

#include "runtime/driver.h"
#include "runtime/streams.h"
#include "runtime/trace.h"
#include "runtime/wrapint.h"
#include "runtime/writers.h"

// Sixteen-bit hash of every character logged since the last reset, held in the low half of the
// int.
int32_t RunHash = 0;
int32_t LogCount = 0;
int32_t CheckpointCount = 0;
int8_t LogRing[LogRingSize];
int32_t CheckpointRing[CheckpointRingSize];

void ResetRunLog() {
  RunHash = 0;
  LogCount = 0;
  CheckpointCount = 0;
  for (int8_t& c : LogRing) c = 0;
  for (int32_t& s : CheckpointRing) s = 0;
}

void LogChar(int c) {
  int8_t ch = static_cast<int8_t>(c);
  // Rotate the 16-bit hash left by one bit, add three times the signed character.
  uint32_t h = static_cast<uint32_t>(RunHash) & 0xFFFFu;
  // E.g. hash 0x8001 and 'A' (65): 1 + 0x10002 + 195 = 0x100C6, of which 0xC6 is kept.
  h = (h >> 15) + 2u * h + 3u * static_cast<uint32_t>(static_cast<int32_t>(ch));
  RunHash = static_cast<int32_t>(h & 0xFFFFu);
  // The ring keeps the latest 1024 characters; masking with 1023 picks the slot because the size
  // is a power of two.
  LogRing[static_cast<uint32_t>(LogCount) & (LogRingSize - 1)] = ch;
  WrapInc(LogCount);
}

void Checkpoint() {
  uint32_t count = static_cast<uint32_t>(CheckpointCount);
  // A signature puts the checkpoint count's low 16 bits above the hash, e.g. count 3 with hash
  // 0xC6 gives 0x300C6.
  uint32_t s = ((count & 0xFFFFu) << 16) | (static_cast<uint32_t>(RunHash) & 0xFFFFu);
  CheckpointRing[count & (CheckpointRingSize - 1)] = static_cast<int32_t>(s);
  WrapInc(CheckpointCount);
}

void WriteExitFile(bool failed) {
  int32_t v = 0;
  if (failed) {
    if (CheckpointCount >= CheckpointRingSize) {
      // Once 64 checkpoints exist, the slot at the count holds the oldest one kept, e.g. count 70
      // reads the one taken at count 6.
      v = CheckpointRing[static_cast<uint32_t>(CheckpointCount) & (CheckpointRingSize - 1)];
    }
    if (v == 0) v = NoSignature;
  }
  const char* t = IntToText(v);
  OpenStream(StreamExitOut, "");
  PutStr(StreamExitOut, t);
  StreamPut(StreamExitOut, '\r');
  CloseStream(StreamExitOut);
}

void Fatal(const char* message) {
  // Cleared first so that FinishRuntime below reports failure and does not overwrite this exit
  // file with a success.
  CompileSucceeded = 0;
  ConsoleFoldOff = 1;
  TraceCharCount = 0;
  WriteExitFile(true);
  DueOutHeader();
  if (TraceLevel > 0) TraceNewline();
  PutCh(OutStream, '\r');
  OutStr(message);
  TraceNewline();
  // Replay the last 1023 logged characters on the console, oldest first.
  uint32_t logged = static_cast<uint32_t>(LogCount);
  uint32_t shown = logged < LogRingSize - 1 ? logged : LogRingSize - 1;
  for (uint32_t i = logged - shown; i != logged; i++) {
    int8_t c = LogRing[i & (LogRingSize - 1)];
    if (c != 0) PutCh(StreamScreen, c);
  }
  TraceNewline();
  TracePrint(message);
  // If Fatal was reached from inside FinishRuntime, this call returns at once, since RunFinished
  // is already -1.
  FinishRuntime();
  FlushConsole();
  ConsoleWrite("Error: ");
  ConsoleWrite(message);
  throw AbortRun{-1, ExitFailed};
}

void MemErr() { Fatal("***MEMERR***"); }
