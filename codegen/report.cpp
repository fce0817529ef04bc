// Reporters whose messages end with a number.
#include "codegen/report.h"

#include <string>

#include "runtime/fatal.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/trace.h"
#include "runtime/writers.h"

int ReportNumbered(const Message* table, size_t count, int32_t err,
                   std::initializer_list<int32_t> names, int32_t number) {
  // Any other err ends in a call to Fatal; 0 is returned only here.
  if (err <= 0) return 0;
  const Message* message = nullptr;
  // The whole table is scanned, so the last entry numbered err wins.
  for (size_t i = 0; i < count; ++i) {
    if (table[i].number == err) message = &table[i];
  }
  if (message == nullptr) Fatal("Nested error");
  if (TraceLevel > 0) TraceNewline();
  PutCh(OutStream, '\r');
  std::string part;
  for (const char* p = message->text; *p != '\0'; ++p) {
    // Only % followed by 1..9 is a name; a lone % or %0 is copied as text.
    if (p[0] != '%' || p[1] < '1' || p[1] > '9') {
      part += *p;
      continue;
    }
    if (!part.empty()) OutStr(part.c_str());
    part.clear();
    // %1 takes names[0] and %9 takes names[8]; ++p then skips the digit.
    const size_t which = static_cast<size_t>(p[1] - '1');
    ++p;
    // A name that is no string number ends the message here, the number with it.
    if (which >= names.size() || !IsStringNumber(names.begin()[which])) Fatal("Nested error");
    WriteString(names.begin()[which], 0);
  }
  // Text after the last name is written before the number.
  if (!part.empty()) OutStr(part.c_str());
  OutInt(number);
  Fatal("Nested error");
}
