// The memory floors of the one-pass conversion, on one thread, with streaming
// stores (plain loops where the processor has no vector path).
//
// OnePassFloor: the traffic of the conversion as the program holds its
// images: every byte of the 24-bit source read once (3 bytes a pixel), and one
// byte a pixel written to each of three one-byte images (3 in all): 6 bytes a
// pixel.
//
// TwentyFourBitFloor, the floor of the earlier layout: the source read once and
// written whole to three 24-bit images of its size: 12 bytes a pixel.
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

// One run of pixels: 48 source bytes read, 16 bytes (their combination, so
// that no read is dropped) written to each of a, b and c, streamed where all
// three are 16-byte aligned.
VELMORA_TARGET_SSSE3 inline void ReadThreeWriteOne(const uint8_t* from, uint8_t* a, uint8_t* b, uint8_t* c,
                                                   size_t pixels) {
  const bool aligned =
      ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b) | reinterpret_cast<uintptr_t>(c)) &
       15) == 0;
  size_t x = 0;
  for (; !aligned && x + 16 <= pixels; x += 16) {
    const uint8_t* p = from + 3 * x;
    const __m128i v = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + x), v);
  }
  for (; aligned && x + 16 <= pixels; x += 16) {
    const uint8_t* p = from + 3 * x;
    const __m128i v = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    _mm_stream_si128(reinterpret_cast<__m128i*>(a + x), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(b + x), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(c + x), v);
  }
  for (; x < pixels; ++x) a[x] = b[x] = c[x] = from[3 * x];
}
#endif

// source 24-bit; a, b, c one-byte images of its size.
inline void OnePassFloor(const TBitmap& source, TBitmap& a, TBitmap& b, TBitmap& c) {
  const size_t pixels = size_t(source.Width());
  // Whole rows as one run where the strides allow it (the benchmark's widths).
  const bool flat = a.Stride() == pixels && source.Stride() == 3 * pixels;
  const size_t rows = flat ? 1 : size_t(source.Height());
  const size_t run = flat ? pixels * size_t(source.Height()) : pixels;
#ifdef VELMORA_SSSE3
  if (UseSsse3()) {
    for (size_t y = 0; y < rows; ++y) {
      ReadThreeWriteOne(source.ScanLine(int(y)), a.ScanLine(int(y)), b.ScanLine(int(y)), c.ScanLine(int(y)),
                        run);
    }
    _mm_sfence();
    return;
  }
#endif
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* from = source.ScanLine(int(y));
    uint8_t* to[3] = {a.ScanLine(int(y)), b.ScanLine(int(y)), c.ScanLine(int(y))};
    for (uint8_t* image : to) {
      for (size_t x = 0; x < run; ++x) image[x] = from[3 * x];
    }
  }
}

// The images' pixels start on 64-byte boundaries and hold Stride() * Height()
// bytes each; all four 24-bit.
inline void TwentyFourBitFloor(const TBitmap& source, TBitmap& a, TBitmap& b, TBitmap& c) {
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
