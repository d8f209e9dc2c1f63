// A preview row's gray values: the first (blue) byte of each pixel, packed.
// The RAW and screen encoders read every preview through this. A one-byte
// (pf8bit) preview's row is its gray values as they stand.
#pragma once

#include "picture/TBitmap.h"
#include "platform/Simd.h"

#include <cstddef>
#include <cstdint>

inline void CopyGrayValuesPlain(const uint8_t* pixels, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; ++x) out[x] = pixels[3 * x];
}

#ifdef VELMORA_SSSE3
VELMORA_TARGET_SSSE3 inline void CopyGrayValuesSsse3(const uint8_t* pixels, size_t count, uint8_t* out) {
  size_t x = 0;
  for (; x + 16 <= count; x += 16) {  // 16 whole pixels: the 48 bytes read are theirs
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), GatherFirstBytes(pixels + 3 * x));
  }
  CopyGrayValuesPlain(pixels + 3 * x, count - x, out + x);
}
#endif

// vector: take the vector path (UseSsse3(), asked once per file).
inline void CopyGrayValues(const uint8_t* pixels, size_t count, uint8_t* out, bool vector) {
#ifdef VELMORA_SSSE3
  if (vector) {
    CopyGrayValuesSsse3(pixels, count, out);
    return;
  }
#else
  (void)vector;
#endif
  CopyGrayValuesPlain(pixels, count, out);
}

// The first count gray values of row y of preview: the row itself where the
// preview holds one byte a pixel, else packed into scratch (count bytes).
inline const uint8_t* GrayValuesOf(const TBitmap& preview, int y, size_t count, uint8_t* scratch,
                                   bool vector) {
  if (preview.PixelFormat() == TPixelFormat::pf8bit) return preview.ScanLine(y);
  CopyGrayValues(preview.ScanLine(y), count, scratch, vector);
  return scratch;
}
