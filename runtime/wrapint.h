// 32-bit wrapping arithmetic: the compiler's ints wrap modulo 2^32, never overflow.
#pragma once
#include <cstdint>

// The sum is taken as uint32_t, where overflow wraps modulo 2^32: WrapAdd(INT32_MAX, 1) gives
// INT32_MIN.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// WrapNeg(INT32_MIN) gives INT32_MIN, without signed overflow.
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline void WrapInc(int32_t& a) { a = WrapAdd(a, 1); }
