#include "gatesim/load.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gatesim/build.h"
#include "gatesim/output.h"

int DataLen = 0;

namespace {

std::string defaultDescription;
bool defaultDescriptionSet = false;

char TextBuffer[kTextBufferSize];

void ReportWithNumber(const char* text, int number) {
  ReportError(text);
  OutDecimal(number);
}

// An input file that cannot be opened or read ends the build before any batch.
[[noreturn]] void CannotRead(const char* path, int error) {
  if (StopRequested()) EndOnStop();  // a signal broke off a wait for the file
  ReportError("Can't read the input file: ");
  OutText(path);
  OutText(": ");
  OutText(std::strerror(error));
  FlushOut();
  AbortBuild();
}

// Reads at most size characters, and then the line end (LF, CR or CR LF)
// when one follows, into piece, NUL bytes included, and terminates it;
// returns the number read. piece holds size + 3 characters.
int ReadPiece(FILE* in, char* piece, int size) {
  int len = 0;
  for (;;) {
    int c = std::fgetc(in);
    if (c == EOF) break;
    if (len == size && c != '\n' && c != '\r') {
      std::ungetc(c, in);
      break;
    }
    piece[len++] = static_cast<char>(c);
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::fgetc(in);
      if (next == '\n') {
        piece[len++] = '\n';
      } else if (next != EOF) {
        std::ungetc(next, in);
      }
      break;
    }
  }
  piece[len] = 0;
  return len;
}

bool EndsLine(const char* piece, int len) { return len > 0 && (piece[len - 1] == '\n' || piece[len - 1] == '\r'); }

}  // namespace

const char* DefaultDescriptionPath() {
  if (defaultDescriptionSet) return defaultDescription.c_str();
  const char* env = std::getenv(kDefaultDescriptionEnv);
  if (env && *env) return env;
  return kDefaultDescriptionFile;
}

void SetDefaultDescriptionPath(const char* path) {
  defaultDescription = path ? path : "";
  defaultDescriptionSet = path != nullptr;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameFile(const struct stat& file, const char* path) {
  struct stat other;
  return ::stat(path, &other) == 0 && SameFile(file, other);
}

// Reports "---  Log not written<why>: <log path>[: <error>]"; returns nullptr.
FILE* LogNotWritten(const char* why, const std::string& logPath, int error = 0) {
  ReportError(" Log not written");
  OutText(why);
  OutText(": ");
  OutText(logPath.c_str());
  if (error != 0) {
    OutText(": ");
    OutText(std::strerror(error));
  }
  return nullptr;
}

bool SameFile(const struct stat& file, int fd) {
  struct stat other;
  return fd >= 0 && ::fstat(fd, &other) == 0 && SameFile(file, other);
}

}  // namespace

const char* StandardStreamOf(const struct stat& info) {
  if (SameFile(info, ::fileno(WindowStream ? WindowStream : stdout))) return "standard output";
  if (SameFile(info, STDIN_FILENO)) return "standard input";
  if (SameFile(info, STDERR_FILENO)) return "standard error";
  return nullptr;
}

namespace {

// Why the file described by info may not be the log of the netlist at path,
// or empty when it may. Standard output or error sent to the log would
// write the same file at another offset; standard input would lose what it
// has still to give.
std::string NotALog(const struct stat& info, const char* path) {
  if (!S_ISREG(info.st_mode)) return ", not a regular file";
  if (SameFile(info, path)) return ", it is the netlist";
  if (SameFile(info, DefaultDescriptionPath())) return ", it is the default description";
  if (const char* stream = StandardStreamOf(info)) return std::string(", it is ") + stream;
  return "";
}

}  // namespace

FILE* OpenLogFor(const char* path) {
  size_t len = std::strlen(path);
  if (len <= 4 || std::strcmp(path + len - 4, ".txt") != 0) return nullptr;
  std::string logPath(path, len - 4);
  logPath += ".log";
  // Only a regular file that is none of the run's input files is written, so
  // the trace never replaces the netlist, and a FIFO or a device never holds
  // up the run. A missing log (a dangling link too) is not created, silently;
  // one that cannot be looked at (a loop of links, say) is reported. The file
  // is checked before it is opened and again once open.
  struct stat info;
  if (::stat(logPath.c_str(), &info) != 0) return errno == ENOENT ? nullptr : LogNotWritten("", logPath, errno);
  if (std::string why = NotALog(info, path); !why.empty()) return LogNotWritten(why.c_str(), logPath);
  int fd = ::open(logPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LogNotWritten("", logPath, errno);
  std::string why = ::fstat(fd, &info) == 0 ? NotALog(info, path) : ", not a regular file";
  if (!why.empty()) {
    ::close(fd);
    return LogNotWritten(why.c_str(), logPath);
  }
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    return LogNotWritten("", logPath, error);
  }
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  LogPath = logPath;
  return f;
}

int ReadInputText(FILE* in, char* text, int capacity, InputProblems& problems) {
  // Each piece keeps the line end of its line: LF, CR or CR LF. A line longer
  // than a piece keeps its first piece only (the rest is reported, not parsed
  // as further lines), and the text stops before it would pass capacity.
  char piece[kPieceSize + 3];
  int line = 1;
  int length = 0;
  bool first = true;
  bool skipping = false;  // inside the rest of an overlong line
  int64_t consumed = 0;   // bytes read from in
  text[0] = 0;
  for (;;) {
    int len = ReadPiece(in, piece, kPieceSize);
    if (len == 0) break;
    bool endsLine = EndsLine(piece, len);
    consumed += len;
    if (skipping) {
      // A line without end (a device, say) is read no further than the text
      // could have held.
      if (consumed > capacity) {
        problems.droppedFrom = line;
        break;
      }
      if (endsLine) {
        skipping = false;
        line++;
      }
      continue;
    }
    if (!endsLine && len >= kPieceSize) {
      int next = std::fgetc(in);
      if (next != EOF) {
        std::ungetc(next, in);
        problems.longLines.push_back(line);
        skipping = true;
      }
    }
    if (first) {
      if (len + 1 > capacity) {
        problems.droppedFrom = line;
        break;
      }
      std::memcpy(text, piece, static_cast<size_t>(len) + 1);
      length = len;
      first = false;
    } else {
      if (length + len + 3 > capacity) {
        problems.droppedFrom = line;
        break;
      }
      std::memcpy(text + length, "\r\n", 2);
      std::memcpy(text + length + 2, piece, static_cast<size_t>(len) + 1);
      length += len + 2;
    }
    if (endsLine) line++;
  }
  return length;
}

void LoadNetlist(const char* path) {
  if (!path) return;
  FILE* in = std::fopen(path, "r");
  if (!in) CannotRead(path, errno);
  InputProblems problems;
  errno = 0;
  DataLen = ReadInputText(in, TextBuffer, kTextBufferSize, problems);
  // A directory opens but fails at its first read.
  if (std::ferror(in)) {
    int error = errno != 0 ? errno : EIO;
    std::fclose(in);
    CannotRead(path, error);
  }
  std::fclose(in);

  FILE* log = OpenLogFor(path);
  LogFile = log;
  // Input that did not arrive whole is an error, so the build stops.
  for (int at : problems.longLines) ReportWithNumber("Line longer than 998 characters: line ", at);
  if (problems.droppedFrom > 0) ReportWithNumber("Input longer than 100000 bytes, dropped from line ", problems.droppedFrom);
  FlushOut();
  BuildNetwork(log, TextBuffer, DataLen, LineLayout::Pieces);
}

namespace {

// Reads one byte of in. A descriptor left non-blocking is waited on until a
// byte comes, not taken for the end of input; a stop request ends the wait
// (EOF).
int ReadByte(FILE* in, bool (*stop)()) {
  for (;;) {
    errno = 0;
    int c = std::fgetc(in);
    if (c != EOF || !std::ferror(in) || (errno != EAGAIN && errno != EWOULDBLOCK)) return c;
    std::clearerr(in);
    int fd = ::fileno(in);
    if (fd < 0 || (stop && stop())) return EOF;
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, -1);
  }
}

}  // namespace

void RunBatches(void (*batch)(), FILE* in, bool (*stop)()) {
  bool ended = false;
  for (;;) {
    if (stop && stop()) return;
    batch();
    if (stop && stop()) return;
    int c = EOF;
    if (!ended) {
      c = ReadByte(in, stop);
      if (c == EOF) {
        if (stop && stop()) return;
        ended = true;
      }
    }
    if (c == 0) return;
  }
}
