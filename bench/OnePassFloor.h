// The memory floor of the one-pass conversion: one thread reads every byte of
// source once and writes it to three images of its size, 16 bytes at a time
// with streaming stores (plain copies where the processor has no vector path).
#pragma once

#include "picture/TBitmap.h"
#include "platform/Simd.h"

#include <cstring>

#ifdef VELMORA_SSSE3
VELMORA_TARGET_SSSE3 inline void StreamThree(const uint8_t* from, uint8_t* a, uint8_t* b, uint8_t* c,
                                             size_t bytes) {
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_stream_si128(reinterpret_cast<__m128i*>(a + i), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(b + i), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(c + i), v);
  }
  _mm_sfence();
  std::memcpy(a + i, from + i, bytes - i);
  std::memcpy(b + i, from + i, bytes - i);
  std::memcpy(c + i, from + i, bytes - i);
}
#endif

// The images' pixels start on 64-byte boundaries and hold Stride() * Height()
// bytes each.
inline void OnePassFloor(const TBitmap& source, TBitmap& a, TBitmap& b, TBitmap& c) {
  const size_t bytes = source.Stride() * size_t(source.Height());
#ifdef VELMORA_SSSE3
  if (UseSsse3()) {
    StreamThree(source.ScanLine(0), a.ScanLine(0), b.ScanLine(0), c.ScanLine(0), bytes);
    return;
  }
#endif
  std::memcpy(a.ScanLine(0), source.ScanLine(0), bytes);
  std::memcpy(b.ScanLine(0), source.ScanLine(0), bytes);
  std::memcpy(c.ScanLine(0), source.ScanLine(0), bytes);
}
