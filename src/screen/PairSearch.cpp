// The exact best pair of a cell, and the palettes' candidate pairs.
#include "screen/PairSearch.h"

#include "platform/Simd.h"

#include <algorithm>
#include <limits>

namespace {

// A pixel's error to an entry is capped here, so a cell's sum over its 64
// pixels fits 32 bits. No value in range comes near it (at most 3 x 4095^2);
// only an ordered threshold's moved value can pass it, for an entry far from
// the pixel on every channel.
constexpr uint32_t kErrorCap = (uint32_t(1) << 26) - 1;

// The exact best pair: every pixel's error to every entry, then each pair's
// sum of the smaller of its members' errors. Written once as plain loops; the
// AVX2 copy below is the same source compiled for wider vectors, so both give
// the same bytes.
// The first pair with the least sum over the pixels (a multiple of 8) of the
// smaller of its members' errors.
using TErrorTable = uint32_t[kMaxEntries][kMaxCellPixels];
template <bool Avx2>
void SearchPairs(const TErrorTable& errors, int pixels, const TEntryPair* pairs, int pairCount,
                 uint32_t& best, int& bestIndex);

template <>
[[gnu::always_inline]] inline void SearchPairs<false>(const TErrorTable& errors, int pixels,
                                                      const TEntryPair* pairs, int pairCount, uint32_t& best,
                                                      int& bestIndex) {
  for (int p = 0; p < pairCount; ++p) {
    const uint32_t* a = errors[pairs[p].first];
    const uint32_t* b = errors[pairs[p].second];
    uint32_t sum = 0;
    for (int i = 0; i < pixels; ++i) {
      sum += a[i] < b[i] ? a[i] : b[i];
    }
    if (sum < best) {
      best = sum;
      bestIndex = p;
    }
  }
}

#ifdef VELMORA_SSSE3
template <>
VELMORA_TARGET_AVX2 void SearchPairs<true>(const TErrorTable& errors, int pixels, const TEntryPair* pairs,
                                           int pairCount, uint32_t& best, int& bestIndex) {
  // Eight pairs at a time: lane j sums pair p + j, so no sum is split across
  // lanes and the first least pair is found lane by lane.
  for (int p0 = 0; p0 < pairCount; p0 += 8) {
    const int count = std::min(8, pairCount - p0);
    alignas(32) uint32_t sums[8];
    for (int j = 0; j < count; ++j) {
      const uint32_t* a = errors[pairs[p0 + j].first];
      const uint32_t* b = errors[pairs[p0 + j].second];
      __m256i acc = _mm256_setzero_si256();
      for (int i = 0; i < pixels; i += 8) {
        acc = _mm256_add_epi32(acc,
                               _mm256_min_epu32(_mm256_load_si256(reinterpret_cast<const __m256i*>(a + i)),
                                                _mm256_load_si256(reinterpret_cast<const __m256i*>(b + i))));
      }
      __m128i h = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
      h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
      h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xB1));
      sums[j] = uint32_t(_mm_cvtsi128_si32(h));
    }
    for (int j = 0; j < count; ++j) {
      if (sums[j] < best) {
        best = sums[j];
        bestIndex = p0 + j;
      }
    }
  }
}
#endif

// N: the cell's pixels where known when compiled (the common 8 x 1), else 0.
template <int C, int N, bool Avx2>
[[gnu::always_inline]] inline TCellChoice ChooseCellBody(const int32_t* xs, int cellPixels,
                                                         const TPalette& palette, const TEntryPair* pairs,
                                                         int pairCount, uint8_t* entries) {
  const int pixels = N > 0 ? N : cellPixels;
  int32_t planes[C][kMaxCellPixels];
  for (int i = 0; i < pixels; ++i) {
    for (int c = 0; c < C; ++c) {
      planes[c][i] = xs[i * C + c];
    }
  }
  alignas(32) TErrorTable errors;
  const int shift = palette.shift;
  for (int k = 0; k < palette.entries; ++k) {
    uint32_t* out = errors[k];
    for (int i = 0; i < pixels; ++i) {
      uint32_t sum = 0;
      for (int c = 0; c < C; ++c) {
        const int32_t diff = planes[c][i] - palette.value[k][c];
        const uint32_t d = uint32_t(diff < 0 ? -diff : diff) >> shift;
        sum += d * d;
      }
      out[i] = sum < kErrorCap ? sum : kErrorCap;
    }
  }
  uint32_t best = std::numeric_limits<uint32_t>::max();
  int bestIndex = 0;
  SearchPairs<Avx2>(errors, pixels, pairs, pairCount, best, bestIndex);
  TCellChoice choice;
  choice.pair = pairs[bestIndex];
  choice.error = best;
  const uint32_t* a = errors[choice.pair.first];
  const uint32_t* b = errors[choice.pair.second];
  for (int i = 0; i < pixels; ++i) {
    entries[i] = b[i] < a[i] ? choice.pair.second : choice.pair.first;
  }
  return choice;
}

template <int C>
TCellChoice ChooseCellPlain(const int32_t* xs, int pixels, const TPalette& palette, const TEntryPair* pairs,
                            int pairCount, uint8_t* entries) {
  return pixels == 8 ? ChooseCellBody<C, 8, false>(xs, pixels, palette, pairs, pairCount, entries)
                     : ChooseCellBody<C, 0, false>(xs, pixels, palette, pairs, pairCount, entries);
}

#ifdef VELMORA_SSSE3
template <int C>
VELMORA_TARGET_AVX2 TCellChoice ChooseCellAvx2(const int32_t* xs, int pixels, const TPalette& palette,
                                               const TEntryPair* pairs, int pairCount, uint8_t* entries) {
  return pixels == 8 ? ChooseCellBody<C, 8, true>(xs, pixels, palette, pairs, pairCount, entries)
                     : ChooseCellBody<C, 0, true>(xs, pixels, palette, pairs, pairCount, entries);
}
#endif

std::vector<TEntryPair> MakePairs(const std::vector<uint8_t>& members, bool skipBlackBlack) {
  std::vector<TEntryPair> pairs;
  for (size_t i = 0; i < members.size(); ++i) {
    for (size_t j = i; j < members.size(); ++j) {
      if (skipBlackBlack && members[i] == 0 && members[j] == 0) {
        continue;
      }
      pairs.push_back(TEntryPair{members[i], members[j]});
    }
  }
  return pairs;
}

const std::vector<uint8_t> kNormalHalf = {0, 1, 2, 3, 4, 5, 6, 7};
const std::vector<uint8_t> kBrightHalf = {0, 8, 9, 10, 11, 12, 13, 14};

}  // namespace

template <int C>
TCellChoice ChooseCell(const int32_t* xs, int pixels, const TPalette& palette,
                       const std::vector<TEntryPair>& pairs, uint8_t* entries, bool avx2) {
#ifdef VELMORA_SSSE3
  if (avx2) {
    return ChooseCellAvx2<C>(xs, pixels, palette, pairs.data(), int(pairs.size()), entries);
  }
#endif
  (void)avx2;
  return ChooseCellPlain<C>(xs, pixels, palette, pairs.data(), int(pairs.size()), entries);
}
template TCellChoice ChooseCell<1>(const int32_t*, int, const TPalette&, const std::vector<TEntryPair>&,
                                   uint8_t*, bool);
template TCellChoice ChooseCell<3>(const int32_t*, int, const TPalette&, const std::vector<TEntryPair>&,
                                   uint8_t*, bool);

const std::vector<TEntryPair>& HalfPairs(bool bright) {
  static const std::vector<TEntryPair> normal = MakePairs(kNormalHalf, false);
  static const std::vector<TEntryPair> brightPairs = MakePairs(kBrightHalf, false);
  return bright ? brightPairs : normal;
}

int BestPairIndex(const uint32_t* errors, int pixels, const TEntryPair* pairs, int pairCount,
                  uint64_t* bestError) {
  uint64_t best = std::numeric_limits<uint64_t>::max();
  int bestIndex = 0;
  for (int p = 0; p < pairCount; ++p) {
    const uint32_t* a = errors + pairs[p].first * pixels;
    const uint32_t* b = errors + pairs[p].second * pixels;
    uint64_t sum = 0;
    for (int i = 0; i < pixels; ++i) {
      sum += std::min(a[i], b[i]);
    }
    if (sum < best) {
      best = sum;
      bestIndex = p;
    }
  }
  if (bestError != nullptr) {
    *bestError = best;
  }
  return bestIndex;
}

const std::vector<TEntryPair>& GrayPairs() {
  static const std::vector<TEntryPair> pairs = MakePairs(kNormalHalf, false);
  return pairs;
}

const std::vector<TEntryPair>& SpectrumPairs(bool brightOnly) {
  static const std::vector<TEntryPair> both = [] {
    std::vector<TEntryPair> pairs = MakePairs(kNormalHalf, false);
    const std::vector<TEntryPair> bright = MakePairs(kBrightHalf, true);
    pairs.insert(pairs.end(), bright.begin(), bright.end());
    return pairs;
  }();
  return brightOnly ? HalfPairs(true) : both;
}

std::vector<TEntryPair> AllowedPairs(const std::vector<TEntryPair>& pairs, TExcluded excluded,
                                     TPairList list) {
  std::vector<TEntryPair> allowed;
  const bool gray = list == TPairList::Gray;
  for (const TEntryPair& pair : pairs) {
    const bool bright = list == TPairList::Bright || (!gray && (pair.first >= 8 || pair.second >= 8));
    const auto out = [&](uint8_t entry) {
      const int colour = gray || entry < 8 ? entry : entry - 7;
      return (excluded >> ((bright ? 8 : 0) + colour) & 1) != 0;
    };
    if (!out(pair.first) && !out(pair.second)) allowed.push_back(pair);
  }
  return allowed;
}

const char* ExcludedProblem(TExcluded excluded) {
  if ((excluded & 0xFF) == 0xFF) return "every colour of the normal half is excluded";
  if ((excluded >> 8 & 0xFF) == 0xFF) return "every colour of the bright half is excluded";
  // A colour is left where either half keeps it.
  const unsigned left = ~(excluded & (excluded >> 8)) & 0xFFu;
  if ((left & (left - 1)) == 0) return "only one colour is left";
  return nullptr;
}
