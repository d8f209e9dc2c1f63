// Writing gray pixels eight at a time. The kernels produce one value per pixel;
// a one-byte (pf8bit) picture holds it as it is, and every pixel of a 24-bit
// gray picture holds it in all three bytes: building the 24 bytes of eight
// pixels in three words halves the store count of a byte loop; the vector
// paths write sixteen with three shuffles.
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

// Eight values into pixels of kStep bytes (1 or 3) at out.
template <int kStep>
inline void StoreEightValues(uint8_t* out, const uint8_t (&value)[8]) {
  if constexpr (kStep == 3) {
    StoreEightGray(out, value);
  } else {
    std::memcpy(out, value, 8);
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

template <int kStep>
VELMORA_TARGET_SSSE3 inline void StoreSixteenValues(uint8_t* out, __m128i values) {
  if constexpr (kStep == 3) {
    StoreSixteenGray(out, values);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
  }
}

// Byte 0 of each 64-bit half copied across that half (two cells side by side).
VELMORA_TARGET_SSSE3 inline __m128i BroadcastPerCell(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
}
#endif

#ifdef VELMORA_AVX2
// 32 values (pixel order, low lane first) into pixels of kStep bytes at out.
template <int kStep>
VELMORA_TARGET_AVX2 inline void StoreThirtyTwoValues(uint8_t* out, __m256i values) {
  if constexpr (kStep == 3) {
    StoreSixteenGray(out, _mm256_castsi256_si128(values));
    StoreSixteenGray(out + 48, _mm256_extracti128_si256(values, 1));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values);
  }
}

// Byte 0 of each 64-bit quarter copied across it (four cells side by side).
VELMORA_TARGET_AVX2 inline __m256i BroadcastPerCell4(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
}
#endif
