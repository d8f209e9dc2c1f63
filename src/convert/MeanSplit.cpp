// Mean-split cells: each whole 8 x 1 cell takes the level values of its darkest
// and brightest pixel; a pixel above the cell's integer mean (sum / 8, on the raw
// gray values) takes the bright one, every other pixel the dark one.
//
// The vector path does two cells per step: their 16 gray values in one
// register, sums by SAD, minimum and maximum by three shift-and-compare rounds
// inside each 64-bit half, and the comparison against the mean for all 16.
#include "convert/CellRows.h"
#include "convert/Kernels.h"
#include "convert/PixelStore.h"
#include "platform/Simd.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

template <int kStep>
void ConvertCell(const uint8_t* in, uint8_t* out) {
  int g[8];
  int low = 255;
  int high = 0;
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    g[i] = in[kStep * i];  // the gray value is the first byte
    low = std::min(low, g[i]);
    high = std::max(high, g[i]);
    sum += g[i];
  }
  const int mean = sum >> 3;  // sum >= 0: the same as sum / 8
  const uint8_t dark = uint8_t(LevelValue(low));
  const uint8_t bright = uint8_t(LevelValue(high));
  uint8_t value[8];
  for (int i = 0; i < 8; ++i) {
    value[i] = g[i] > mean ? bright : dark;
  }
  StoreEightGray(out, value);
}

template <int kStep>
constexpr TCellRow ConvertRowPlain = EachCell<kStep, ConvertCell<kStep>>;

#ifdef VELMORA_SSSE3
template <int kStep>
VELMORA_TARGET_SSSE3 void ConvertRowSsse3(const uint8_t* in, uint8_t* out, int cells) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i levelBits = _mm_set1_epi8(char(0xE0));
  const __m128i fifteen = _mm_set1_epi8(15);
  int c = 0;
  for (; c + 2 <= cells; c += 2) {
    const __m128i g = kStep == 3 ? GatherFirstBytes(in + 24 * c)
                                 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * c));
    const __m128i mean = _mm_srli_epi64(_mm_sad_epu8(g, zero), 3);  // at most 255
    __m128i low = _mm_min_epu8(g, _mm_srli_epi64(g, 8));
    low = _mm_min_epu8(low, _mm_srli_epi64(low, 16));
    low = _mm_min_epu8(low, _mm_srli_epi64(low, 32));
    __m128i high = _mm_max_epu8(g, _mm_srli_epi64(g, 8));
    high = _mm_max_epu8(high, _mm_srli_epi64(high, 16));
    high = _mm_max_epu8(high, _mm_srli_epi64(high, 32));
    // Byte 0 of each half now holds that cell's minimum, maximum and mean.
    const __m128i dark = BroadcastPerCell(_mm_or_si128(_mm_and_si128(low, levelBits), fifteen));
    const __m128i bright = BroadcastPerCell(_mm_or_si128(_mm_and_si128(high, levelBits), fifteen));
    const __m128i notAbove = _mm_cmpeq_epi8(_mm_subs_epu8(g, BroadcastPerCell(mean)), zero);
    StoreSixteenGray(out + 24 * c,
                     _mm_or_si128(_mm_and_si128(notAbove, dark), _mm_andnot_si128(notAbove, bright)));
  }
  ConvertRowPlain<kStep>(in + 8 * kStep * c, out + 24 * c, cells - c);
}
#endif

template <int kStep>
TCellRow RowFunction(bool vector) {
#ifdef VELMORA_SSSE3
  if (vector) {
    return ConvertRowSsse3<kStep>;
  }
#else
  (void)vector;
#endif
  return ConvertRowPlain<kStep>;
}

}  // namespace

void ApplyMeanSplit(const TBitmap& gray, TBitmap& preview) {
  ConvertCellRows(gray, preview, RowFunction<3>(UseSsse3()));
}

void MeanSplitRow(const uint8_t* values, uint8_t* preview, int cells, bool vector) {
  RowFunction<1>(vector)(values, preview, cells);
}
