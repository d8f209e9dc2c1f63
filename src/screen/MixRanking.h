// The diffusion's first choice of a cell's pairs: each pair ranked from the
// cell's sums alone, four pairs to a vector (and the gray palette's pairs
// eight to a vector in the AVX2 code). Shared by the diffusion's files only;
// every function that takes a vector type is inlined where it is used, so no
// such value crosses a call between files.
#pragma once

#include "platform/Simd.h"
#include "screen/PairSearch.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The pair for dithering: the one whose mixes come nearest the cell's values,
// from the cell's sums alone. For a pair a, b (d = b - a) the cost is
//   the mean's distance to the segment (the colour the dots mix to at the
//   fraction u that comes nearest the mean: diffused error carries the rest),
// - the variance of the values along d (what the choice between the members
//   reproduces: an edge between the two colours inside the cell),
// + a share of the noise a mix leaves, u (1 - u) |d|^2 (kMixNoise / 16).
// A flat colour between two members so picks that pair, where the
// nearest-member error would pick the nearer member alone and leave the
// diffused error nowhere to go. Values in 12 bits; each pair's reciprocal
// length is taken once, so no pair costs a division.
constexpr int64_t kMixNoise = 2;

// The integer square root, exact: a double holds these values exactly, and an
// integer's root is either whole or far from the next whole number.
inline int64_t SquareRoot(int64_t v) { return int64_t(std::sqrt(double(v))); }

// Four values side by side (GCC's and Clang's vector types: SSE2 in the plain
// code, wider instructions in the AVX2 copy, the same integer results).
#if defined(__GNUC__) && !defined(__clang__)
// A 32-bit build without SSE passes these vectors differently from one with
// it; every function taking them is internal to this file, so no call crosses
// that line.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef int32_t TLanes __attribute__((vector_size(16)));

// e / 2 and e / 4 as C++ divides (towards zero), lane by lane.
inline TLanes Half(TLanes e) { return (e + TLanes((e >> 31) & 1)) >> 1; }
inline TLanes Quarter(TLanes e) { return (e + TLanes((e >> 31) & 3)) >> 2; }
// Written as lane-wise choices, which the compiler makes single instructions
// where the target has them.
inline TLanes Select(TLanes mask, TLanes yes, TLanes no) { return mask ? yes : no; }
inline TLanes MaxLanes(TLanes a, TLanes b) { return a > b ? a : b; }
inline TLanes MinLanes(TLanes a, TLanes b) { return a < b ? a : b; }
inline TLanes AbsLanes(TLanes v) { return v < 0 ? -v : v; }
// Bit t set where lane t of mask (0 or -1 in every lane) is set.
inline unsigned LaneBits(TLanes mask) {
#ifdef __SSE2__
  return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))));
#else
  return unsigned(mask[0] & 1) | unsigned(mask[1] & 2) | unsigned(mask[2] & 4) | unsigned(mask[3] & 8);
#endif
}

struct TMixPair {
  TEntryPair pair{0, 0};
  int32_t a[3] = {};
  int32_t d[3] = {};
  int64_t length = 0;         // |d|^2
  int64_t inverseLength = 0;  // 2^32 / |d|^2, 0 for a single colour
  // The weights of the cell's covariances in the spread along d: d_i d_j,
  // twice for i != j (RankMixPairs's products' order).
  int64_t weight[6] = {};
};

// The pairs' first members, differences and reciprocal lengths also four
// pairs to a vector (the last vector filled with copies of the last pair).
struct TMixLanes {
  TLanes a[3] = {}, d[3] = {};
  TLanes inverseLength = {};
  TLanes coarseLength = {};  // (|d|^2 >> 10) + 1, at least |d|^2 / 2^10
  TLanes real = {};          // -1 in the lanes of real pairs, 0 in the copies
};

// The nearer of a pair's members to v (the second only if strictly nearer),
// by Distance's measure, written out for the diffusion's inner loops.
template <int C>
[[gnu::always_inline]] inline bool SecondNearer(const int32_t* v, const int32_t* a, const int32_t* b) {
  uint32_t da = 0, db = 0;
  for (int c = 0; c < C; ++c) {
    const int32_t xa = v[c] - a[c], xb = v[c] - b[c];
    const uint32_t ea = uint32_t(xa < 0 ? -xa : xa) >> kLinearShift;
    const uint32_t eb = uint32_t(xb < 0 ? -xb : xb) >> kLinearShift;
    da += ea * ea;
    db += eb * eb;
  }
  return db < da;
}

// Whether v takes the second member of the pair (a, b): by SecondNearer, or
// with one channel by the pair's threshold firstUpTo (TGrayMix), the same
// choice in one comparison.
template <int C>
[[gnu::always_inline]] inline bool TakesSecond(const int32_t* v, const int32_t* a, const int32_t* b,
                                               int32_t firstUpTo) {
  if constexpr (C == 1) {
    return v[0] > firstUpTo;
  } else {
    return SecondNearer<C>(v, a, b);
  }
}

// The gray palette's 36 pairs laid out for their exact costs, eight to a
// vector: the 28 pairs of two levels in slots 0..27 (their index order), the
// eight single levels in slots 32..39 (a single level's cost is its distance
// alone, no root). Slots 28..31 hold no pair.
constexpr int kGrayPairs = 36;
constexpr int kGrayTwoLevels = 28;
constexpr int kGraySingles = 32;  // the first single's slot
constexpr int kGraySlots = 40;
struct TGrayMix {
  alignas(32) int32_t a[kGraySlots] = {};
  alignas(32) int32_t d[kGraySlots] = {};
  alignas(32) int32_t inverseLength[kGraySlots] = {};
  alignas(32) int32_t length[kGraySlots] = {};
  alignas(32) int32_t lengthHigh[kGraySlots] = {};  // length >> 16
  alignas(32) int32_t lengthLow[kGraySlots] = {};   // length & 0xFFFF
  uint8_t index[kGraySlots] = {};                   // the slot's pair in GrayPairs()
  TEntryPair pair[kGrayPairs] = {};                 // by index
  // firstUpTo[a][b]: the greatest value that keeps member a rather than b
  // (by SecondNearer), so the choice is one comparison.
  int32_t firstUpTo[8][8] = {};
};

struct TMixPairs {
  std::vector<TMixPair> pairs;
  std::vector<TMixLanes> lanes;
  int channels = 1;
  // One channel: firstUpTo for every pair; the slots only when allGray.
  TGrayMix gray;
  bool allGray = false;  // the gray palette's 36 pairs, none excluded
};

// The pairs laid out for RankPairs, in palette's linear domain.
TMixPairs MakeMixPairs(const TPalette& palette, const std::vector<TEntryPair>& pairs);

// A cell's values (12 bits) as sums: per channel the sum, and the sums of
// products of the channels (0: c0 c0, 1: c1 c1, 2: c2 c2, 3: c0 c1, 4: c0 c2,
// 5: c1 c2).
struct TCellSums {
  int64_t sum[3] = {};
  int64_t product[6] = {};
  int pixels = 0;
};

template <int C>
inline void AddToSums(TCellSums& sums, const int32_t* v) {
  for (int c = 0; c < C; ++c) {
    sums.sum[c] += v[c];
    sums.product[c] += int64_t(v[c]) * v[c];
  }
  if constexpr (C == 3) {
    sums.product[3] += int64_t(v[0]) * v[1];
    sums.product[4] += int64_t(v[0]) * v[2];
    sums.product[5] += int64_t(v[1]) * v[2];
  }
  ++sums.pixels;
}

// The candidates a cell's diffusion is tried with: the pairs of least cost.
constexpr int kCandidates = 4;
struct TCandidates {
  TEntryPair pair[kCandidates] = {};
  int count = 0;
};

// The kCandidates pairs of least cost, least first (the earlier pair first on
// a tie).
// v / n as C++ divides (towards zero); a whole band's count is a constant,
// which spares the division.
inline int64_t DividedByPixels(int64_t v, int64_t n) {
  switch (n) {
    case 8:
      return v / 8;
    case 16:
      return v / 16;
    case 32:
      return v / 32;
    case 64:
      return v / 64;
    default:
      return v / n;
  }
}

template <int C>
[[gnu::always_inline]] inline TCandidates RankMixPairs(const TCellSums& sums, const TMixPairs& mix) {
  const int64_t n = sums.pixels;
  int64_t m[3] = {}, cov[6] = {};
  for (int c = 0; c < C; ++c) {
    m[c] = DividedByPixels(sums.sum[c], n);
  }
  static constexpr int kFirst[6] = {0, 1, 2, 0, 0, 1}, kSecond[6] = {0, 1, 2, 1, 2, 2};
  constexpr int kProducts = C == 3 ? 6 : 1;
  for (int j = 0; j < kProducts; ++j) {
    cov[j] = DividedByPixels(sums.product[j], n) - m[kFirst[j]] * m[kSecond[j]];
  }
  // No pair's spread passes the covariances' largest row sum of magnitudes
  // (a bound on their largest eigenvalue), so a pair whose distance to the
  // mean alone, less that bound, cannot beat the last candidate is out
  // before its spread is formed.
  int64_t spreadBound = 0;
  if constexpr (C == 3) {
    const int64_t row0 = cov[0] + std::abs(cov[3]) + std::abs(cov[4]);
    const int64_t row1 = cov[1] + std::abs(cov[3]) + std::abs(cov[5]);
    const int64_t row2 = cov[2] + std::abs(cov[4]) + std::abs(cov[5]);
    spreadBound = std::max<int64_t>({0, row0, row1, row2});
  } else {
    spreadBound = std::max<int64_t>(0, cov[0]);
  }
  // Each pair's distance from the mean to its segment (cost) and the
  // fraction u of the nearest point, four pairs at a time in 32 bits: values
  // of 13 bits and products of at most 31.
  constexpr int kMaxPairs = 72;
  assert(mix.pairs.size() <= size_t(kMaxPairs));
  alignas(16) int32_t distance[kMaxPairs], fraction[kMaxPairs];
  const TLanes largest = TLanes{} + std::numeric_limits<int32_t>::max();
  TLanes least = largest;
  for (size_t g = 0; g < mix.lanes.size(); ++g) {
    const TMixLanes& l = mix.lanes[g];
    TLanes q[C], s = {};
    for (int c = 0; c < C; ++c) {
      q[c] = int32_t(m[c]) - l.a[c];
      s += q[c] * l.d[c];
    }
    // (s * inverseLength) >> 16 for s >= 0 in pieces of s (11, 8 and 8 bits),
    // each product below 2^31; s < 0 gives 0.
    const TLanes positive = MaxLanes(s, TLanes{});
    const TLanes inv = l.inverseLength;
    TLanes u =
        (positive >> 16) * inv + ((((positive >> 8) & 255) * inv + (((positive & 255) * inv) >> 8)) >> 8);
    u = MinLanes(u, TLanes{} + 65536);
    TLanes cost = {};
    for (int c = 0; c < C; ++c) {
      const TLanes r = q[c] - ((u * l.d[c]) >> 16);
      cost += r * r;
    }
    std::memcpy(distance + 4 * g, &cost, sizeof cost);
    std::memcpy(fraction + 4 * g, &u, sizeof u);
    // A bound above the pair's cost: the noise term is at most (spread +
    // mixed + 2) / 8 and the spread counts against it, so the cost is at most
    // distance + mixed / 8 + 1; mixed from a length rounded up.
    const TLanes mixed = ((((u * (65536 - u)) >> 16) * l.coarseLength) >> 6) + 1;
    const TLanes above = Select(l.real, cost + (mixed >> 3) + 2, largest);
    least = MinLanes(above, least);
  }
  // Each lane's least bound is a different pair's, so the fourth least cost
  // is at most the greatest of them: a pair whose cost, less the spread's
  // bound, passes that is out at once.
  int64_t fourth = least[0];
  for (int t = 1; t < 4; ++t) {
    fourth = std::max<int64_t>(fourth, least[t]);
  }
  TCandidates ranked;
  int64_t costs[kCandidates] = {};
  const auto consider = [&](int index) {
    const TMixPair& p = mix.pairs[size_t(index)];
    int64_t cost = distance[index];
    const bool full = ranked.count == kCandidates;
    if (full && cost - spreadBound >= costs[kCandidates - 1]) {
      return;
    }
    if (p.length != 0) {
      int64_t along = 0;
      for (int j = 0; j < kProducts; ++j) {
        along += p.weight[j] * cov[j];
      }
      const int64_t spread = std::max<int64_t>(0, (along >> 8) * p.inverseLength >> 24);
      // The noise term is never negative (the root is at most the mean of
      // spread and mixed), so a pair whose cost without it cannot beat the
      // last candidate is out without the root.
      if (full && cost - spread >= costs[kCandidates - 1]) {
        return;
      }
      const int64_t u = fraction[index];
      const int64_t mixed = ((u * (65536 - u)) >> 16) * p.length >> 16;
      cost += ((spread + mixed - 2 * SquareRoot(spread * mixed)) * kMixNoise >> 4) - spread;
    }
    if (!full || cost < costs[kCandidates - 1]) {
      int i = std::min(ranked.count, kCandidates - 1);
      for (; i > 0 && cost < costs[i - 1]; --i) {
        costs[i] = costs[i - 1];
        ranked.pair[i] = ranked.pair[i - 1];
      }
      costs[i] = cost;
      ranked.pair[i] = p.pair;
      ranked.count = std::min(ranked.count + 1, kCandidates);
    }
  };
  // The pairs inside that bound as bits (index order), found four at a time.
  const TLanes limit =
      TLanes{} + int32_t(std::min<int64_t>(fourth + spreadBound, std::numeric_limits<int32_t>::max()));
  uint64_t inside[2] = {};
  for (size_t g = 0; g < mix.lanes.size(); ++g) {
    TLanes group;
    std::memcpy(&group, distance + 4 * g, sizeof group);
    inside[g / 16] |= uint64_t(LaneBits((group <= limit) & mix.lanes[g].real)) << (4 * (g % 16));
  }
  for (int word = 0; word < 2; ++word) {
    for (uint64_t bits = inside[word]; bits != 0; bits &= bits - 1) {
      const int index = 64 * word + __builtin_ctzll(bits);
      consider(index);
    }
  }
  return ranked;
}

// The AVX2 code's gray ranking: the same costs as RankMixPairs<1>, but every
// pair's in full (no bounds, no branches), eight pairs to a vector. With one
// channel nearly every pair of a noisy cell passes RankMixPairs's bounds, so
// with wide vectors the costs in full are the cheaper way; the plain code
// keeps the bounds. A cost is below 2^27 in magnitude: a distance of at most
// 2^26, the spread (at most the variance, below 2^26) and the noise (at most
// 2^23).
#ifdef VELMORA_SSSE3
// The spread's products need 64 bits
// (the length times the variance, below 2^50), made of 32 x 32-bit products
// of the even and the odd lanes; the mixed share's product is split at bit 16
// of the length so it fits 32; spread x mixed (below 2^49) and its root are
// exact in doubles.
[[gnu::always_inline]] VELMORA_TARGET_AVX2 inline __m256i Load8(const int32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
// (length x variance >> 8) x inv >> 24 in the even lanes: with x = length x
// variance >> 8 (below 2^42) in halves of 32 bits, (high x inv << 8) +
// (low x inv >> 24).
[[gnu::always_inline]] VELMORA_TARGET_AVX2 inline __m256i EvenSpread(__m256i length, __m256i inv,
                                                                     __m256i variance) {
  const __m256i x = _mm256_srli_epi64(_mm256_mul_epu32(length, variance), 8);
  return _mm256_add_epi64(_mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), inv), 8),
                          _mm256_srli_epi64(_mm256_mul_epu32(x, inv), 24));
}
[[gnu::always_inline]] VELMORA_TARGET_AVX2 inline __m128i Root4(__m128i a, __m128i b) {
  return _mm256_cvttpd_epi32(_mm256_sqrt_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(a), _mm256_cvtepi32_pd(b))));
}

// Slots i..i+7 of pairs of two levels; Upper: lanes 4..7 hold pairs too
// (else their root is left out and their cost means nothing).
template <bool Upper>
[[gnu::always_inline]] VELMORA_TARGET_AVX2 inline __m256i TwoLevelCosts(__m256i mean, __m256i variance,
                                                                        const TGrayMix& gray, int i) {
  const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(255);
  const __m256i whole = _mm256_set1_epi32(65536);
  const __m256i d = Load8(gray.d + i), inv = Load8(gray.inverseLength + i), length = Load8(gray.length + i);
  const __m256i q = _mm256_sub_epi32(mean, Load8(gray.a + i));
  const __m256i positive = _mm256_max_epi32(_mm256_mullo_epi32(q, d), zero);
  const __m256i low = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_and_si256(positive, byte), inv), 8);
  const __m256i middle = _mm256_mullo_epi32(_mm256_and_si256(_mm256_srai_epi32(positive, 8), byte), inv);
  __m256i u = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(positive, 16), inv),
                               _mm256_srai_epi32(_mm256_add_epi32(middle, low), 8));
  u = _mm256_min_epi32(u, whole);
  const __m256i r = _mm256_sub_epi32(q, _mm256_srai_epi32(_mm256_mullo_epi32(u, d), 16));
  const __m256i distance = _mm256_mullo_epi32(r, r);
  const __m256i share = _mm256_srai_epi32(_mm256_mullo_epi32(u, _mm256_sub_epi32(whole, u)), 16);
  const __m256i mixed =
      _mm256_add_epi32(_mm256_mullo_epi32(share, Load8(gray.lengthHigh + i)),
                       _mm256_srai_epi32(_mm256_mullo_epi32(share, Load8(gray.lengthLow + i)), 16));
  const __m256i even = EvenSpread(length, inv, variance);
  const __m256i odd = EvenSpread(_mm256_srli_epi64(length, 32), _mm256_srli_epi64(inv, 32), variance);
  const __m256i spread = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
  const __m128i rootLow = Root4(_mm256_castsi256_si128(spread), _mm256_castsi256_si128(mixed));
  const __m256i root =
      Upper ? _mm256_set_m128i(Root4(_mm256_extracti128_si256(spread, 1), _mm256_extracti128_si256(mixed, 1)),
                               rootLow)
            : _mm256_zextsi128_si256(rootLow);
  // The noise's sum is never negative (the root is at most the mean of
  // spread and mixed), so (sum x kMixNoise) >> 4 is sum >> 3.
  static_assert(kMixNoise == 2, "the noise's shift");
  const __m256i noise =
      _mm256_srai_epi32(_mm256_sub_epi32(_mm256_add_epi32(spread, mixed), _mm256_add_epi32(root, root)), 3);
  return _mm256_add_epi32(distance, _mm256_sub_epi32(noise, spread));
}

// Every slot's cost into costs (slots without a pair: the largest value), and
// as bits the slots whose cost is at most a bound on the fourth least: each
// of four groups of slots holds a pair, and the greatest of the groups' least
// costs is at least four pairs' costs.
VELMORA_TARGET_AVX2 inline uint64_t GrayPairCosts(int32_t m, int32_t cov, const TGrayMix& gray,
                                                  int32_t* costs) {
  static_assert(kGrayTwoLevels == 28 && kGraySingles == 32 && kGraySlots == 40, "the slots' vectors");
  const __m256i mean = _mm256_set1_epi32(m), variance = _mm256_set1_epi32(cov);
  __m256i c[5];
  c[0] = TwoLevelCosts<true>(mean, variance, gray, 0);
  c[1] = TwoLevelCosts<true>(mean, variance, gray, 8);
  c[2] = TwoLevelCosts<true>(mean, variance, gray, 16);
  c[3] = _mm256_blend_epi32(TwoLevelCosts<false>(mean, variance, gray, 24),
                            _mm256_set1_epi32(std::numeric_limits<int32_t>::max()), 0xF0);
  const __m256i q = _mm256_sub_epi32(mean, Load8(gray.a + kGraySingles));
  c[4] = _mm256_mullo_epi32(q, q);
  // Groups of the lanes t and t + 4; the greatest of their least.
  __m256i least =
      _mm256_min_epi32(_mm256_min_epi32(_mm256_min_epi32(c[0], c[1]), _mm256_min_epi32(c[2], c[3])), c[4]);
  __m128i group = _mm_min_epi32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
  group = _mm_max_epi32(group, _mm_shuffle_epi32(group, 0x4E));
  group = _mm_max_epi32(group, _mm_shuffle_epi32(group, 0xB1));
  const __m256i bound = _mm256_broadcastd_epi32(group);
  uint64_t inside = 0;
  for (int v = 0; v < 5; ++v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(costs + 8 * v), c[v]);
    const unsigned above = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(c[v], bound))));
    inside |= uint64_t(~above & 255) << (8 * v);
  }
  return inside;
}

// The kCandidates least costs, as RankMixPairs<1> ranks them: the earlier
// pair first on a tie. Each cost inside the bound becomes a key, cost and
// index, so the slots' order does not matter, kept in order without
// branches.
[[gnu::always_inline]] inline TCandidates RankGrayPairs(const TCellSums& sums, const TGrayMix& gray) {
  const int64_t n = sums.pixels;
  const int64_t m = DividedByPixels(sums.sum[0], n);
  const int64_t cov = DividedByPixels(sums.product[0], n) - m * m;
  assert(cov >= 0 && cov < (int64_t(1) << 26));
  alignas(32) int32_t costs[kGraySlots] = {};
  uint64_t inside = GrayPairCosts(int32_t(m), int32_t(cov), gray, costs);
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  int64_t keys[kCandidates] = {kNone, kNone, kNone, kNone};
  static_assert(kCandidates == 4 && kGrayPairs <= 64, "four keys of six index bits");
  for (; inside != 0; inside &= inside - 1) {
    const int slot = __builtin_ctzll(inside);
    const int64_t key = int64_t(costs[slot]) * 64 + gray.index[slot];
    keys[3] = std::min(keys[3], std::max(keys[2], key));
    keys[2] = std::min(keys[2], std::max(keys[1], key));
    keys[1] = std::min(keys[1], std::max(keys[0], key));
    keys[0] = std::min(keys[0], key);
  }
  TCandidates ranked;
  ranked.count = kCandidates;
  for (int t = 0; t < kCandidates; ++t) {
    assert(keys[t] != kNone);
    ranked.pair[t] = gray.pair[keys[t] & 63];
  }
  return ranked;
}
#endif

template <int C, bool Avx2>
[[gnu::always_inline]] inline TCandidates RankPairs(const TCellSums& sums, const TMixPairs& mix) {
#ifdef VELMORA_SSSE3
  if constexpr (C == 1 && Avx2) {
    if (mix.allGray) return RankGrayPairs(sums, mix.gray);
  }
#endif
  return RankMixPairs<C>(sums, mix);
}
