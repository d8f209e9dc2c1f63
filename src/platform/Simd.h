// Optional x86 vector paths of the kernels and encoders. They are compiled for SSSE3 with a
// function attribute and chosen at run time, so the build needs no target flags
// and a processor without SSSE3 (or another compiler or architecture) takes the
// plain code, which gives the same bytes. VELMORA_PLAIN_KERNELS forces the plain
// code (the tests build the kernels both ways).
#pragma once

#include <array>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELMORA_PLAIN_KERNELS)
#define VELMORA_SSSE3 1
#include <immintrin.h>
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3")))

inline bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Byte-shuffle controls for 16 pixels (48 bytes) held in three registers.
// GatherControl(reg, offset): picks byte `offset` (0 blue, 1 green, 2 red) of
// each pixel whose byte lies in register reg into lane j = pixel; -1 clears.
constexpr std::array<int8_t, 16> GatherControl(int reg, int offset) {
  std::array<int8_t, 16> control{};
  for (int j = 0; j < 16; ++j) {
    const int position = 3 * j + offset;
    control[size_t(j)] = int8_t(position / 16 == reg ? position % 16 : -1);
  }
  return control;
}

// SpreadControl(reg): byte b of output register reg is the value of pixel
// (16 * reg + b) / 3, so each of 16 values fills its pixel's three bytes.
constexpr std::array<int8_t, 16> SpreadControl(int reg) {
  std::array<int8_t, 16> control{};
  for (int b = 0; b < 16; ++b) {
    control[size_t(b)] = int8_t((16 * reg + b) / 3);
  }
  return control;
}

VELMORA_TARGET_SSSE3 inline __m128i LoadControl(const std::array<int8_t, 16>& control) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data()));
}

// The first bytes (gray values) of the 16 pixels at p, in pixel order.
VELMORA_TARGET_SSSE3 inline __m128i GatherFirstBytes(const uint8_t* p) {
  static constexpr std::array<int8_t, 16> c0 = GatherControl(0, 0), c1 = GatherControl(1, 0),
                                          c2 = GatherControl(2, 0);
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), LoadControl(c0));
  const __m128i b =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), LoadControl(c1));
  const __m128i c =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), LoadControl(c2));
  return _mm_or_si128(_mm_or_si128(a, b), c);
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
