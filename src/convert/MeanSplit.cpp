// Mean-split cells: each whole 8 x 1 cell takes the level values of its darkest
// and brightest pixel; a pixel above the cell's integer mean (sum / 8, on the raw
// gray values) takes the bright one, every other pixel the dark one.
//
// The vector path does two cells per step: their 16 gray values in one
// register, sums by SAD, minimum and maximum by three shift-and-compare rounds
// inside each 64-bit half, and the comparison against the mean for all 16; the
// 256-bit path four cells the same way.
#include "convert/CellRows.h"
#include "convert/Kernels.h"
#include "convert/PixelStore.h"
#include "platform/Simd.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

template <int kIn, int kOut>
void ConvertCell(const uint8_t* in, uint8_t* out) {
  int g[8];
  int low = 255;
  int high = 0;
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    g[i] = in[kIn * i];  // the gray value is the first byte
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
  StoreEightValues<kOut>(out, value);
}

template <int kIn, int kOut>
constexpr TCellRow ConvertRowPlain = EachCell<kIn, kOut, ConvertCell<kIn, kOut>>;

#ifdef VELMORA_SSSE3
template <int kIn, int kOut>
VELMORA_TARGET_SSSE3 void ConvertRowSsse3(const uint8_t* in, uint8_t* out, int cells) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i levelBits = _mm_set1_epi8(char(0xE0));
  const __m128i fifteen = _mm_set1_epi8(15);
  int c = 0;
  for (; c + 2 <= cells; c += 2) {
    const __m128i g = LoadSixteenGray<kIn>(in + 8 * kIn * c);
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
    StoreSixteenValues<kOut>(out + 8 * kOut * c,
                             _mm_or_si128(_mm_and_si128(notAbove, dark), _mm_andnot_si128(notAbove, bright)));
  }
  ConvertRowPlain<kIn, kOut>(in + 8 * kIn * c, out + 8 * kOut * c, cells - c);
}
#endif

#ifdef VELMORA_AVX2
// Four cells a step from packed values, as the 128-bit path does two.
template <int kOut>
VELMORA_TARGET_AVX2 void ConvertRowAvx2(const uint8_t* in, uint8_t* out, int cells) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i levelBits = _mm256_set1_epi8(char(0xE0));
  const __m256i fifteen = _mm256_set1_epi8(15);
  int c = 0;
  for (; c + 4 <= cells; c += 4) {
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * c));
    const __m256i mean = _mm256_srli_epi64(_mm256_sad_epu8(g, zero), 3);
    __m256i low = _mm256_min_epu8(g, _mm256_srli_epi64(g, 8));
    low = _mm256_min_epu8(low, _mm256_srli_epi64(low, 16));
    low = _mm256_min_epu8(low, _mm256_srli_epi64(low, 32));
    __m256i high = _mm256_max_epu8(g, _mm256_srli_epi64(g, 8));
    high = _mm256_max_epu8(high, _mm256_srli_epi64(high, 16));
    high = _mm256_max_epu8(high, _mm256_srli_epi64(high, 32));
    const __m256i dark = BroadcastPerCell4(_mm256_or_si256(_mm256_and_si256(low, levelBits), fifteen));
    const __m256i bright = BroadcastPerCell4(_mm256_or_si256(_mm256_and_si256(high, levelBits), fifteen));
    const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_subs_epu8(g, BroadcastPerCell4(mean)), zero);
    StoreThirtyTwoValues<kOut>(out + 8 * kOut * c, _mm256_blendv_epi8(bright, dark, notAbove));
  }
  ConvertRowSsse3<1, kOut>(in + 8 * c, out + 8 * kOut * c, cells - c);
}
#endif

// The conversion's row functions, for CellRowFor.
template <int kIn, int kOut>
struct TRows {
  static constexpr TCellRow Plain = ConvertRowPlain<kIn, kOut>;
#ifdef VELMORA_SSSE3
  static constexpr TCellRow Ssse3 = ConvertRowSsse3<kIn, kOut>;
#endif
#ifdef VELMORA_AVX2
  static constexpr TCellRow Avx2 = ConvertRowAvx2<kOut>;
#endif
};

}  // namespace

void ApplyMeanSplit(const TBitmap& gray, TBitmap& preview) {
  ConvertCellRows(gray, preview,
                  CellRowFor<TRows>(gray.BytesPerPixel(), preview.BytesPerPixel(), VectorCode()));
}

void MeanSplitRow(const uint8_t* values, uint8_t* preview, int cells, int previewStep, TVectorCode code) {
  CellRowFor<TRows>(1, previewStep, code)(values, preview, cells);
}
