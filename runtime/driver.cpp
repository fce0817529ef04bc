// The run lifecycle: start, the compile, the finish with its statistics, the code image.
#include "runtime/driver.h"

#include <cstdlib>

#include "runtime/fatal.h"
#include "runtime/rulestack.h"
#include "runtime/sets.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "runtime/writers.h"

int RunFinished = 0;
int32_t NodeCount = 0;
int32_t* ImageMemory = nullptr;
int32_t ImageSize = 0;
int SourceStream = 0;
int CompileSucceeded = 0;

namespace {
// The capacities shown beside the statistics, in units of 1024.
constexpr int32_t StrsCapacityK = 12;
constexpr int32_t ChrsCapacityK = 31;
constexpr int32_t SetsCapacityK = 80;
constexpr int32_t StkCapacityK = 16;

int32_t InK(int32_t n) { return n / 1024; }

void StatItem(const char* text, int32_t value) {
  TracePrint(text);
  TraceInt(value);
}
}  // namespace

void ResetRuntime() {
  ResetStreams();
  ResetRunLog();
  ResetTraceState();
  ResetWatchSlots();
  ScopesOpened = 0;
  NodeCount = 0;
  AllocImage(0);
  RunFinished = 0;
  TokensTaken = 0;
  CompileSucceeded = 0;
  SourceStream = 0;
  OutStream = 0;
  OutHeaderDue = false;
  ResetKivStack();
  ResetStringTables();
  ResetSetTable();
  ForgetKeptLookups();
  LastTracedEnv = nullptr;
}

int InitRuntime() {
  // Every table as in a new process, so that each run in one process starts alike; reset
  // before the files are opened, so that a run that cannot open one shows fresh statistics.
  ResetRuntime();
  OpenStream(StreamInput, "");
  SourceStream = StreamInput;
  OpenStream(StreamOutput, "");
  OutStream = StreamOutput;
  OpenStream(StreamDebug, "");
  TraceStream = StreamDebug;
  RunFinished = 1;
  return 1;
}

void FinishRuntime() {
  int succeeded = CompileSucceeded;
  if (RunFinished < 0) return;
  RunFinished = -1;
  TraceNewline();
  PrintStats();
  if (SourceStream != 0) CloseStream(SourceStream);
  if (OutStream != 0) CloseStream(OutStream);
  if (TraceStream == 0) return;
  CloseStream(TraceStream);
  TraceStream = 0;
  TraceNewline();
  // A compile whose files could not be written whole is no success, and its exit file says so.
  if (succeeded) WriteExitFile(AnyWriteError());
  TracePrint(succeeded && !AnyWriteError() ? "Success" : "Failed");
  PrintStats();
}

void PrintStats() {
  ConsoleFoldOff = 1;
  TraceNewline();
  TraceInt(NodeCount);
  StatItem(" trees, Strs==", InK(EndStrs));
  StatItem("/", StrsCapacityK);
  StatItem("K, Chrs==", InK(EndChars));
  StatItem("/", ChrsCapacityK);
  TracePrint("K");
  TraceNewline();
  StatItem("  Sets==", InK(SetCount));
  StatItem("/", SetsCapacityK);
  StatItem("K, Stk==", InK(KivHighWater));
  StatItem("/", StkCapacityK);
  StatItem("K, Trn==", 0);
  if (TraceLevel > 0) {
    TraceNewline();
    TracePrint("  Pre-mortem logged");
  }
  TraceNewline();
}

int AllocImage(int32_t n) {
  std::free(ImageMemory);
  ImageMemory = nullptr;
  ImageSize = 0;
  if (n <= 0) return 1;
  ImageMemory = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
  if (ImageMemory == nullptr) return 0;
  ImageSize = n;
  return 1;
}
