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

constexpr int32_t ReadBudget = 999999;        // bytes read at most from one opening
constexpr int32_t TraceCharLimit = 4000000;   // trace characters before "RunawayTrace"
constexpr int32_t ConsoleFoldColumn = 64;     // console lines fold after this column
constexpr uint8_t EndOfInput = 0xFF;          // the pending byte at end of input

// Holds the chosen source path (and, edited in place, the output path). Sized for
// any Linux path; a longer name is reported as a file that cannot be opened.
constexpr int FileNameCapacity = 4096;
extern char FileNameBuffer[FileNameCapacity];
extern int32_t StreamCounter[StreamCount];
extern uint8_t PendingByte[StreamCount];
// What the reader passed over while it peeked the pending byte of an input stream, so
// that the scanner can refuse source text that never reaches it: the first NUL or 0xFF
// byte it skipped (-1: none), and whether the end mark stands for a read budget spent
// while the file still held bytes.
extern int32_t SkippedByte[StreamCount];
extern bool BudgetCut[StreamCount];
extern int ConsoleFoldOff;
extern int32_t TraceCharCount;

// The file prompt: leaves the chosen path in buffer, or an empty buffer on a cancel.
void AskInputFile(char* buffer, int capacity, const char* filter);
const char* StreamFileName(int n);
void OpenStream(int n, const char* title);
void CloseStream(int n);
void StreamPut(int n, int ch);
uint8_t StreamPeek(int n);
// The byte that the source reader hands on for the file byte raw, previousRaw being the file
// byte before it (-1 at the start): CR for a line end (a CR, an LF, or a CR LF, whose LF
// gives 0), 0 for a byte that is dropped (also NUL and 0xFF, which SkippedByte records),
// the byte itself otherwise.
uint8_t SourceByte(int raw, int previousRaw);
void PutCh(int n, int ch);

// The first error of each written file in this run (0: none). A file whose write, flush or
// close fails is closed at once and written no further; the run reports it at its end.
extern int WriteError[StreamCount];
// Flushes written stream n; true while every byte written to it so far reached its file.
bool StreamWhole(int n);
// Whether the output, trace or exit file of this run could not be written whole.
bool AnyWriteError();
// Shows "Error: Can't write NAME: REASON" on standard error for each file of this run that
// could not be written whole; true when there was one.
bool ReportWriteErrors();
// Shows "Error: Can't write WHAT: REASON" on standard error, the reason error's text.
void ShowWriteError(const char* what, int error);

// The console (standard output): the first error of its writes in this run (0: none). The
// run goes on without it: the console is not one of the files the compile is asked for.
extern int ConsoleError;
// Writes text to the console as it stands, noting a failed write.
void ConsoleWrite(const char* text);
// Flushes the console, noting a failed write.
void FlushConsole();

// Back to the state of a new process, the chosen name aside: every file closed, every
// counter and pending byte as at start. Part of InitRuntime, so that a second run in one
// process behaves as the first.
void ResetStreams();

// Puts name into FileNameBuffer; a name too long for it is reported as
// "Can't open " with the name and aborts like a failed OpenStream.
void SetSourceName(const char* name);
// Reports "Can't open " and the name on the console and aborts to main.
[[noreturn]] void CantOpen(const char* name);
