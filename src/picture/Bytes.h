// What every reader and writer of picture files shares: fields in either byte
// order, and the two read errors (the texts the window's error box shows).
#pragma once

#include <cstddef>
#include <cstdint>

// A file that breaks its format.
[[noreturn]] void ThrowNotValid();
// A file that ends before its format says it does.
[[noreturn]] void ThrowReadError();

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void PutLe16(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t value) {
  PutLe16(p, value);
  PutLe16(p + 2, value >> 16);
}
