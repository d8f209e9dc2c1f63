// Dominant-level cells. Each pixel is reduced to its level index; a level that
// at least 3 of the cell's 8 pixels share is dominant (at most two can be). Two
// dominant levels are the cell's pair; one is paired with the cell's extreme
// level farther from it (the lower one on a tie); none leaves the cell's lowest
// and highest level. Each pixel then takes the nearer of the pair, the lower on
// a tie.
//
// Level values are index * 32 + 15, so every comparison and distance of these
// rules comes out the same on indexes, which is how it is worked here: the
// levels present and the dominant levels as bit sets, which select the pair
// from a table. The output of a pixel depends only on its level index and the
// pair, so a table gives, per pair, the eight outputs in one word.
#include "convert/CellRows.h"
#include "convert/Kernels.h"
#include "convert/PixelStore.h"
#include "platform/Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace {

// kPairOutputs[low * 8 + high], byte k: the level value written for a pixel on
// level k when the pair is (low, high), low <= high.
constexpr std::array<uint64_t, 64> MakePairOutputs() {
  std::array<uint64_t, 64> table{};
  for (int low = 0; low < 8; ++low) {
    for (int high = low; high < 8; ++high) {
      uint64_t bytes = 0;
      for (int k = 0; k < 8; ++k) {
        const int chosen = high - k < k - low ? high : low;
        bytes |= uint64_t(chosen * 32 + 15) << (8 * k);
      }
      table[size_t(low * 8 + high)] = bytes;
    }
  }
  return table;
}
constexpr std::array<uint64_t, 64> kPairOutputs = MakePairOutputs();

// The cell's pair as low * 8 + high, from bit k of present (some pixel is on
// level k) and of dominant (at least 3 are).
constexpr int PairOf(uint32_t present, uint32_t dominant) {
  const int lowest = std::countr_zero(present);
  const int highest = std::bit_width(present) - 1;
  if (dominant == 0) {
    return lowest * 8 + highest;
  }
  const int first = std::countr_zero(dominant);
  const int last = std::bit_width(dominant) - 1;
  if (first != last) {
    return first * 8 + last;
  }
  // One dominant level: its partner is the extreme farther from it.
  const int partner = first - lowest >= highest - first ? lowest : highest;
  return std::min(first, partner) * 8 + std::max(first, partner);
}

// The pair is read from a table rather than worked out per cell: a cell has at
// most two dominant levels, so dominant takes one of 1 + 8 + 28 = 37 values,
// numbered by kDominantNumber; kPairs[number * 256 + present] is the pair.
constexpr int kDominantSets = 37;

constexpr std::array<uint8_t, 256> MakeDominantNumbers() {
  std::array<uint8_t, 256> numbers{};
  int next = 0;
  for (uint32_t set = 0; set < 256; ++set) {
    if (std::popcount(set) <= 2) {
      numbers[set] = uint8_t(next++);
    }
  }
  return numbers;
}
constexpr std::array<uint8_t, 256> kDominantNumber = MakeDominantNumbers();

constexpr std::array<uint8_t, kDominantSets * 256> MakePairs() {
  std::array<uint8_t, kDominantSets * 256> pairs{};
  for (uint32_t dominant = 0; dominant < 256; ++dominant) {
    if (std::popcount(dominant) > 2) {
      continue;
    }
    for (uint32_t present = 1; present < 256; ++present) {
      if ((present & dominant) == dominant) {  // other combinations never occur
        pairs[size_t(kDominantNumber[dominant]) * 256 + present] = uint8_t(PairOf(present, dominant));
      }
    }
  }
  return pairs;
}
constexpr std::array<uint8_t, kDominantSets* 256> kPairs = MakePairs();

inline uint64_t OutputsOf(uint32_t present, uint32_t dominant) {
  return kPairOutputs[kPairs[size_t(kDominantNumber[dominant]) * 256 + present]];
}

template <int kIn, int kOut>
void ConvertCell(const uint8_t* in, uint8_t* out) {
  int level[8];
  uint32_t counts = 0;   // 4 bits per level index; a count is at most 8
  uint32_t present = 0;  // bit k: some pixel is on level k
  for (int i = 0; i < 8; ++i) {
    level[i] = in[kIn * i] >> 5;  // the gray value is the first byte
    counts += 1u << (4 * level[i]);
    present |= 1u << level[i];
  }
  // A field of 3..8 plus 5 reaches its top bit, 0..2 plus 5 does not, and
  // nothing carries into the next field (8 + 5 < 16). Then bit 4k + 3 moves
  // to bit k.
  uint32_t dominant = ((counts + 0x55555555u) & 0x88888888u) >> 3;
  dominant = (dominant | dominant >> 3) & 0x03030303u;
  dominant = (dominant | dominant >> 6) & 0x000F000Fu;
  dominant = (dominant | dominant >> 12) & 0xFFu;

  const uint64_t outputs = OutputsOf(present, dominant);
  uint8_t value[8];
  for (int i = 0; i < 8; ++i) {
    value[i] = uint8_t(outputs >> (8 * level[i]));
  }
  StoreEightValues<kOut>(out, value);
}

template <int kIn, int kOut>
constexpr TCellRow ConvertRowPlain = EachCell<kIn, kOut, ConvertCell<kIn, kOut>>;

#ifdef VELMORA_SSSE3
// Two cells per step: per-level counts in the bytes of each 64-bit half, the
// bit sets by compare and movemask, the outputs by a byte shuffle of the pair's
// table word indexed by level.
template <int kIn, int kOut>
VELMORA_TARGET_SSSE3 void ConvertRowSsse3(const uint8_t* in, uint8_t* out, int cells) {
  const __m128i seven = _mm_set1_epi8(7);
  const __m128i two = _mm_set1_epi8(2);
  const __m128i zero = _mm_setzero_si128();
  const __m128i levelsInHalf = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i secondHalf = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
  int c = 0;
  for (; c + 2 <= cells; c += 2) {
    const __m128i g = LoadSixteenGray<kIn>(in + 8 * kIn * c);
    const __m128i level = _mm_and_si128(_mm_srli_epi16(g, 5), seven);
    __m128i counts = zero;
    for (int i = 0; i < 8; ++i) {
      const __m128i pixel = _mm_shuffle_epi8(level, _mm_add_epi8(secondHalf, _mm_set1_epi8(char(i))));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(pixel, levelsInHalf));  // -1 per match
    }
    const uint32_t present = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(counts, zero)));
    const uint32_t dominant = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(counts, two)));
    const uint64_t first = OutputsOf(present & 0xFF, dominant & 0xFF);
    const uint64_t second = OutputsOf(present >> 8, dominant >> 8);
    const __m128i outputs = _mm_set_epi64x(int64_t(second), int64_t(first));
    StoreSixteenValues<kOut>(out + 8 * kOut * c, _mm_shuffle_epi8(outputs, _mm_add_epi8(level, secondHalf)));
  }
  ConvertRowPlain<kIn, kOut>(in + 8 * kIn * c, out + 8 * kOut * c, cells - c);
}
#endif

#ifdef VELMORA_AVX2
// Four cells a step from packed values, as the 128-bit path does two.
template <int kOut>
VELMORA_TARGET_AVX2 void ConvertRowAvx2(const uint8_t* in, uint8_t* out, int cells) {
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i two = _mm256_set1_epi8(2);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i levelsInHalf = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4,
                                                5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i secondHalf = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0,
                                              0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
  int c = 0;
  for (; c + 4 <= cells; c += 4) {
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * c));
    const __m256i level = _mm256_and_si256(_mm256_srli_epi16(g, 5), seven);
    __m256i counts = zero;
    for (int i = 0; i < 8; ++i) {
      const __m256i pixel =
          _mm256_shuffle_epi8(level, _mm256_add_epi8(secondHalf, _mm256_set1_epi8(char(i))));
      counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(pixel, levelsInHalf));
    }
    const uint32_t present = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(counts, zero)));
    const uint32_t dominant = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(counts, two)));
    const __m256i outputs =
        _mm256_setr_epi64x(int64_t(OutputsOf(present & 0xFF, dominant & 0xFF)),
                           int64_t(OutputsOf((present >> 8) & 0xFF, (dominant >> 8) & 0xFF)),
                           int64_t(OutputsOf((present >> 16) & 0xFF, (dominant >> 16) & 0xFF)),
                           int64_t(OutputsOf(present >> 24, dominant >> 24)));
    StoreThirtyTwoValues<kOut>(out + 8 * kOut * c,
                               _mm256_shuffle_epi8(outputs, _mm256_add_epi8(level, secondHalf)));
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

void ApplyDominant(const TBitmap& gray, TBitmap& preview) {
  ConvertCellRows(gray, preview,
                  CellRowFor<TRows>(gray.BytesPerPixel(), preview.BytesPerPixel(), VectorCode()));
}

void DominantRow(const uint8_t* values, uint8_t* preview, int cells, int previewStep, TVectorCode code) {
  CellRowFor<TRows>(1, previewStep, code)(values, preview, cells);
}
