// Grayscale with brightness and contrast.
//
// Pass 1 weighs each pixel as S (GrayFormula.h), rounds S / 7, adds
// B - kOffsetRange and clamps to 0..255; the exact 64-bit sum of those values
// gives the integer mean. Pass 2 stretches every value v around the mean:
// trunc(f * (v - mean)) + mean, clamped, with f = exp((C - kOffsetRange) / 75).
//
// Both passes depend on a pixel only through S (0..kMaxWeighted), so one call builds a
// table of pass-1 values and, once the mean is known, a table of final values;
// the factor and the products are the same doubles as a per-pixel loop would
// compute, so the bytes are identical. The plain path weighs the source again
// in pass 2. The vector path of ApplyGrayscale keeps the pass-1 values of a
// row, one byte each, in the last third of that row of gray, which pass 2
// reads back just ahead of where it writes (the row's 3 * width bytes end
// after them); FinalGrayValues weighs the source again and looks the stretch
// up at once. A one-byte (pf8bit) gray picture takes the sum of pass 1 and
// then FinalGrayValues straight into its rows. The 256-bit paths do the same
// on 32 pixels: each 128-bit lane holds the 16 pixels the 128-bit path would.
//
// The stretch itself is a double-precision product, which no narrower vector
// arithmetic reproduces for every setting; but for most settings a 16-bit
// fixed-point product gives every one of the 256 values of the table, which
// SetStretch checks. FinalGrayValues then computes the stretch (a few
// operations on 16 pixels) instead of looking it up (up to 16 shuffles of
// table slices), and looks it up where the check fails.
#include "convert/GrayRows.h"
#include "convert/Kernels.h"
#include "convert/PixelStore.h"
#include "platform/Simd.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

inline uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Sum of the pass-1 values of one row.
uint32_t BrightenedSumPlain(const uint8_t* in, int width, const uint8_t* brightened) {
  uint32_t sum = 0;  // at most 255 * kMaxDimension
  for (int x = 0; x < width; ++x) {
    sum += brightened[Weighted(in + 3 * x)];
  }
  return sum;
}

void WriteRowPlain(const uint8_t* in, uint8_t* out, int width, const uint8_t* finalGray) {
  int x = 0;
  for (; x <= width - 8; x += 8) {
    uint8_t value[8];
    for (int i = 0; i < 8; ++i) {
      value[i] = finalGray[Weighted(in + 3 * (x + i))];
    }
    StoreEightGray(out + 3 * x, value);
  }
  for (; x < width; ++x) {
    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = finalGray[Weighted(in + 3 * x)];
  }
}

void FinalGrayValuesPlain(const uint8_t* in, int width, const uint8_t* finalGray, uint8_t* values) {
  for (int x = 0; x < width; ++x) {
    values[x] = finalGray[Weighted(in + 3 * x)];
  }
}

uint32_t KeptSumPlain(const uint8_t* in, int width, const uint8_t* brightened, uint8_t* kept) {
  uint32_t sum = 0;
  for (int x = 0; x < width; ++x) {
    kept[x] = brightened[Weighted(in + 3 * x)];
    sum += kept[x];
  }
  return sum;
}

void StretchedValuesPlain(const uint8_t* kept, int width, const uint8_t* stretched, uint8_t* values) {
  for (int x = 0; x < width; ++x) {
    values[x] = stretched[kept[x]];
  }
}

#ifdef VELMORA_SSSE3
// Shuffle control that takes, for the 8 pixels from firstPixel of a 48-byte
// group, byte `low` and byte `high` (-1: none) of each pixel into its 16-bit
// lane, from the group's register reg; bytes in the other registers are cleared.
constexpr std::array<int8_t, 16> PairControl(int reg, int firstPixel, int low, int high) {
  std::array<int8_t, 16> control{};
  const auto pick = [reg](int position) { return int8_t(position / 16 == reg ? position % 16 : -1); };
  for (int j = 0; j < 8; ++j) {
    const int pixel = 3 * (firstPixel + j);
    control[size_t(2 * j)] = pick(pixel + low);
    control[size_t(2 * j + 1)] = high < 0 ? int8_t(-1) : pick(pixel + high);
  }
  return control;
}

// Pass-1 values of 8 pixels in 16-bit lanes, from the two registers a, b (the
// group's registers regA, regA + 1) that hold them. Blue and green weighed by
// a multiply-add of blue-green byte pairs, plus red weighed; the rounded
// division is the high half of a product with kWeightReciprocal, exact for
// every sum (GrayFormula.h checks it).
VELMORA_TARGET_SSSE3 inline __m128i RedWeighed(__m128i red) {
  if constexpr (kRedWeight == 1) {
    return red;
  } else {
    return _mm_mullo_epi16(red, _mm_set1_epi16(kRedWeight));
  }
}

template <int kRegA, int kFirstPixel>
VELMORA_TARGET_SSSE3 inline __m128i BrightenEight(__m128i a, __m128i b, __m128i offset) {
  static constexpr std::array<int8_t, 16> blueGreenA = PairControl(kRegA, kFirstPixel, 0, 1),
                                          blueGreenB = PairControl(kRegA + 1, kFirstPixel, 0, 1),
                                          redA = PairControl(kRegA, kFirstPixel, 2, -1),
                                          redB = PairControl(kRegA + 1, kFirstPixel, 2, -1);
  const __m128i blueGreen = _mm_or_si128(_mm_shuffle_epi8(a, LoadControl(blueGreenA)),
                                         _mm_shuffle_epi8(b, LoadControl(blueGreenB)));
  const __m128i red =
      _mm_or_si128(_mm_shuffle_epi8(a, LoadControl(redA)), _mm_shuffle_epi8(b, LoadControl(redB)));
  const __m128i s =
      _mm_add_epi16(_mm_maddubs_epi16(blueGreen, _mm_set1_epi16(kBlueGreenWeights)), RedWeighed(red));
  return _mm_add_epi16(_mm_mulhi_epu16(_mm_add_epi16(s, _mm_set1_epi16(kWeightSum / 2)),
                                       _mm_set1_epi16(int16_t(kWeightReciprocal))),
                       offset);
}

// Pass-1 values of the 16 pixels at p; the packing saturates to 0..255, which
// is the clamp.
VELMORA_TARGET_SSSE3 inline __m128i BrightenSixteen(const uint8_t* p, __m128i offset) {
  const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i in2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  return _mm_packus_epi16(BrightenEight<0, 0>(in0, in1, offset), BrightenEight<1, 8>(in1, in2, offset));
}

// The low 32 bits of each 64-bit lane (the 32-bit move exists on i686 too).
VELMORA_TARGET_SSSE3 inline uint32_t HorizontalSum(__m128i sums) {
  return uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// Pass 1 of a row: returns the sum, and leaves the values of the first
// width / 16 * 16 pixels at out + 2 * width.
VELMORA_TARGET_SSSE3 uint32_t BrightenRowSsse3(const uint8_t* in, uint8_t* out, int width,
                                               const uint8_t* brightened, int offset) {
  const __m128i offsets = _mm_set1_epi16(int16_t(offset));
  __m128i sums = _mm_setzero_si128();
  uint8_t* kept = out + 2 * size_t(width);
  int x = 0;
  for (; x <= width - 16; x += 16) {
    const __m128i v = BrightenSixteen(in + 3 * x, offsets);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + x), v);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(v, _mm_setzero_si128()));
  }
  return HorizontalSum(sums) + BrightenedSumPlain(in + 3 * x, width - x, brightened);
}

VELMORA_TARGET_SSSE3 uint32_t BrightenedSumSsse3(const uint8_t* in, int width, const uint8_t* brightened,
                                                 int offset) {
  const __m128i offsets = _mm_set1_epi16(int16_t(offset));
  __m128i sums = _mm_setzero_si128();
  int x = 0;
  for (; x <= width - 16; x += 16) {
    sums = _mm_add_epi64(sums, _mm_sad_epu8(BrightenSixteen(in + 3 * x, offsets), _mm_setzero_si128()));
  }
  return HorizontalSum(sums) + BrightenedSumPlain(in + 3 * x, width - x, brightened);
}

// The stretch of 16 pass-1 values, a 256-entry lookup as shuffles of 16-entry
// slices: for the slice t, v - 16t is 0..15 inside it, and outside it the
// saturating add sets the top bit, which makes the shuffle give 0. Slices of
// zeros at the bottom need no shuffle, and slices of 255 at the top one
// comparison (strong contrast clamps much of the range). The stretch stays a
// table lookup: it is a double-precision product that no narrower vector
// arithmetic reproduces for every setting.
struct TStretchSlices {
  VELMORA_TARGET_SSSE3 explicit TStretchSlices(const TGrayTables& tables)
      : first(tables.firstSlice),
        top(tables.topSlice),
        identity(tables.identity),
        topStart(_mm_set1_epi8(char(16 * (tables.topSlice & 15)))) {
    for (int t = first; t < top; ++t) {
      table[t] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.stretched + 16 * t));
    }
  }
  VELMORA_TARGET_SSSE3 __m128i operator()(__m128i v) const {
    if (identity) {
      return v;
    }
    // From 16 * top on, 255: all ones where max(v, 16 * top) is v.
    __m128i value = top < 16 ? _mm_cmpeq_epi8(_mm_max_epu8(v, topStart), v) : _mm_setzero_si128();
    __m128i index = _mm_sub_epi8(v, _mm_set1_epi8(char(16 * first)));
    for (int t = first; t < top; ++t) {
      value = _mm_or_si128(value, _mm_shuffle_epi8(table[t], _mm_adds_epu8(index, _mm_set1_epi8(0x70))));
      index = _mm_sub_epi8(index, _mm_set1_epi8(16));
    }
    return value;
  }
  int first, top;
  bool identity;
  __m128i topStart;
  __m128i table[16];
};

// The arithmetic stretch of 8 pass-1 values in 16-bit lanes, before their
// clamp (BrightenEight's): the packing that follows clamps the result.
struct TStretchArithmetic {
  VELMORA_TARGET_SSSE3 explicit TStretchArithmetic(const TGrayTables& tables)
      : mean(_mm_set1_epi16(int16_t(tables.mean))),
        whole(_mm_set1_epi16(int16_t(tables.whole))),
        fraction(_mm_set1_epi16(int16_t(uint16_t(tables.fraction)))),
        hasWhole(tables.whole != 0) {}
  VELMORA_TARGET_SSSE3 __m128i operator()(__m128i v) const {
    v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
    const __m128i d = _mm_sub_epi16(v, mean);
    const __m128i a = _mm_abs_epi16(d);
    __m128i t = _mm_mulhi_epu16(a, fraction);
    if (hasWhole) t = _mm_add_epi16(t, _mm_mullo_epi16(a, whole));
    return _mm_add_epi16(mean, _mm_sign_epi16(t, d));
  }
  __m128i mean, whole, fraction;
  bool hasWhole;
};

VELMORA_TARGET_SSSE3 inline __m128i StretchSixteen(const uint8_t* p, __m128i offset,
                                                   const TStretchArithmetic& stretch) {
  const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i in2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  return _mm_packus_epi16(stretch(BrightenEight<0, 0>(in0, in1, offset)),
                          stretch(BrightenEight<1, 8>(in1, in2, offset)));
}

// Pass 2 of a row from the values pass 1 left. Writing pixels x..x+15 ends at
// byte 3x + 47, before the values still to be read (from 2 * width + x + 16)
// while x <= width - 16.
VELMORA_TARGET_SSSE3 void WriteRowSsse3(const uint8_t* in, uint8_t* out, int width,
                                        const TGrayTables& tables) {
  const TStretchSlices stretch(tables);
  const uint8_t* kept = out + 2 * size_t(width);
  int x = 0;
  for (; x <= width - 16; x += 16) {
    StoreSixteenGray(out + 3 * x, stretch(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + x))));
  }
  WriteRowPlain(in + 3 * x, out + 3 * x, width - x, tables.finalGray);
}

VELMORA_TARGET_SSSE3 void FinalGrayValuesSsse3(const uint8_t* in, int width, const TGrayTables& tables,
                                               uint8_t* values) {
  const __m128i offsets = _mm_set1_epi16(int16_t(tables.offset));
  int x = 0;
  if (tables.arithmetic && !tables.identity) {
    const TStretchArithmetic stretch(tables);
    for (; x <= width - 16; x += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), StretchSixteen(in + 3 * x, offsets, stretch));
    }
    FinalGrayValuesPlain(in + 3 * x, width - x, tables.finalGray, values + x);
    return;
  }
  const TStretchSlices stretch(tables);
  for (; x <= width - 16; x += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), stretch(BrightenSixteen(in + 3 * x, offsets)));
  }
  FinalGrayValuesPlain(in + 3 * x, width - x, tables.finalGray, values + x);
}
VELMORA_TARGET_SSSE3 uint32_t KeptSumSsse3(const uint8_t* in, int width, const uint8_t* brightened,
                                           int offset, uint8_t* kept) {
  const __m128i offsets = _mm_set1_epi16(int16_t(offset));
  __m128i sums = _mm_setzero_si128();
  int x = 0;
  for (; x <= width - 16; x += 16) {
    const __m128i v = BrightenSixteen(in + 3 * x, offsets);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + x), v);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(v, _mm_setzero_si128()));
  }
  return HorizontalSum(sums) + KeptSumPlain(in + 3 * x, width - x, brightened, kept + x);
}

VELMORA_TARGET_SSSE3 void StretchedValuesSsse3(const uint8_t* kept, int width, const TGrayTables& tables,
                                               uint8_t* values) {
  int x = 0;
  if (tables.arithmetic) {
    const TStretchArithmetic stretch(tables);
    for (; x <= width - 16; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x),
                       _mm_packus_epi16(stretch(_mm_unpacklo_epi8(v, _mm_setzero_si128())),
                                        stretch(_mm_unpackhi_epi8(v, _mm_setzero_si128()))));
    }
  } else {
    const TStretchSlices stretch(tables);
    for (; x <= width - 16; x += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x),
                       stretch(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + x))));
    }
  }
  StretchedValuesPlain(kept + x, width - x, tables.stretched, values + x);
}
#endif

#ifdef VELMORA_AVX2
VELMORA_TARGET_AVX2 inline __m256i RedWeighed2(__m256i red) {
  if constexpr (kRedWeight == 1) {
    return red;
  } else {
    return _mm256_mullo_epi16(red, _mm256_set1_epi16(kRedWeight));
  }
}

template <int kRegA, int kFirstPixel>
VELMORA_TARGET_AVX2 inline __m256i BrightenEight2(__m256i a, __m256i b, __m256i offset) {
  static constexpr std::array<int8_t, 16> blueGreenA = PairControl(kRegA, kFirstPixel, 0, 1),
                                          blueGreenB = PairControl(kRegA + 1, kFirstPixel, 0, 1),
                                          redA = PairControl(kRegA, kFirstPixel, 2, -1),
                                          redB = PairControl(kRegA + 1, kFirstPixel, 2, -1);
  const __m256i blueGreen = _mm256_or_si256(_mm256_shuffle_epi8(a, LoadControl2(blueGreenA)),
                                            _mm256_shuffle_epi8(b, LoadControl2(blueGreenB)));
  const __m256i red =
      _mm256_or_si256(_mm256_shuffle_epi8(a, LoadControl2(redA)), _mm256_shuffle_epi8(b, LoadControl2(redB)));
  const __m256i s = _mm256_add_epi16(_mm256_maddubs_epi16(blueGreen, _mm256_set1_epi16(kBlueGreenWeights)),
                                     RedWeighed2(red));
  return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(s, _mm256_set1_epi16(kWeightSum / 2)),
                                             _mm256_set1_epi16(int16_t(kWeightReciprocal))),
                          offset);
}

// Pass-1 values of the 32 pixels at p, in pixel order (the low lane pixels
// 0..15).
VELMORA_TARGET_AVX2 inline __m256i BrightenThirtyTwo(const uint8_t* p, __m256i offset) {
  const __m256i in0 = LoadLanes(p, p + 48);
  const __m256i in1 = LoadLanes(p + 16, p + 64);
  const __m256i in2 = LoadLanes(p + 32, p + 80);
  return _mm256_packus_epi16(BrightenEight2<0, 0>(in0, in1, offset), BrightenEight2<1, 8>(in1, in2, offset));
}

VELMORA_TARGET_AVX2 uint32_t BrightenedSumAvx2(const uint8_t* in, int width, const uint8_t* brightened,
                                               int offset) {
  const __m256i offsets = _mm256_set1_epi16(int16_t(offset));
  __m256i sums = _mm256_setzero_si256();
  int x = 0;
  for (; x <= width - 32; x += 32) {
    sums = _mm256_add_epi64(sums,
                            _mm256_sad_epu8(BrightenThirtyTwo(in + 3 * x, offsets), _mm256_setzero_si256()));
  }
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return HorizontalSum(half) + BrightenedSumPlain(in + 3 * x, width - x, brightened);
}

// The stretch of 32 values, as TStretchSlices does 16.
struct TStretchSlices2 {
  VELMORA_TARGET_AVX2 explicit TStretchSlices2(const TGrayTables& tables)
      : first(tables.firstSlice),
        top(tables.topSlice),
        identity(tables.identity),
        topStart(_mm256_set1_epi8(char(16 * (tables.topSlice & 15)))) {
    for (int t = first; t < top; ++t) {
      table[t] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.stretched + 16 * t)));
    }
  }
  VELMORA_TARGET_AVX2 __m256i operator()(__m256i v) const {
    if (identity) {
      return v;
    }
    __m256i value = top < 16 ? _mm256_cmpeq_epi8(_mm256_max_epu8(v, topStart), v) : _mm256_setzero_si256();
    __m256i index = _mm256_sub_epi8(v, _mm256_set1_epi8(char(16 * first)));
    for (int t = first; t < top; ++t) {
      value = _mm256_or_si256(value,
                              _mm256_shuffle_epi8(table[t], _mm256_adds_epu8(index, _mm256_set1_epi8(0x70))));
      index = _mm256_sub_epi8(index, _mm256_set1_epi8(16));
    }
    return value;
  }
  int first, top;
  bool identity;
  __m256i topStart;
  __m256i table[16];
};

// TStretchArithmetic on 16 lanes.
struct TStretchArithmetic2 {
  VELMORA_TARGET_AVX2 explicit TStretchArithmetic2(const TGrayTables& tables)
      : mean(_mm256_set1_epi16(int16_t(tables.mean))),
        whole(_mm256_set1_epi16(int16_t(tables.whole))),
        fraction(_mm256_set1_epi16(int16_t(uint16_t(tables.fraction)))),
        hasWhole(tables.whole != 0) {}
  VELMORA_TARGET_AVX2 __m256i operator()(__m256i v) const {
    v = _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
    const __m256i d = _mm256_sub_epi16(v, mean);
    const __m256i a = _mm256_abs_epi16(d);
    __m256i t = _mm256_mulhi_epu16(a, fraction);
    if (hasWhole) t = _mm256_add_epi16(t, _mm256_mullo_epi16(a, whole));
    return _mm256_add_epi16(mean, _mm256_sign_epi16(t, d));
  }
  __m256i mean, whole, fraction;
  bool hasWhole;
};

VELMORA_TARGET_AVX2 void FinalGrayValuesAvx2(const uint8_t* in, int width, const TGrayTables& tables,
                                             uint8_t* values) {
  const __m256i offsets = _mm256_set1_epi16(int16_t(tables.offset));
  int x = 0;
  if (tables.arithmetic && !tables.identity) {
    const TStretchArithmetic2 stretch(tables);
    for (; x <= width - 32; x += 32) {
      const uint8_t* p = in + 3 * x;
      const __m256i in0 = LoadLanes(p, p + 48);
      const __m256i in1 = LoadLanes(p + 16, p + 64);
      const __m256i in2 = LoadLanes(p + 32, p + 80);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x),
                          _mm256_packus_epi16(stretch(BrightenEight2<0, 0>(in0, in1, offsets)),
                                              stretch(BrightenEight2<1, 8>(in1, in2, offsets))));
    }
    FinalGrayValuesSsse3(in + 3 * x, width - x, tables, values + x);
    return;
  }
  const TStretchSlices2 stretch(tables);
  for (; x <= width - 32; x += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x),
                        stretch(BrightenThirtyTwo(in + 3 * x, offsets)));
  }
  FinalGrayValuesSsse3(in + 3 * x, width - x, tables, values + x);
}

VELMORA_TARGET_AVX2 uint32_t KeptSumAvx2(const uint8_t* in, int width, const uint8_t* brightened, int offset,
                                         uint8_t* kept) {
  const __m256i offsets = _mm256_set1_epi16(int16_t(offset));
  __m256i sums = _mm256_setzero_si256();
  int x = 0;
  for (; x <= width - 32; x += 32) {
    const __m256i v = BrightenThirtyTwo(in + 3 * x, offsets);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept + x), v);
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(v, _mm256_setzero_si256()));
  }
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return HorizontalSum(half) + KeptSumSsse3(in + 3 * x, width - x, brightened, offset, kept + x);
}

// Unpacking each lane's bytes to 16 bits and packing them back keeps their order.
VELMORA_TARGET_AVX2 void StretchedValuesAvx2(const uint8_t* kept, int width, const TGrayTables& tables,
                                             uint8_t* values) {
  int x = 0;
  if (tables.arithmetic) {
    const TStretchArithmetic2 stretch(tables);
    for (; x <= width - 32; x += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x),
                          _mm256_packus_epi16(stretch(_mm256_unpacklo_epi8(v, _mm256_setzero_si256())),
                                              stretch(_mm256_unpackhi_epi8(v, _mm256_setzero_si256()))));
    }
  } else {
    const TStretchSlices2 stretch(tables);
    for (; x <= width - 32; x += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x),
                          stretch(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept + x))));
    }
  }
  StretchedValuesSsse3(kept + x, width - x, tables, values + x);
}
#endif

// The vector paths' arithmetic stretch (TStretchArithmetic), in plain code.
int ArithmeticStretch(int v, int mean, int whole, int fraction) {
  const int d = v - mean;
  const int a = std::abs(d);
  const int t = a * whole + ((a * fraction) >> 16);
  return std::clamp(mean + (d < 0 ? -t : t), 0, 255);
}

// Picks whole and fraction (factor in 16.16 fixed point, rounded down or up)
// where they give every byte of the table; the 16-bit lanes hold
// |d| * whole + 255 + mean for whole < 120.
void SetArithmeticStretch(TGrayTables& tables, int mean, double factor) {
  tables.arithmetic = false;
  if (!(factor >= 0) || factor >= 120 || mean < 0 || mean > 255) return;
  const int whole = int(factor);
  const double fixed = (factor - whole) * 65536;
  for (const double candidate : {std::floor(fixed), std::ceil(fixed)}) {
    const int fraction = int(candidate);
    if (fraction < 0 || fraction > 65535) continue;
    bool exact = true;
    for (int g = 0; g < 256 && exact; ++g) {
      exact = ArithmeticStretch(g, mean, whole, fraction) == tables.stretched[g];
    }
    if (exact) {
      tables.arithmetic = true;
      tables.mean = mean;
      tables.whole = whole;
      tables.fraction = fraction;
      return;
    }
  }
}

}  // namespace

void SetBrightness(TGrayTables& tables, int brightness) {
  // Any offset beyond +-256 clamps every value the same way; bounding the
  // settings first keeps the arithmetic defined for any argument.
  tables.offset = std::clamp(brightness, kOffsetRange - 256, kOffsetRange + 256) - kOffsetRange;
  for (int s = 0; s <= kMaxWeighted; ++s) {
    tables.brightened[s] = ClampByte(WeightedGray(s) + tables.offset);
  }
}

void SetStretch(TGrayTables& tables, int mean, int contrast) {
  const double factor = std::exp((double(contrast) - kOffsetRange) * (1.0 / 75));
  for (int g = 0; g < 256; ++g) {
    const int d = g - mean;
    const double product = factor * d;
    // Products beyond +-256 clamp like any larger value; testing before the
    // conversion keeps it defined whatever contrast is passed.
    int v;
    if (d == 0) {
      v = mean;
    } else if (product >= 256) {
      v = 255;
    } else if (product <= -256) {
      v = 0;
    } else {
      v = int(product) + mean;  // truncates toward zero
    }
    tables.stretched[g] = ClampByte(v);
  }
  for (int s = 0; s <= kMaxWeighted; ++s) {
    tables.finalGray[s] = tables.stretched[tables.brightened[s]];
  }

  const uint8_t* stretched = tables.stretched;
  const auto all = [stretched](int t, uint8_t v) {
    return std::all_of(stretched + 16 * t, stretched + 16 * t + 16, [v](uint8_t e) { return e == v; });
  };
  tables.firstSlice = 0;
  tables.topSlice = 16;
  while (tables.firstSlice < 16 && all(tables.firstSlice, 0)) {
    ++tables.firstSlice;
  }
  while (tables.topSlice > tables.firstSlice && all(tables.topSlice - 1, 255)) {
    --tables.topSlice;
  }
  // At the neutral contrast the stretch is the identity (the factor is exactly 1).
  tables.identity = true;
  for (int g = 0; g < 256; ++g) {
    tables.identity = tables.identity && stretched[g] == g;
  }
  SetArithmeticStretch(tables, mean, factor);
}

uint64_t BrightenedSum(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code) {
#ifdef VELMORA_AVX2
  if (code >= TVectorCode::Avx2) {
    return BrightenedSumAvx2(in, width, tables.brightened, tables.offset);
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    return BrightenedSumSsse3(in, width, tables.brightened, tables.offset);
  }
#else
  (void)code;
#endif
  return BrightenedSumPlain(in, width, tables.brightened);
}

void FinalGrayValues(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code,
                     uint8_t* values) {
#ifdef VELMORA_AVX2
  if (code >= TVectorCode::Avx2) {
    FinalGrayValuesAvx2(in, width, tables, values);
    return;
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    FinalGrayValuesSsse3(in, width, tables, values);
    return;
  }
#else
  (void)code;
#endif
  FinalGrayValuesPlain(in, width, tables.finalGray, values);
}

uint64_t BrightenedSumKept(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code,
                           uint8_t* kept) {
#ifdef VELMORA_AVX2
  if (code >= TVectorCode::Avx2) {
    return KeptSumAvx2(in, width, tables.brightened, tables.offset, kept);
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    return KeptSumSsse3(in, width, tables.brightened, tables.offset, kept);
  }
#else
  (void)code;
#endif
  return KeptSumPlain(in, width, tables.brightened, kept);
}

void StretchedValues(const uint8_t* kept, int width, const TGrayTables& tables, TVectorCode code,
                     uint8_t* values) {
  if (tables.identity) {
    if (values != kept) std::memmove(values, kept, size_t(std::max(width, 0)));
    return;
  }
#ifdef VELMORA_AVX2
  if (code >= TVectorCode::Avx2) {
    StretchedValuesAvx2(kept, width, tables, values);
    return;
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    StretchedValuesSsse3(kept, width, tables, values);
    return;
  }
#else
  (void)code;
#endif
  StretchedValuesPlain(kept, width, tables.stretched, values);
}

void ApplyGrayscale(const TBitmap& source, TBitmap& gray, int brightness, int contrast) {
  assert(gray.Width() == source.Width() && gray.Height() == source.Height());
  assert(&gray != &source);
  const int width = source.Width();
  const int height = source.Height();
  if (width <= 0 || height <= 0) {
    return;  // no pixels, no mean
  }
  TGrayTables tables;
  SetBrightness(tables, brightness);

  if (gray.PixelFormat() == TPixelFormat::pf8bit) {
    const TVectorCode code = VectorCode();
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
      sum += BrightenedSum(source.ScanLine(y), width, tables, code);
    }
    SetStretch(tables, int(sum / (uint64_t(width) * uint64_t(height))), contrast);
    for (int y = 0; y < height; ++y) {
      FinalGrayValues(source.ScanLine(y), width, tables, code, gray.ScanLine(y));
    }
    return;
  }

  const bool vector = UseSsse3();
  (void)vector;  // no vector path on some targets
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
#ifdef VELMORA_SSSE3
    if (vector) {
      sum += BrightenRowSsse3(source.ScanLine(y), gray.ScanLine(y), width, tables.brightened, tables.offset);
      continue;
    }
#endif
    sum += BrightenedSumPlain(source.ScanLine(y), width, tables.brightened);
  }
  SetStretch(tables, int(sum / (uint64_t(width) * uint64_t(height))), contrast);

  for (int y = 0; y < height; ++y) {
#ifdef VELMORA_SSSE3
    if (vector) {
      WriteRowSsse3(source.ScanLine(y), gray.ScanLine(y), width, tables);
      continue;
    }
#endif
    WriteRowPlain(source.ScanLine(y), gray.ScanLine(y), width, tables.finalGray);
  }
}
