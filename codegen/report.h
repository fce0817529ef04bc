// Reporters of the code generator whose messages end with a number (an address, a line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "rules/frame.h"

// As ReportMessage: 0 for err <= 0; otherwise a line break, the message err with its names
// ("%1".."%9", string numbers; the rest is left out from the first one that is not), then
// the number in decimal, then "Nested error". A number above the table's gives no message.
int ReportNumbered(const Message* table, size_t count, int32_t err,
                   std::initializer_list<int32_t> names, int32_t number);

template <size_t N>
int ReportNumbered(const Message (&table)[N], int32_t err, std::initializer_list<int32_t> names,
                   int32_t number) {
  return ReportNumbered(table, N, err, names, number);
}
