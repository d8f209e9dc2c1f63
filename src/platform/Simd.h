// Optional x86 vector paths of the kernels and encoders. They are compiled for
// SSSE3 with a function attribute and chosen at run time, so the build needs no
// target flags (x86-64 and i686 alike), and a processor without SSSE3 (or
// another compiler or architecture) takes the plain code, which gives the same bytes. Every vector
// path asks UseSsse3() once per call; tests flip the one switch below to run
// the same code both ways.
#pragma once

#include <array>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_SSSE3 1
#include <immintrin.h>
#if defined(__i386__)
// 32-bit Windows calls threads and window procedures on 4-byte aligned stacks;
// a vector path realigns its own, so spilled registers stay 16-byte aligned.
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3"), force_align_arg_pointer))
#else
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3")))
#endif
#endif

// True where the vector paths run: the processor has SSSE3 and the plain code
// is not forced.
bool UseSsse3();

// Tests: true makes every kernel and encoder take its plain code, false gives
// the choice back to the processor.
void ForcePlainCodeForTesting(bool plain);

#ifdef VELMORA_SSSE3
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

VELMORA_TARGET_SSSE3 inline __m128i LoadControl(const std::array<int8_t, 16>& control) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data()));
}

// The first bytes (gray values) of the 16 24-bit pixels at p, in pixel order.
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
#endif
