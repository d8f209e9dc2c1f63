// A preview row's gray values: the first (blue) byte of each pixel, packed.
// Both encoders read every preview through this.
#pragma once

#include "platform/Simd.h"

#include <cstddef>
#include <cstdint>

namespace gray_values {
inline void CopyPlain(const uint8_t* pixels, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; ++x) out[x] = pixels[3 * x];
}

#ifdef VELMORA_SSSE3
VELMORA_TARGET_SSSE3 inline void CopySsse3(const uint8_t* pixels, size_t count, uint8_t* out) {
  size_t x = 0;
  for (; x + 16 <= count; x += 16) {  // 16 whole pixels: the 48 bytes read are theirs
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), GatherFirstBytes(pixels + 3 * x));
  }
  CopyPlain(pixels + 3 * x, count - x, out + x);
}
#endif
}  // namespace gray_values

inline void CopyGrayValues(const uint8_t* pixels, size_t count, uint8_t* out) {
#ifdef VELMORA_SSSE3
  if (HasSsse3()) {
    gray_values::CopySsse3(pixels, count, out);
    return;
  }
#endif
  gray_values::CopyPlain(pixels, count, out);
}
