// Writing gray pixels eight at a time. The kernels produce one value per pixel
// and every pixel of a gray picture holds it in all three bytes; building the 24
// bytes of eight pixels in three words halves the store count of a byte loop;
// the vector paths write sixteen with three shuffles.
#pragma once

#include "platform/Simd.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Writes value[i] into the three bytes of pixel i (i = 0..7) starting at out.
// Touches exactly 24 bytes, never the byte after the eighth pixel.
inline void StoreEightGray(uint8_t* out, const uint8_t (&value)[8]) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto triple = [](uint8_t v) { return uint64_t(v) * 0x010101u; };
    const uint64_t w0 = triple(value[0]) | triple(value[1]) << 24 | (uint64_t(value[2]) * 0x0101u) << 48;
    const uint64_t w1 =
        uint64_t(value[2]) | triple(value[3]) << 8 | triple(value[4]) << 32 | uint64_t(value[5]) << 56;
    const uint64_t w2 = uint64_t(value[5]) * 0x0101u | triple(value[6]) << 16 | triple(value[7]) << 40;
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 8);
    std::memcpy(out + 16, &w2, 8);
  } else {
    for (int i = 0; i < 8; ++i) {
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = value[i];
    }
  }
}

#ifdef VELMORA_SSSE3
// SpreadControl(reg): byte b of output register reg is the value of pixel
// (16 * reg + b) / 3, so each of 16 values fills its pixel's three bytes.
constexpr std::array<int8_t, 16> SpreadControl(int reg) {
  std::array<int8_t, 16> control{};
  for (int b = 0; b < 16; ++b) {
    control[size_t(b)] = int8_t((16 * reg + b) / 3);
  }
  return control;
}

// Writes each of the 16 values into the three bytes of its pixel at out.
VELMORA_TARGET_SSSE3 inline void StoreSixteenGray(uint8_t* out, __m128i values) {
  static constexpr std::array<int8_t, 16> s0 = SpreadControl(0), s1 = SpreadControl(1), s2 = SpreadControl(2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, LoadControl(s0)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(values, LoadControl(s1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(values, LoadControl(s2)));
}

// Byte 0 of each 64-bit half copied across that half (two cells side by side).
VELMORA_TARGET_SSSE3 inline __m128i BroadcastPerCell(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
}
#endif
