// Functor names by code.
#include "runtime/functors.h"

const char* FunctorName(int32_t code) {
  if (code < FirstFunctorCode || code > LastFunctorCode) return nullptr;
  // Codes between entries, such as 97 or 98, point inside a name and are refused.
  if ((code - FirstFunctorCode) % 3 != 0) return nullptr;
  return &FunctorNames[code - FirstFunctorCode];
}
