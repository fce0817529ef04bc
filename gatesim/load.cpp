#include "gatesim/load.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gatesim/build.h"
#include "gatesim/output.h"

int DataLen = 0;

namespace {

std::string defaultDescription;
bool defaultDescriptionSet = false;

char TextBuffer[kTextBufferSize];

// Opens the log that belongs to path ("x.txt" -> "x.log") when that file
// already exists; it is truncated, never created.
FILE* OpenLog(const char* path) {
  size_t len = std::strlen(path);
  if (len <= 4 || std::strcmp(path + len - 4, ".txt") != 0) return nullptr;
  std::string logPath(path, len - 4);
  logPath += ".log";
  int fd = ::open(logPath.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

void ReportWithNumber(const char* text, int number) {
  ReportError(text);
  OutDecimal(number);
}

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

void LoadNetlist(const char* path) {
  if (!path || !*path) return;
  FILE* in = std::fopen(path, "r");
  if (!in) return;

  // Pieces of at most kPieceSize characters, each up to and including its LF,
  // joined with CR LF. A longer line arrives as several pieces and the text
  // stops before the buffer would overflow: both are reported as errors.
  char piece[kPieceSize + 2];
  int line = 1;
  std::vector<int> longLines;  // reported once the log is open
  int droppedFrom = 0;
  DataLen = 0;
  TextBuffer[0] = 0;
  bool first = true;
  while (std::fgets(piece, kPieceSize + 1, in)) {
    int len = static_cast<int>(std::strlen(piece));
    if (len == 0) break;
    bool endsLine = piece[len - 1] == '\n';
    if (!endsLine && len >= kPieceSize) {
      int next = std::fgetc(in);
      if (next != EOF) std::ungetc(next, in);
      if (next != EOF && next != '\n' && next != '\r') {
        longLines.push_back(line);
      }
    }
    if (first) {
      std::memcpy(TextBuffer, piece, static_cast<size_t>(len) + 1);
      DataLen = len;
      first = false;
    } else {
      if (DataLen + len + 3 > kTextBufferSize) {
        droppedFrom = line;
        break;
      }
      std::memcpy(TextBuffer + DataLen, "\r\n", 2);
      std::memcpy(TextBuffer + DataLen + 2, piece, static_cast<size_t>(len) + 1);
      DataLen += len + 2;
    }
    if (endsLine) line++;
  }
  std::fclose(in);

  FILE* log = OpenLog(path);
  LogFile = log;
  for (int at : longLines) ReportWithNumber("Line longer than 998 characters: line ", at);
  if (droppedFrom > 0) ReportWithNumber("Input longer than 100000 bytes, dropped from line ", droppedFrom);
  FlushOut();
  BuildNetwork(log, TextBuffer, DataLen);
}

void RunBatches(void (*batch)(), FILE* in, bool (*stop)()) {
  bool ended = false;
  for (;;) {
    if (stop && stop()) return;
    batch();
    if (stop && stop()) return;
    int c = EOF;
    if (!ended) {
      c = std::fgetc(in);
      if (c == EOF) {
        if (stop && stop()) return;
        ended = true;
      }
    }
    if (c == 0) return;
  }
}
