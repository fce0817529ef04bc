// Numbered streams: file names, opening and closing, byte output with the console
// fold and the file line ends, byte input with its dropped bytes and read budget.
#include "runtime/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/trace.h"
#include "runtime/wrapint.h"
#include "runtime/writers.h"

char FileNameBuffer[FileNameCapacity];
int32_t StreamCounter[StreamCount] = {0, -1, -1, -1, -1, -1, -1};
uint8_t PendingByte[StreamCount] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
int32_t SkippedByte[StreamCount] = {-1, -1, -1, -1, -1, -1, -1};
bool BudgetCut[StreamCount];
int ConsoleFoldOff = 0;
int32_t TraceCharCount = 0;
int WriteError[StreamCount];
int ConsoleError = 0;

namespace {

FILE* StreamFile[StreamCount];
// The name each written stream was opened under, for the report of a failed write.
std::string WrittenName[StreamCount];
// The last byte read from each input stream's file: an LF right after a CR is
// the second half of a CR LF line end, any other LF ends a line by itself.
int PrevRawByte[StreamCount];

constexpr char SourceFilter[] =
    "YRN source(*.yrn)|*.yrn|Text file(*.txt)|*.txt|All files (*.*)|*.*|";
constexpr char DefaultSource[] = "KIVin.txt";
constexpr char DefaultOutput[] = "KIVout.txt";
constexpr char TraceFileName[] = "KIVdbg.txt";
constexpr char ExitFileName[] = "KIVexit.txt";

// The file identity of the open source, so that no written file can replace it.
bool SourceKnown = false;
dev_t SourceDev;
ino_t SourceIno;

// Set while FileNameBuffer holds the output name made from a ".yrn" source, so that
// the next opening of the source turns it back; a name chosen as ".ftx" is the source.
bool BufferHoldsOutputName = false;

bool ValidStream(int n) { return n >= 0 && n < StreamCount; }

// True when the name ends in "." and the three-letter extension ext.
bool HasExtension(const char* name, const char* ext) {
  size_t len = std::strlen(name);
  return len >= 5 && name[len - 4] == '.' && std::strcmp(name + len - 3, ext) == 0;
}

// The output name that StreamFileName(2) would give for the source name src.
std::string OutputNameFor(const char* src) {
  if (!HasExtension(src, "yrn")) return DefaultOutput;
  std::string out(src);
  out.replace(out.size() - 3, 3, "ftx");
  return out;
}

bool IsSourceFile(const struct stat& st) {
  return SourceKnown && st.st_dev == SourceDev && st.st_ino == SourceIno;
}

FILE* OpenForReading(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return nullptr;
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  SourceKnown = true;
  SourceDev = st.st_dev;
  SourceIno = st.st_ino;
  return f;
}

// Refuses an existing file that is not a regular file or that is the source.
FILE* OpenForWriting(const char* name) {
  struct stat st;
  if (::stat(name, &st) == 0 && (!S_ISREG(st.st_mode) || IsSourceFile(st))) return nullptr;
  return std::fopen(name, "wb");
}

// After the source is open: none of the files the run writes may be the source.
// Returns the first such name, or an empty text.
std::string WrittenFileThatIsSource() {
  std::string names[3];
  int count = 0;
  if (FileNameBuffer[0] != '\0') names[count++] = OutputNameFor(FileNameBuffer);
  names[count++] = TraceFileName;
  names[count++] = ExitFileName;
  for (int i = 0; i < count; i++) {
    struct stat st;
    if (::stat(names[i].c_str(), &st) == 0 && IsSourceFile(st)) return names[i];
  }
  return std::string();
}

// Whether the file holds a byte beyond the current position; it stays unread.
bool BytesLeft(FILE* f) {
  const int c = getc_unlocked(f);
  if (c == EOF) return false;
  ungetc(c, f);
  return true;
}

// The error of the write that just failed, or EIO when it set none.
int LastError() { return errno != 0 ? errno : EIO; }

void NoteConsoleError() {
  if (ConsoleError == 0) ConsoleError = LastError();
}

// Closes the file of written stream n and notes the first error of its writes: error (that of
// a failed write, or 0), else one that the flush or close gives. An exit file that could not
// be written is emptied, so that it never holds a part of its value ("0" of "0" CR LF).
void CloseWrittenFile(int n, int error) {
  FILE* f = StreamFile[n];
  StreamFile[n] = nullptr;
  const int kept = n == StreamExitOut ? ::dup(fileno(f)) : -1;
  errno = 0;
  if (std::fclose(f) != 0 && error == 0) error = LastError();
  if (error != 0 && WriteError[n] == 0) WriteError[n] = error;
  if (kept >= 0) {
    // Should the emptying fail too, the failure is reported all the same.
    if (WriteError[n] != 0) (void)!::ftruncate(kept, 0);
    ::close(kept);
  }
}

}  // namespace

void ResetStreams() {
  for (int n = 0; n < StreamCount; n++) {
    if (StreamFile[n] != nullptr) std::fclose(StreamFile[n]);
    StreamFile[n] = nullptr;
    StreamCounter[n] = n == StreamScreen ? 0 : -1;
    PendingByte[n] = EndOfInput;
    PrevRawByte[n] = 0;
    SkippedByte[n] = -1;
    BudgetCut[n] = false;
    WriteError[n] = 0;
    WrittenName[n].clear();
  }
  ConsoleError = 0;
  ConsoleFoldOff = 0;
  TraceCharCount = 0;
  SourceKnown = false;
  BufferHoldsOutputName = false;
}

void CantOpen(const char* name) {
  FlushConsole();
  ConsoleWrite("Error: Can't open ");
  ConsoleWrite(name);
  throw AbortRun{-1, ExitCantOpen};
}

void SetSourceName(const char* name) {
  if (std::strlen(name) >= sizeof FileNameBuffer) CantOpen(name);
  std::strcpy(FileNameBuffer, name);
}

void AskInputFile(char* buffer, int capacity, const char* filter) {
  if (capacity <= 0) return;
  buffer[0] = '\0';
  if (std::strlen(filter) > 254) return;
  std::string name;
  if (!PromptForFileName(name)) return;
  if (name.size() >= static_cast<size_t>(capacity)) CantOpen(name.c_str());
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}

const char* StreamFileName(int n) {
  if (n != StreamInput && n != StreamOutput) return "";
  if (FileNameBuffer[0] == '\0') AskInputFile(FileNameBuffer, sizeof FileNameBuffer, SourceFilter);
  size_t len = std::strlen(FileNameBuffer);
  if (n == StreamInput) {
    // Any chosen name is the source, used as given.
    if (len == 0) return DefaultSource;
    if (BufferHoldsOutputName && HasExtension(FileNameBuffer, "ftx")) {
      std::memcpy(FileNameBuffer + len - 3, "yrn", 3);
    }
    BufferHoldsOutputName = false;
    return FileNameBuffer;
  }
  if (HasExtension(FileNameBuffer, "yrn")) {
    std::memcpy(FileNameBuffer + len - 3, "ftx", 3);
    BufferHoldsOutputName = true;
    return FileNameBuffer;
  }
  return DefaultOutput;
}

void OpenStream(int n, const char* /*title*/) {
  const char* name;
  switch (n) {
    case StreamInput: name = StreamFileName(StreamInput); break;
    case StreamOutput: name = StreamFileName(StreamOutput); break;
    case StreamDebug: name = TraceFileName; break;
    case StreamExitOut: name = ExitFileName; break;
    default: return;
  }
  FILE* f = n == StreamInput ? OpenForReading(name) : OpenForWriting(name);
  if (f == nullptr) {
    if (n == StreamExitOut) return;
    CantOpen(name);
  }
  StreamFile[n] = f;
  if (n == StreamInput) {
    PendingByte[n] = 0;
    StreamCounter[n] = ReadBudget;
    PrevRawByte[n] = -1;
    SkippedByte[n] = -1;
    BudgetCut[n] = false;
    std::string clash = WrittenFileThatIsSource();
    if (!clash.empty()) {
      CloseStream(n);
      CantOpen(clash.c_str());
    }
  } else {
    StreamCounter[n] = 0;
    WrittenName[n] = name;
  }
}

void CloseStream(int n) {
  if (!ValidStream(n)) return;
  PendingByte[n] = EndOfInput;
  if (StreamCounter[n] >= 0) {
    if (n != StreamInput && StreamFile[n] != nullptr) {
      CloseWrittenFile(n, 0);  // notes an error of the last flush or the close
    } else if (StreamFile[n] != nullptr) {
      std::fclose(StreamFile[n]);
    }
    StreamFile[n] = nullptr;
    StreamCounter[n] = -1 - StreamCounter[n];
  }
}

void StreamPut(int n, int ch) {
  if (!ValidStream(n) || StreamCounter[n] < 0) return;
  WrapInc(StreamCounter[n]);
  char c = static_cast<char>(ch);
  if (n == StreamScreen) {
    if (ConsoleFoldOff == 0 && StreamCounter[0] > ConsoleFoldColumn && static_cast<int8_t>(c) < '!') {
      c = '\r';
    }
    if (static_cast<int8_t>(c) < ' ') {
      c = '\n';
      StreamCounter[0] = 0;
    }
    if (std::putchar(c) == EOF) NoteConsoleError();
    return;
  }
  if (n == StreamOutput || n == StreamDebug || n == StreamExitOut) {
    FILE* f = StreamFile[n];
    if (f == nullptr || c == '\n') return;
    // Only the compile's own thread uses the files: no locking per byte.
    if (putc_unlocked(c, f) == EOF || (c == '\r' && putc_unlocked('\n', f) == EOF)) {
      CloseWrittenFile(n, LastError());
    }
  }
}

uint8_t SourceByte(int raw, int previousRaw) {
  if (raw == 0xFF) return 0;
  if (raw == '\n') return previousRaw == '\r' ? 0 : '\r';
  return static_cast<uint8_t>(raw);
}

uint8_t StreamPeek(int n) {
  if (!ValidStream(n)) return EndOfInput;
  if (PendingByte[n] != 0) return PendingByte[n];
  SkippedByte[n] = -1;
  uint8_t b;
  do {
    if (StreamCounter[n] <= 0 || StreamFile[n] == nullptr) {
      b = EndOfInput;
      if (StreamCounter[n] == 0 && StreamFile[n] != nullptr) BudgetCut[n] = BytesLeft(StreamFile[n]);
    } else {
      StreamCounter[n]--;
      int c = getc_unlocked(StreamFile[n]);
      if (c == EOF) {  // end of file, or a read error, ends the input
        b = EndOfInput;
        StreamCounter[n] = 0;
      } else {
        b = SourceByte(c, PrevRawByte[n]);
        if ((c == 0 || c == 0xFF) && SkippedByte[n] < 0) SkippedByte[n] = c;
        PrevRawByte[n] = c;
      }
    }
    if (b == 0x04) {
      if (TraceLevel == 0) {
        TraceLevel = 2;
      } else if (TraceLevel == 2) {
        TraceLevel = 0;
      }
      b = 0;
    }
  } while (b == 0);
  PendingByte[n] = b;
  return b;
}

void PutCh(int n, int ch) {
  char c = static_cast<char>(ch);
  StreamPut(n, c);
  if (n == TraceStream) {
    WrapInc(TraceColumn);
    if (TraceColumn > TraceFoldColumn && static_cast<int8_t>(c) < '!' && c != '\r') TraceNewline();
    WrapInc(TraceCharCount);
    if (TraceCharCount > TraceCharLimit) {
      TraceCharCount = 0;
      CheckpointCount = 0;
      TraceNewline();
      Fatal("RunawayTrace");
    }
  } else if (n == OutStream) {
    LogChar(c);
  }
}

bool StreamWhole(int n) {
  if (!ValidStream(n)) return true;
  if (n != StreamInput && StreamFile[n] != nullptr) {
    errno = 0;
    if (std::fflush(StreamFile[n]) != 0) CloseWrittenFile(n, LastError());
  }
  return WriteError[n] == 0;
}

bool AnyWriteError() {
  return WriteError[StreamOutput] != 0 || WriteError[StreamDebug] != 0 || WriteError[StreamExitOut] != 0;
}

void ShowWriteError(const char* what, int error) {
  std::fprintf(stderr, "Error: Can't write %s: %s\n", what, std::strerror(error));
}

bool ReportWriteErrors() {
  bool any = false;
  for (int n : {StreamOutput, StreamDebug, StreamExitOut}) {
    if (WriteError[n] == 0) continue;
    ShowWriteError(WrittenName[n].c_str(), WriteError[n]);
    any = true;
  }
  return any;
}

void ConsoleWrite(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) == EOF) NoteConsoleError();
}

void FlushConsole() {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteConsoleError();
}
