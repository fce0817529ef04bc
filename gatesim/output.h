// Buffered text output of gatesim (window and log), the small text helpers
// every other module uses, and the error/warning reporters.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

// One text buffer, flushed to the window (stdout, lines end LF) and to the
// log (lines end CR). Lines are separated by CR LF inside the buffer, and a
// writer of a new line puts the CR LF before its text.
constexpr int kOutBufferSize = 10000;
constexpr int kOutChunk = 5000;
extern char OutBuffer[kOutBufferSize];
extern int OutLength;  // used length of OutBuffer (without the terminator)

// Shared result buffer of IntText and GetWord: each call overwrites it.
constexpr int kWordBufferSize = 100;
extern char WordBuffer[kWordBufferSize];

extern int OverflowCount;  // bounded appends that did not fit
extern int ErrorCount;     // errors reported so far
constexpr int kMaxErrors = 100;

extern int ProgressCount, ProgressNext, ProgressStep;

extern FILE* LogFile;       // the log, or nullptr
extern std::string LogPath;  // the log's path, for the message when it cannot be written
extern FILE* WindowStream;  // the window; stdout unless a test redirects it

// Exit status of a run whose window or log could not be written.
constexpr int kWriteFailedStatus = 3;

// Set by SIGINT and SIGTERM and when the window's pipe is closed: the run
// ends at the next step, statement or batch, with its output whole.
extern volatile std::sig_atomic_t StopFlag;
inline bool StopRequested() { return StopFlag != 0; }

// Detail of the debug output, set by the "+DB+" statement.
extern int DebugLevel;

void OutText(const char* text);
void OutDecimal(int n);
void OutLine(const char* text);
// Writes the buffer to the window and the log and empties it. A write cut
// short by a signal is resumed. A closed window pipe asks the run to stop
// (the log is still written); any other write error ends the program with
// kWriteFailedStatus and a message on standard error.
void FlushOut();

// Appends src to the NUL-terminated dst only if strlen(dst) + strlen(src) < limit;
// otherwise counts an overflow and leaves dst unchanged. Returns whether it appended.
bool AppendText(int limit, char* dst, const char* src);

// Writes the digits of n (n >= 0, no terminator); returns the position after them.
char* FormatDecimal(char* buf, int n);

// Decimal text of n in WordBuffer.
const char* IntText(int n);

// The n-th (from 1) word of text in WordBuffer; empty when there are fewer.
// Words are runs of codes 33..127. A word longer than 99 characters is cut to
// its first 99 characters and counted as an overflow.
const char* GetWord(int n, const char* text);
int CountWords(const char* text);

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigit(char c);

// How a word read as a number came out: whole, not a number at all, or a
// number that does not fit.
enum class NumberRead { Whole, NotNumber, TooLarge };

// The decimal rule: blanks skipped, digits only, an empty text is 0. A number
// past 2147483647 is TooLarge. value is set only when the result is Whole.
NumberRead ReadDecimal(const char* text, int& value);

// Reads a number: binary when it has width characters, all 0 or 1;
// hexadecimal when it begins with "0" (an "x" or "X" is skipped); decimal
// otherwise, "-" before the digits giving the two's complement. A number is
// whole when it is at most limit, or, with "-", at least -2147483648; a
// larger one is TooLarge. value is set only when the result is Whole.
NumberRead ReadValue(const char* text, int width, uint32_t limit, int& value);

// ReadDecimal's value, or -1 when the text is not read whole.
int ParseDecimal(const char* text);
// Whether text is a number by the decimal rule that passes 2147483647.
bool DecimalTooLarge(const char* text);

// A text starting with a blank is a warning ("--- "), anything else an error
// ("*** ", counted). The 100th error ends the program once its message is
// whole: at the next line start or flush.
void ReportError(const char* text);
void ReportFill(int used, int size, const char* name);
void CountProgress(int interval, const char* message);

// Flushes the output, closes the log and ends the process with status.
[[noreturn]] void EndProgram(int status);

// Ends a run that was asked to stop: a line end is added unless the output
// already ends with one (an empty output gets one), then as EndProgram with
// status 0.
[[noreturn]] void EndOnStop();

// Reports on standard error that what (and path, when given) cannot be
// written, and ends the program with kWriteFailedStatus.
[[noreturn]] void WriteFailed(const char* what, const char* path, int error);

// Closes the log, if any. A log that cannot be written ends the program.
void CloseLog();

// Empties OutBuffer without writing it.
void ClearOut();
// Back to the start-up state (buffer, counters, progress); the streams stay.
void ResetOutput();
