#include "gatesim/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

char OutBuffer[kOutBufferSize];
int OutLength = 0;
char WordBuffer[kWordBufferSize];
int OverflowCount = 0;
int ErrorCount = 0;
int ProgressCount = 0, ProgressNext = 0, ProgressStep = 0;
FILE* LogFile = nullptr;
std::string LogPath;
FILE* WindowStream = nullptr;
volatile std::sig_atomic_t StopFlag = 0;
int DebugLevel = 0;

namespace {

bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 33 && u <= 127;
}

// Set by the error that reaches kMaxErrors: the program ends once that error's
// message is whole, when a new line starts or the output is flushed.
bool endPending = false;

void EndIfPending() {
  if (!endPending) return;
  endPending = false;
  EndProgram(1);
}

// Set when the window's pipe was closed: nothing more is sent there.
bool windowClosed = false;

// The last character written out of the buffer, 0 before the first.
char lastWritten = 0;

// Writes n bytes to fd whole: a write cut short by a signal, or refused by a
// full non-blocking descriptor, is resumed. Returns 0 or the error number.
int WriteWhole(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, data, n);
    if (done > 0) {
      data += done;
      n -= static_cast<size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return done < 0 ? errno : EIO;
    }
  }
  return 0;
}

// Writes n bytes to stream; a stream without a descriptor (a test's) goes
// through stdio. Returns 0 or the error number.
int WriteStream(FILE* stream, const char* data, size_t n) {
  int fd = ::fileno(stream);
  if (fd >= 0) {
    std::fflush(stream);  // keeps the order of anything written through stdio
    return WriteWhole(fd, data, n);
  }
  errno = 0;
  bool ok = std::fwrite(data, 1, n, stream) == n && std::fflush(stream) == 0;
  return ok ? 0 : (errno != 0 ? errno : EIO);
}

// Writes the buffer to the window (without CR) and the log (without LF) and
// empties it.
void WriteOut() {
  if (OutLength == 0) return;
  char bytes[kOutBufferSize];
  if (!windowClosed) {
    size_t n = 0;
    for (int i = 0; i < OutLength; i++) {
      if (OutBuffer[i] != '\r') bytes[n++] = OutBuffer[i];
    }
    int error = WriteStream(WindowStream ? WindowStream : stdout, bytes, n);
    if (error == EPIPE) {
      windowClosed = true;
      StopFlag = 1;
    } else if (error != 0) {
      WriteFailed("the output", nullptr, error);
    }
  }
  if (LogFile) {
    size_t n = 0;
    for (int i = 0; i < OutLength; i++) {
      if (OutBuffer[i] != '\n') bytes[n++] = OutBuffer[i];
    }
    int error = WriteStream(LogFile, bytes, n);
    if (error != 0) WriteFailed("the log", LogPath.c_str(), error);
  }
  lastWritten = OutBuffer[OutLength - 1];
  ClearOut();
}

void AppendRaw(const char* text, int n) {
  std::memcpy(OutBuffer + OutLength, text, static_cast<size_t>(n));
  OutLength += n;
  OutBuffer[OutLength] = 0;
}

}  // namespace

void ClearOut() {
  OutLength = 0;
  OutBuffer[0] = 0;
}

void ResetOutput() {
  ClearOut();
  WordBuffer[0] = 0;
  OverflowCount = 0;
  ErrorCount = 0;
  endPending = false;
  windowClosed = false;
  lastWritten = 0;
  ProgressCount = ProgressNext = ProgressStep = 0;
  DebugLevel = 0;
}

void OutText(const char* text) {
  if (text[0] == '\r' || text[0] == '\n') EndIfPending();
  size_t len = std::strlen(text);
  if (static_cast<size_t>(OutLength) + len < static_cast<size_t>(kOutBufferSize)) {
    AppendRaw(text, static_cast<int>(len));
    return;
  }
  // Too long for what is left: pass it through in chunks, flushing before each.
  while (len > 0) {
    WriteOut();
    int piece = len < static_cast<size_t>(kOutChunk) ? static_cast<int>(len) : kOutChunk;
    AppendRaw(text, piece);
    text += piece;
    len -= static_cast<size_t>(piece);
  }
}

void OutDecimal(int n) { OutText(IntText(n)); }

void OutLine(const char* text) {
  OutText("\r\n");
  OutText(text);
}

void FlushOut() {
  WriteOut();
  EndIfPending();
}

bool AppendText(int limit, char* dst, const char* src) {
  size_t have = std::strlen(dst);
  size_t add = std::strlen(src);
  if (limit > 0 && have + add < static_cast<size_t>(limit)) {
    std::memcpy(dst + have, src, add + 1);
    return true;
  }
  OverflowCount++;
  return false;
}

namespace {
// Writes the decimal digits of v; returns the position after them.
char* WriteDigits(char* buf, uint32_t v) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (count > 0) *buf++ = digits[--count];
  return buf;
}
}  // namespace

char* FormatDecimal(char* buf, int n) { return WriteDigits(buf, n < 0 ? 0u : static_cast<uint32_t>(n)); }

const char* IntText(int n) {
  // The magnitude is taken in unsigned arithmetic, so the most negative int
  // prints as -2147483648.
  char* p = WordBuffer;
  if (n < 0) *p++ = '-';
  p = WriteDigits(p, n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n));
  *p = 0;
  return WordBuffer;
}

const char* GetWord(int n, const char* text) {
  int start = -1, end = -1, seen = 0;
  for (int i = 0; text[i] != 0; i++) {
    if (IsWordChar(text[i]) && (i == 0 || !IsWordChar(text[i - 1]))) {
      if (++seen == n) {
        start = i;
        end = i;
        while (IsWordChar(text[end])) end++;
        break;
      }
    }
  }
  if (DebugLevel > 4) {
    char line[40];
    char* p = line;
    std::memcpy(p, "   @", 4);
    p += 4;
    if (start < 0) {
      *p++ = '-';
      *p++ = '1';
    } else {
      p = FormatDecimal(p, start);
    }
    *p++ = '/';
    if (end < 0) {
      *p++ = '-';
      *p++ = '1';
    } else {
      p = FormatDecimal(p, end);
    }
    *p = 0;
    OutLine(line);
    FlushOut();
  }
  int len = start < 0 ? 0 : end - start;
  if (len > kWordBufferSize - 1) {
    OverflowCount++;
    len = kWordBufferSize - 1;
  }
  if (len > 0) std::memcpy(WordBuffer, text + start, static_cast<size_t>(len));
  WordBuffer[len] = 0;
  return WordBuffer;
}

int CountWords(const char* text) {
  int count = 0;
  for (int i = 0; text[i] != 0; i++) {
    if (IsWordChar(text[i]) && (i == 0 || !IsWordChar(text[i - 1]))) count++;
  }
  return count;
}

namespace {
// Accumulated values stop growing here: past every limit, and far from
// overflowing 64 bits.
constexpr uint64_t kPastAnyLimit = uint64_t{1} << 33;

uint64_t Accumulate(uint64_t value, unsigned base, unsigned digit) {
  value = value * base + digit;
  return value > kPastAnyLimit ? kPastAnyLimit : value;
}

// The decimal rule: blanks skipped, digits accumulate. Returns false at the
// first other character.
bool DecimalDigits(const char* text, uint64_t& value) {
  value = 0;
  for (; *text; text++) {
    char c = *text;
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    value = Accumulate(value, 10, static_cast<unsigned>(c - '0'));
  }
  return true;
}

bool IsBinary(const char* text) {
  for (; *text; text++) {
    if (*text != '0' && *text != '1') return false;
  }
  return true;
}

// value when it is at most limit; TooLarge otherwise.
NumberRead Fit(uint64_t magnitude, uint64_t limit, bool negative, int& value) {
  if (magnitude > limit) return NumberRead::TooLarge;
  uint32_t bits = static_cast<uint32_t>(magnitude);
  value = static_cast<int32_t>(negative ? 0u - bits : bits);
  return NumberRead::Whole;
}
}  // namespace

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

NumberRead ReadDecimal(const char* text, int& value) {
  uint64_t v;
  if (!DecimalDigits(text, v)) return NumberRead::NotNumber;
  return Fit(v, INT32_MAX, false, value);
}

NumberRead ReadValue(const char* text, int width, uint32_t limit, int& value) {
  size_t len = std::strlen(text);
  uint64_t v = 0;
  if (width >= 0 && len == static_cast<size_t>(width) && IsBinary(text)) {
    for (size_t i = 0; i < len; i++) v = Accumulate(v, 2, static_cast<unsigned>(text[i] - '0'));
  } else if (text[0] == '0') {
    for (size_t i = 0; i < len; i++) {
      char c = text[i];
      if (c == 'x' || c == 'X') continue;
      int digit = HexDigit(c);
      if (digit < 0) return NumberRead::NotNumber;
      v = Accumulate(v, 16, static_cast<unsigned>(digit));
    }
  } else if (text[0] == '-') {
    if (text[1] == 0 || !DecimalDigits(text + 1, v)) return NumberRead::NotNumber;
    return Fit(v, uint64_t{1} << 31, true, value);
  } else if (!DecimalDigits(text, v)) {
    return NumberRead::NotNumber;
  }
  return Fit(v, limit, false, value);
}

int ParseDecimal(const char* text) {
  int value = -1;
  return ReadDecimal(text, value) == NumberRead::Whole ? value : -1;
}

bool DecimalTooLarge(const char* text) {
  int value;
  return ReadDecimal(text, value) == NumberRead::TooLarge;
}

void ReportError(const char* text) {
  if (text[0] == ' ') {
    OutLine("--- ");
  } else {
    ErrorCount++;
    OutLine("*** ");
  }
  OutText(text);
  if (ErrorCount >= kMaxErrors) endPending = true;
}

void ReportFill(int used, int size, const char* name) {
  if (size <= 0 || used < size - size / 8) return;
  ReportError(name);
  OutText(" filled to ");
  OutDecimal(static_cast<int>(static_cast<int64_t>(used) * 100 / size + 1));
  OutText("% full.");
  FlushOut();
}

namespace {
void ProgressLine(int count, const char* message) {
  OutLine(IntText(count));
  OutText(message);
  FlushOut();
}
}  // namespace

void CountProgress(int interval, const char* message) {
  if (interval > 0) {
    ProgressStep = ProgressNext = interval;
    ProgressCount = 0;
  } else if (interval == 0) {
    ProgressCount++;
    if (ProgressCount >= ProgressNext && ProgressNext > 0) {
      ProgressLine(ProgressCount, message);
      int64_t next = static_cast<int64_t>(ProgressNext) + ProgressStep;
      if (next > INT32_MAX) next = INT32_MAX;
      ProgressNext = static_cast<int>(next);
      if (static_cast<int64_t>(ProgressNext) == static_cast<int64_t>(ProgressStep) * 10) ProgressStep = ProgressNext;
    }
  } else {
    ProgressLine(ProgressCount, message);
  }
}

[[noreturn]] void WriteFailed(const char* what, const char* path, int error) {
  std::fprintf(stderr, "*** Can't write %s%s%s: %s\n", what, path ? ": " : "", path ? path : "", std::strerror(error));
  std::exit(kWriteFailedStatus);
}

void CloseLog() {
  if (!LogFile) return;
  FILE* log = LogFile;
  LogFile = nullptr;
  errno = 0;
  if (std::fclose(log) != 0) WriteFailed("the log", LogPath.c_str(), errno != 0 ? errno : EIO);
}

void EndProgram(int status) {
  endPending = false;
  WriteOut();
  CloseLog();
  std::fflush(stdout);
  std::exit(status);
}

void EndOnStop() {
  char last = OutLength > 0 ? OutBuffer[OutLength - 1] : lastWritten;
  if (last != '\n') OutText("\r\n");
  EndProgram(0);
}
