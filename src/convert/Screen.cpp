// Best-pair cells, ordered dithering and cell-aware error diffusion for the
// gray and the Spectrum palettes (see Screen.h).
//
// Every choice works on an error table: for each palette entry, each pixel's
// squared distance to it, summed over the channels. Gray values without
// dithering are compared as they are (0..255); everything else in linear light
// (0..65535), whose distances are shifted right by 4 first so a cell of 64
// pixels sums in 64 bits with room and each entry fits 32 bits.
#include "convert/Screen.h"

#include "convert/Kernels.h"
#include "convert/Palette.h"
#include "convert/Refine.h"
#include "platform/Simd.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxCellPixels = 64;
constexpr int kMaxEntries = 15;
constexpr int kLinearShift = 4;
constexpr int32_t kLinearMax = 65535;
// Diffused values of 8 x 1 cells may leave the range by this much: a colour
// the cell's pair reaches only on average keeps its error, while a saturated
// area cannot pile error up without bound. Taller cells get half of it: a
// cell's one pair shows less of what its rows ask, and the error it leaves,
// carried along whole rows, pushes the cells after it onto wild pairs; half
// still keeps a flat area's mean.
constexpr int32_t kCarryMargin = 32768;
inline int32_t CarryMargin(int cellHeight) { return cellHeight == 1 ? kCarryMargin : kCarryMargin / 2; }
inline int32_t Clamped(int32_t v, int32_t margin) { return std::clamp(v, -margin, kLinearMax + margin); }

// The Bayer 8 x 8 threshold map, values 0..63.
constexpr std::array<std::array<uint8_t, 8>, 8> MakeBayer() {
  std::array<std::array<uint8_t, 8>, 8> map{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit-reversed interleave of x ^ y and y.
      const int a = x ^ y;
      const int b = y;
      map[size_t(y)][size_t(x)] = uint8_t(((a & 1) << 5) | ((b & 1) << 4) | ((a & 2) << 2) | ((b & 2) << 1) |
                                          ((a & 4) >> 1) | ((b & 4) >> 2));
    }
  }
  return map;
}
constexpr auto kBayer = MakeBayer();

// part(0..parts-1), on the pool's threads where there is one; every part
// writes its own rows, so the result never depends on the threads.
template <class Part>
void RunParts(TWorkerPool* pool, int parts, Part& part) {
  if (pool != nullptr && pool->Threads() > 1 && parts > 1) {
    pool->Run(parts, part);
  } else {
    for (int i = 0; i < parts; ++i) {
      part(i);
    }
  }
}

// A palette in the working domain: entries x channels values.
struct TPalette {
  int entries = 0;
  int channels = 1;
  int shift = 0;
  int32_t value[kMaxEntries][3] = {};
};

TPalette GrayValuePalette() {
  TPalette palette;
  palette.entries = 8;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = LevelValue(32 * k);
  }
  return palette;
}

TPalette GrayLinearPalette() {
  TPalette palette;
  palette.entries = 8;
  palette.shift = kLinearShift;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = kLinearLight[LevelValue(32 * k)];
  }
  return palette;
}

// Channels red, green, blue; entry 0 black, 1..7 normal, 8..14 bright.
// linear: in linear light, else the colours' bytes as they are.
TPalette SpectrumPalette(bool linear) {
  TPalette palette;
  palette.entries = kMaxEntries;
  palette.channels = 3;
  palette.shift = linear ? kLinearShift : 0;
  const auto value = [linear](uint8_t v) { return linear ? kLinearLight[v] : int32_t(v); };
  for (int e = 1; e < kMaxEntries; ++e) {
    const bool bright = e >= 8;
    const TRgb rgb = SpectrumRgb(bright ? e - 7 : e, bright);
    palette.value[e][0] = value(rgb.red);
    palette.value[e][1] = value(rgb.green);
    palette.value[e][2] = value(rgb.blue);
  }
  return palette;
}

inline uint32_t Distance(const int32_t* x, const int32_t* entry, int channels, int shift) {
  uint32_t sum = 0;
  for (int c = 0; c < channels; ++c) {
    const uint32_t d = uint32_t(std::abs(x[c] - entry[c])) >> shift;
    sum += d * d;
  }
  return sum;
}

// The cell's values xs (pixels x channels) into entries (one per pixel);
// returns the pair and its error.
struct TCellChoice {
  TEntryPair pair{0, 0};
  uint64_t error = 0;
};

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
#if defined(__i386__)
#define VELMORA_TARGET_AVX2 __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define VELMORA_TARGET_AVX2 __attribute__((target("avx2")))
#endif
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

// The vector copy where the processor has AVX2 and the tests' limit allows
// it.
bool UseAvx2() {
#ifdef VELMORA_SSSE3
  static const bool has = __builtin_cpu_supports("avx2");
  return has && VectorCode() >= TVectorCode::Avx2;
#else
  return false;
#endif
}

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

// The greatest value x at which SecondNearer keeps the first of the levels a,
// b (a <= b): the second is nearer from some point between them on, and for
// every x past b (levels are more than 16 apart). Levels alike: never.
int32_t FirstUpTo(int32_t a, int32_t b) {
  if (a == b) {
    return std::numeric_limits<int32_t>::max();
  }
  assert(a < b && b - a >= 16);
  int32_t low = a, high = b;  // SecondNearer at high, not at low
  while (high - low > 1) {
    const int32_t x = low + (high - low) / 2;
    (SecondNearer<1>(&x, &a, &b) ? high : low) = x;
  }
  return low;
}

struct TMixPairs {
  std::vector<TMixPair> pairs;
  std::vector<TMixLanes> lanes;
  int channels = 1;
  TGrayMix gray;  // one channel only
};

TMixPairs MakeMixPairs(const TPalette& palette, const std::vector<TEntryPair>& pairs) {
  TMixPairs mix;
  mix.channels = palette.channels;
  for (const TEntryPair& pair : pairs) {
    TMixPair m;
    m.pair = pair;
    for (int c = 0; c < palette.channels; ++c) {
      m.a[c] = palette.value[pair.first][c] >> kLinearShift;
      m.d[c] = (palette.value[pair.second][c] >> kLinearShift) - m.a[c];
      m.length += int64_t(m.d[c]) * m.d[c];
    }
    m.inverseLength = m.length == 0 ? 0 : (int64_t(1) << 32) / m.length;
    static constexpr int kFirst[6] = {0, 1, 2, 0, 0, 1}, kSecond[6] = {0, 1, 2, 1, 2, 2};
    for (int j = 0; j < (palette.channels == 3 ? 6 : 1); ++j) {
      m.weight[j] = (j < 3 ? 1 : 2) * int64_t(m.d[kFirst[j]]) * m.d[kSecond[j]];
    }
    mix.pairs.push_back(m);
  }
  mix.lanes.resize((mix.pairs.size() + 3) / 4);
  for (size_t i = 0; i < 4 * mix.lanes.size(); ++i) {
    const TMixPair& m = mix.pairs[std::min(i, mix.pairs.size() - 1)];
    TMixLanes& lanes = mix.lanes[i / 4];
    for (int c = 0; c < 3; ++c) {
      lanes.a[c][i % 4] = m.a[c];
      lanes.d[c][i % 4] = m.d[c];
    }
    // Below 2^19: the nearest levels of the gray palette are the closest pair.
    assert(m.inverseLength < (1 << 19));
    lanes.inverseLength[i % 4] = int32_t(m.inverseLength);
    lanes.coarseLength[i % 4] = int32_t((m.length >> 10) + 1);
    lanes.real[i % 4] = i < mix.pairs.size() ? -1 : 0;
  }
  if (mix.channels == 1) {
    assert(mix.pairs.size() == size_t(kGrayPairs));
    TGrayMix& gray = mix.gray;
    int twoLevels = 0, singles = kGraySingles;
    for (int i = 0; i < kGrayPairs; ++i) {
      const TMixPair& m = mix.pairs[size_t(i)];
      const int slot = m.length == 0 ? singles++ : twoLevels++;
      gray.pair[i] = m.pair;
      gray.index[slot] = uint8_t(i);
      gray.a[slot] = m.a[0];
      gray.d[slot] = m.d[0];
      gray.inverseLength[slot] = int32_t(m.inverseLength);
      gray.length[slot] = int32_t(m.length);
      gray.lengthHigh[slot] = int32_t(m.length >> 16);
      gray.lengthLow[slot] = int32_t(m.length & 0xFFFF);
      assert(m.pair.second < 8);
      gray.firstUpTo[m.pair.first][m.pair.second] =
          FirstUpTo(palette.value[m.pair.first][0], palette.value[m.pair.second][0]);
    }
    assert(twoLevels == kGrayTwoLevels && singles == kGraySlots);
  }
  return mix;
}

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
    return RankGrayPairs(sums, mix.gray);
  }
#endif
  return RankMixPairs<C>(sums, mix);
}

// The diffusion's weights (Sierra's light kernel, serpentine): half of a
// pixel's error to the next pixel along the row, a quarter to the pixel below
// the one before it, the rest to the pixel below. Shorter than
// Floyd-Steinberg's, it keeps more of the error inside a cell's own row.
struct TShares {
  int32_t ahead, belowBehind, below;
};
inline TShares Shares(int32_t e) {
  const int32_t ahead = e / 2, belowBehind = e / 4;
  return TShares{ahead, belowBehind, e - ahead - belowBehind};  // the whole error passes on
}

// The cell's pair: the candidate that best shows a cell whose values at the
// scan's entry are cell (rows x 8 pixels x C, clamped): the cell is diffused on
// its own with the pair, and the result measured by what a blur sees: the
// squared sum of the differences (the cell's mean colour, the error it passes
// on), weighted four times so a flat area keeps its mean, plus the sum of their
// squares (the noise within the cell). Values in 12 bits; the earlier
// candidate wins a tie. The candidates' trials run side by side, one lane each;
// every lane's trial is the whole cell, so the least cost is the one trials run
// one by one would find.
static_assert(kCandidates == 4, "one lane per candidate");

// What the trials of a cell of one row leave in every lane: each pixel's
// choice (-1: the second member), the shares the row passes below (pixels -1
// to 8 of the cell) and the one it passes along. Where no value of the cell
// was clamped at its entry, the chosen lane's trial is the diffusion itself.
template <int C>
struct TRowTrials {
  TLanes second[8];
  TLanes below[8 + 2][C];
  TLanes ahead[C];
};

struct TDiffusionChoice {
  TEntryPair pair{0, 0};
  int lane = 0;
};

template <int C, bool Avx2>
[[gnu::always_inline]] inline TDiffusionChoice ChooseDiffusionPair(const int32_t* cell, int rows, int y0,
                                                                   const TPalette& palette,
                                                                   const TCellSums& sums,
                                                                   const TMixPairs& mix, int32_t margin,
                                                                   TRowTrials<C>* kept) {
  constexpr int T = kCandidates;
  const TCandidates candidates = RankPairs<C, Avx2>(sums, mix);
  TLanes a[C], b[C], a12[C], b12[C];
  TLanes firstUpTo = {};  // one channel: the second member past this
  for (int t = 0; t < T; ++t) {
    const TEntryPair pair = candidates.pair[std::min(t, candidates.count - 1)];
    for (int c = 0; c < C; ++c) {
      a[c][t] = palette.value[pair.first][c];
      b[c][t] = palette.value[pair.second][c];
    }
    if constexpr (C == 1) {
      firstUpTo[t] = mix.gray.firstUpTo[pair.first][pair.second];
    }
  }
  for (int c = 0; c < C; ++c) {
    a12[c] = a[c] >> kLinearShift;
    b12[c] = b[c] >> kLinearShift;
  }
  const TLanes low = TLanes{} - margin, high = TLanes{} + (kLinearMax + margin);
  // Row r + 1 as the rows above left it; the error along the row is carried
  // in ahead instead.
  TLanes under[2][8 + 2][C];
  for (auto& pixel : under[0]) {
    for (TLanes& lanes : pixel) {
      lanes = TLanes{};
    }
  }
  int64_t meanDiff[C][T] = {};
  int64_t noise[T] = {};
  for (int r = 0; r < rows; ++r) {
    const int dir = (y0 + r) % 2 == 0 ? 1 : -1;
    const int32_t* at = cell + 8 * r * C;
    // Pixel j at [j + 1]: the shares that fall outside the cell land at the
    // ends, which nobody reads.
    TLanes(&from)[8 + 2][C] = under[r & 1];
    TLanes(&to)[8 + 2][C] = under[(r + 1) & 1];
    for (auto& pixel : to) {
      for (TLanes& lanes : pixel) {
        lanes = TLanes{};
      }
    }
    TLanes ahead[C] = {};
    // A row's sums fit 32 bits: 8 pixels of C channels of at most 13 bits.
    TLanes rowNoise = {};
    TLanes rowMean[C] = {};
    for (int s = 0; s < 8; ++s) {
      const int j = dir > 0 ? s : 7 - s;
      TLanes v[C];
      TLanes second;
      if constexpr (C == 1) {
        // The threshold lies inside the clamp's range, so the unclamped
        // value compares alike, and the clamp is off the choice's path.
        const TLanes x = at[j] + from[j + 1][0] + ahead[0];
        second = x > firstUpTo;
        v[0] = MinLanes(MaxLanes(x, low), high);
      } else {
        TLanes da = {}, db = {};
        for (int c = 0; c < C; ++c) {
          TLanes x = at[j * C + c] + from[j + 1][c] + ahead[c];
          x = MinLanes(MaxLanes(x, low), high);
          v[c] = x;
          const TLanes ea = AbsLanes(x - a[c]) >> kLinearShift;
          const TLanes eb = AbsLanes(x - b[c]) >> kLinearShift;
          da += ea * ea;
          db += eb * eb;
        }
        second = db < da;
      }
      if (kept != nullptr) {
        kept->second[j] = second;
      }
      for (int c = 0; c < C; ++c) {
        const TLanes chosen = Select(second, b[c], a[c]);
        const TLanes d = (at[j * C + c] >> kLinearShift) - Select(second, b12[c], a12[c]);
        rowMean[c] += d;
        rowNoise += d * d;
        const TLanes e = v[c] - chosen;
        const TLanes half = Half(e), quarter = Quarter(e);
        ahead[c] = half;
        to[j + 1][c] += e - half - quarter;
        to[j + 1 - dir][c] += quarter;
      }
    }
    for (int t = 0; t < T; ++t) {
      noise[t] += rowNoise[t];
      for (int c = 0; c < C; ++c) {
        meanDiff[c][t] += rowMean[c][t];
      }
    }
    if (kept != nullptr) {
      std::copy_n(&to[0][0], (8 + 2) * C, &kept->below[0][0]);
      std::copy_n(ahead, C, kept->ahead);
    }
  }
  // How well each pair shows the cell: the squared sum of the differences,
  // weighted four times, plus the sum of their squares.
  TDiffusionChoice best{candidates.pair[0], 0};
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  for (int t = 0; t < candidates.count; ++t) {
    int64_t cost = noise[t];
    for (int c = 0; c < C; ++c) {
      cost += 4 * meanDiff[c][t] * meanDiff[c][t];
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = TDiffusionChoice{candidates.pair[t], t};
    }
  }
  return best;
}

// Bytes of -1 where bit j of the index is set, one row of 8 per index.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeBitBytes() {
  std::array<std::array<uint8_t, 8>, 256> bytes{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int j = 0; j < 8; ++j) {
      bytes[size_t(bits)][size_t(j)] = uint8_t(bits >> j & 1 ? 0xFF : 0);
    }
  }
  return bytes;
}
constexpr auto kBitBytes = MakeBitBytes();

// One gray cell of 8 x 1 as ChooseDiffusionPair tries it and keeps the chosen
// trial, written out for one row and one channel: a cell's row is its
// diffusion, so the trial's shares below stay in registers, and the
// differences it is judged by are summed from each lane's count and sum of
// the values that take the second member. What the chosen trial leaves:
struct TGrayCellResult {
  TEntryPair pair{0, 0};
  uint8_t entries[8] = {};
  int32_t below[8 + 2] = {};  // pixels -1..8 of the row below
  int32_t ahead = 0;          // to the pixel after the cell along the scan
};

template <int Dir>
[[gnu::always_inline]] inline void TrialGrayRow(const int32_t* at, const int32_t* at12, TLanes a, TLanes b,
                                                TLanes firstUpTo, TLanes low, TLanes high,
                                                TLanes (&below)[8 + 2], TLanes& ahead, TLanes& count,
                                                TLanes& secondSum, TLanes& bits) {
  for (int s = 0; s < 8; ++s) {
    const int j = Dir > 0 ? s : 7 - s;
    const TLanes x = at[j] + ahead;
    const TLanes second = x > firstUpTo;
    const TLanes e = MinLanes(MaxLanes(x, low), high) - Select(second, b, a);
    const TLanes sign = e >> 31;
    const TLanes half = (e - sign) >> 1;           // Half(e)
    const TLanes quarter = (e + (sign & 3)) >> 2;  // Quarter(e)
    ahead = half;
    below[j + 1] += e - half - quarter;
    below[j + 1 - Dir] += quarter;
    count -= second;
    secondSum += second & at12[j];
    bits |= second & (1 << j);
  }
}

// false where a value of the cell needs the clamp at the entry (the trial
// then is not the diffusion): nothing is done.
template <bool Avx2>
[[gnu::always_inline]] inline bool TryGrayCell(const int32_t* from, int dir, const TPalette& palette,
                                               const TMixPairs& mix, int32_t margin,
                                               TGrayCellResult& result) {
  int32_t at[8], at12[8];
  int32_t differ = 0, sum = 0, squares = 0;
  for (int j = 0; j < 8; ++j) {
    at[j] = Clamped(from[j], margin);
    differ |= at[j] ^ from[j];
    at12[j] = at[j] >> kLinearShift;
    sum += at12[j];
    squares += at12[j] * at12[j];  // below 2^26 each
  }
  if (differ != 0) {
    return false;
  }
  TCellSums sums;
  sums.sum[0] = sum;
  sums.product[0] = squares;
  sums.pixels = 8;
  const TCandidates candidates = RankPairs<1, Avx2>(sums, mix);
  TLanes a, b, firstUpTo;
  for (int t = 0; t < kCandidates; ++t) {
    const TEntryPair pair = candidates.pair[t];
    a[t] = palette.value[pair.first][0];
    b[t] = palette.value[pair.second][0];
    firstUpTo[t] = mix.gray.firstUpTo[pair.first][pair.second];
  }
  const TLanes low = TLanes{} - margin, high = TLanes{} + (kLinearMax + margin);
  TLanes below[8 + 2] = {}, ahead = {}, count = {}, secondSum = {}, bits = {};
  if (dir > 0) {
    TrialGrayRow<1>(at, at12, a, b, firstUpTo, low, high, below, ahead, count, secondSum, bits);
  } else {
    TrialGrayRow<-1>(at, at12, a, b, firstUpTo, low, high, below, ahead, count, secondSum, bits);
  }
  // The differences d = at12 - chosen12 summed, and their squares summed,
  // from the counts: every term stays within 2^31.
  const TLanes a12 = a >> kLinearShift, b12 = b >> kLinearShift;
  const TLanes firstCount = 8 - count;
  const TLanes mean = sum - (count * b12 + firstCount * a12);
  const TLanes noise =
      squares - 2 * (b12 * secondSum + a12 * (sum - secondSum)) + count * b12 * b12 + firstCount * a12 * a12;
  int t = 0;
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  for (int lane = 0; lane < kCandidates; ++lane) {
    const int64_t cost = int64_t(noise[lane]) + 4 * int64_t(mean[lane]) * mean[lane];
    if (cost < bestCost) {
      bestCost = cost;
      t = lane;
    }
  }
  result.pair = candidates.pair[t];
  uint64_t mask, firsts, seconds;
  std::memcpy(&mask, kBitBytes[size_t(bits[t])].data(), 8);
  firsts = result.pair.first * uint64_t(0x0101010101010101);
  seconds = result.pair.second * uint64_t(0x0101010101010101);
  const uint64_t chosen = (mask & seconds) | (~mask & firsts);
  std::memcpy(result.entries, &chosen, 8);
  for (int i = 0; i < 8 + 2; ++i) {
    result.below[i] = below[i][t];
  }
  result.ahead = ahead[t];
  return true;
}

// Entries to what the screen holds.
// A cell whose pixels all take one member shows that member alone.
TEntryPair UsedPair(TEntryPair pair, const uint8_t* entries, int pixels) {
  if (std::all_of(entries, entries + pixels, [&](uint8_t e) { return e == entries[0]; })) {
    pair.first = pair.second = entries[0];
  }
  return pair;
}

void StoreGrayCell(TScreen& screen, int cx, int y0, int rows, TEntryPair pair, const uint8_t* entries) {
  pair = UsedPair(pair, entries, 8 * rows);
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{pair.second, pair.first, false};
  for (int r = 0; r < rows; ++r) {
    std::copy_n(entries + 8 * r, 8, &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)]);
  }
}

inline uint8_t EntryColour(uint8_t entry) { return entry >= 8 ? uint8_t(entry - 7) : entry; }

void StoreSpectrumCell(TScreen& screen, int cx, int y0, int rows, const TEntryPair& chosen, bool brightOnly,
                       const uint8_t* entries) {
  // The half stays the chosen pair's (black alone is in both).
  const TEntryPair pair = UsedPair(chosen, entries, 8 * rows);
  const uint8_t a = EntryColour(pair.first);
  const uint8_t b = EntryColour(pair.second);
  const bool bright = brightOnly || chosen.first >= 8 || chosen.second >= 8;
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{std::max(a, b), std::min(a, b), bright};
  for (int r = 0; r < rows; ++r) {
    uint8_t* out = &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)];
    for (int j = 0; j < 8; ++j) {
      out[j] = EntryColour(entries[8 * r + j]);
    }
  }
}

void ResizeScreen(TScreen& screen, int width, int height, int cellHeight) {
  assert(ValidCellHeight(cellHeight));
  screen.width = std::max(width, 0) / 8 * 8;
  screen.height = screen.width == 0 ? 0 : std::max(height, 0);
  screen.cellHeight = cellHeight;
  screen.pixels.assign(size_t(screen.width) * size_t(screen.height), 0);
  screen.cells.assign(size_t(screen.CellRows()) * size_t(screen.CellColumns()), TCellAttribute{});
}

// The source's values in the working domain, one row at a time.
struct TGrayRows {
  const TGrayPlane& plane;
  static constexpr int kChannels = 1;
  void Linear(int y, int width, int32_t* out) const {
    for (int x = 0; x < width; ++x) {
      out[x] = kLinearLight[plane.At(x, y)];
    }
  }
};
struct TColourRows {
  const TBitmap& picture;
  static constexpr int kChannels = 3;
  void Linear(int y, int width, int32_t* out) const {
    const uint8_t* in = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      out[3 * x] = kLinearLight[in[3 * x + 2]];
      out[3 * x + 1] = kLinearLight[in[3 * x + 1]];
      out[3 * x + 2] = kLinearLight[in[3 * x]];
    }
  }
};

// Error diffusion runs in stripes of rows that do not wait for each other (a
// serpentine row starts where the one above ended, so rows cannot overlap),
// so they can run side by side: each stripe first diffuses WarmRows rows
// above it and keeps only its own, so the error it starts with is about the
// one a single pass would carry there. The stripes are set by the screen
// alone (four to a 192-row colour screen), never by the threads. Longer
// warm-ups were measured to show no better (seen PSNR).
// Rows of warm-up: two rows of cells, at least 16 rows.
int WarmRows(int cellHeight) { return std::max(16, 2 * cellHeight); }

constexpr int kStripeRows = 48;
// A gray screen of up to kShortStripeScreen rows goes in stripes of 16 rows
// (twelve to a 192-row screen), so its diffusion takes about the time of 32
// rows, for twice the rows diffused in all (so on a single thread the taller
// cells take about 1.2 to 1.3 times as long): the photos' mean seen PSNR moved
// by -0.03 to +0.06 dB across the cell heights against stripes of 48. Taller
// screens have stripes enough for the threads at 48 rows, each warm-up a
// smaller share.
constexpr int kShortStripeRows = 16;
constexpr int kShortStripeScreen = 256;
inline int GrayStripeRows(int height) {
  return height <= kShortStripeScreen ? kShortStripeRows : kStripeRows;
}

// Error diffusion over rows yFirst..yEnd-1 of the screen's whole cells,
// serpentine by the row's number; cells of rows from yKeep on are written by
// store(cx, y0, rows, pair, entries). yFirst and yKeep are multiples of 8.
template <bool Avx2, class Rows, class Store>
[[gnu::always_inline]] inline void DiffuseStripeBody(const Rows& source, TScreen& screen,
                                                     const TPalette& palette, const TMixPairs& mix,
                                                     int yFirst, int yKeep, int yEnd, Store& store) {
  constexpr int C = Rows::kChannels;
  const int width = screen.width;
  const int k = screen.cellHeight;
  const int columns = screen.CellColumns();
  const size_t rowValues = size_t(width) * C;
  const int32_t margin = CarryMargin(k);
  // Rows 0..k-1: the band of cells; row k: the next band's first row, which
  // the band's last row passes error into. One pixel more at each end takes
  // the shares that fall outside the picture, so no pixel tests its place.
  const size_t stride = rowValues + 2 * C;
  std::vector<int32_t> rows(size_t(k + 1) * stride);
  const auto row = [&](int r) { return rows.data() + size_t(r) * stride + C; };
  std::vector<TEntryPair> cellPair(static_cast<size_t>(columns));
  std::vector<uint8_t> cellEntries(size_t(columns) * kMaxCellPixels);
  TRowTrials<C> trials;
  source.Linear(yFirst, width, row(0));
  for (int y0 = yFirst; y0 < yEnd; y0 += k) {
    const int bandRows = std::min(k, yEnd - y0);
    for (int r = 1; r <= bandRows && y0 + r < yEnd; ++r) {
      source.Linear(y0 + r, width, row(r));
    }
    for (int r = 0; r < bandRows; ++r) {
      const int y = y0 + r;
      const int dir = y % 2 == 0 ? 1 : -1;
      int32_t* here = row(r);
      // Past the stripe's last row the shares below go to a row nobody reads.
      int32_t* next = row(r + 1);
      for (int32_t* edge : {here - C, here + rowValues, next - C, next + rowValues}) {
        std::fill_n(edge, C, 0);
      }
      for (int n = 0; n < columns; ++n) {
        const int cx = dir > 0 ? n : columns - 1 - n;
        uint8_t* entries = &cellEntries[size_t(cx) * kMaxCellPixels + size_t(8 * r)];
        if constexpr (C == 1) {
          TGrayCellResult fast;
          if (k == 1 && TryGrayCell<Avx2>(here + 8 * cx, dir, palette, mix, margin, fast)) {
            cellPair[size_t(cx)] = fast.pair;
            std::copy_n(fast.entries, 8, entries);
            int32_t* q = next + ptrdiff_t(8 * cx) - 1;
            for (int i = 0; i < 8 + 2; ++i) {
              q[i] += fast.below[i];
            }
            here[dir > 0 ? ptrdiff_t(8 * cx + 8) : ptrdiff_t(8 * cx) - 1] += fast.ahead;
            continue;
          }
        }
        if (r == 0) {
          // Entering the cell: its pair from its values as they stand.
          TCellSums sums;
          int32_t cell[kMaxCellPixels * C];
          bool clamped = false;
          for (int rr = 0; rr < bandRows; ++rr) {
            const int32_t* from = row(rr) + size_t(8 * cx) * C;
            for (int j = 0; j < 8; ++j) {
              int32_t v[C];
              for (int c = 0; c < C; ++c) {
                cell[(8 * rr + j) * C + c] = Clamped(from[j * C + c], margin);
                clamped |= cell[(8 * rr + j) * C + c] != from[j * C + c];
                v[c] = cell[(8 * rr + j) * C + c] >> kLinearShift;
              }
              AddToSums<C>(sums, v);
            }
          }
          const TDiffusionChoice choice = ChooseDiffusionPair<C, Avx2>(cell, bandRows, y, palette, sums, mix,
                                                                       margin, k == 1 ? &trials : nullptr);
          cellPair[size_t(cx)] = choice.pair;
          if (k == 1 && !clamped) {
            // The chosen trial is this row's diffusion: its choices and the
            // error it passes on are taken as they are.
            const int t = choice.lane;
            for (int j = 0; j < 8; ++j) {
              entries[j] = trials.second[j][t] != 0 ? choice.pair.second : choice.pair.first;
            }
            int32_t* q = next + (ptrdiff_t(8 * cx) - 1) * C;
            for (int i = 0; i < 8 + 2; ++i) {
              for (int c = 0; c < C; ++c) {
                q[i * C + c] += trials.below[i][c][t];
              }
            }
            int32_t* along = here + (dir > 0 ? ptrdiff_t(8 * cx + 8) : ptrdiff_t(8 * cx) - 1) * C;
            for (int c = 0; c < C; ++c) {
              along[c] += trials.ahead[c][t];
            }
            continue;
          }
        }
        const TEntryPair pair = cellPair[size_t(cx)];
        const int32_t* a = palette.value[pair.first];
        const int32_t* b = palette.value[pair.second];
        [[maybe_unused]] int32_t firstUpTo = 0;
        if constexpr (C == 1) {
          firstUpTo = mix.gray.firstUpTo[pair.first][pair.second];
        }
        for (int s = 0; s < 8; ++s) {
          const int j = dir > 0 ? s : 7 - s;
          const int x = 8 * cx + j;
          int32_t* p = here + size_t(x) * C;
          int32_t* q = next + size_t(x) * C;
          int32_t v[C];
          for (int c = 0; c < C; ++c) {
            v[c] = Clamped(p[c], margin);
          }
          bool second;
          if constexpr (C == 1) {
            second = v[0] > firstUpTo;
          } else {
            second = SecondNearer<C>(v, a, b);
          }
          const int32_t* chosen = second ? b : a;
          entries[j] = second ? pair.second : pair.first;
          for (int c = 0; c < C; ++c) {
            const TShares e = Shares(v[c] - chosen[c]);
            p[dir * C + c] += e.ahead;
            q[-dir * C + c] += e.belowBehind;
            q[c] += e.below;
          }
        }
      }
    }
    if (y0 >= yKeep) {
      for (int cx = 0; cx < columns; ++cx) {
        store(cx, y0, bandRows, cellPair[size_t(cx)], &cellEntries[size_t(cx) * kMaxCellPixels]);
      }
    }
    std::copy_n(row(bandRows), rowValues, row(0));
  }
}

template <class Rows, class Store>
void DiffuseStripePlain(const Rows& source, TScreen& screen, const TPalette& palette, const TMixPairs& mix,
                        int yFirst, int yKeep, int yEnd, Store& store) {
  DiffuseStripeBody<false>(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}

#ifdef VELMORA_SSSE3
// The same source compiled for AVX2: the candidates' trials become vectors.
template <class Rows, class Store>
VELMORA_TARGET_AVX2 void DiffuseStripeAvx2(const Rows& source, TScreen& screen, const TPalette& palette,
                                           const TMixPairs& mix, int yFirst, int yKeep, int yEnd,
                                           Store& store) {
  DiffuseStripeBody<true>(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}
#endif

template <class Rows, class Store>
void DiffuseStripe(const Rows& source, TScreen& screen, const TPalette& palette, const TMixPairs& mix,
                   int yFirst, int yKeep, int yEnd, Store& store) {
#ifdef VELMORA_SSSE3
  if (UseAvx2()) {
    DiffuseStripeAvx2(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
    return;
  }
#endif
  DiffuseStripePlain(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}

template <class Rows, class Store>
void Diffuse(const Rows& source, TScreen& screen, const TPalette& palette,
             const std::vector<TEntryPair>& pairs, Store store, TWorkerPool* pool, int stripe) {
  if (screen.width == 0 || screen.height == 0) {
    return;
  }
  const TMixPairs mix = MakeMixPairs(palette, pairs);
  assert(stripe % 8 == 0);
  const int stripes = (screen.height + stripe - 1) / stripe;
  auto run = [&](int i) {
    const int yKeep = i * stripe;
    DiffuseStripe(source, screen, palette, mix, std::max(0, yKeep - WarmRows(screen.cellHeight)), yKeep,
                  std::min(screen.height, yKeep + stripe), store);
  };
  RunParts(pool, stripes, run);
}

// Linear-light distance between the Bayer map's neighbouring gray levels.
int32_t GrayGap(int32_t x, const TPalette& levels) {
  int k = 0;
  while (k < 6 && x >= levels.value[k + 1][0]) {
    ++k;
  }
  return levels.value[k + 1][0] - levels.value[k][0];
}

inline int32_t Threshold(int x, int y, int32_t gap) {
  return (2 * kBayer[size_t(y & 7)][size_t(x & 7)] - 63) * gap / 128;
}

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

const std::vector<TEntryPair>& HalfPairs(bool bright) {
  static const std::vector<TEntryPair> normal = MakePairs(kNormalHalf, false);
  static const std::vector<TEntryPair> brightPairs = MakePairs(kBrightHalf, false);
  return bright ? brightPairs : normal;
}

}  // namespace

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

void ApplyGrayScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither,
                     TWorkerPool* pool) {
  ResizeScreen(screen, gray.width, gray.height, cellHeight);
  auto store = [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
    StoreGrayCell(screen, cx, y0, rows, pair, entries);
  };
  if (dither == TDither::Diffusion) {
    Diffuse(TGrayRows{gray}, screen, GrayLinearPalette(), GrayPairs(), store, pool,
            GrayStripeRows(screen.height));
    return;
  }
  const TPalette palette = dither == TDither::None ? GrayValuePalette() : GrayLinearPalette();
  const bool avx2 = UseAvx2();
  // Every row of cells on its own.
  auto cellRow = [&](int cy) {
    int32_t xs[kMaxCellPixels];
    uint8_t entries[kMaxCellPixels];
    const int y0 = cy * cellHeight;
    const int rows = std::min(cellHeight, screen.height - y0);
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 8; ++j) {
          const int x = 8 * cx + j;
          const int g = gray.At(x, y0 + r);
          if (dither == TDither::None) {
            xs[8 * r + j] = g;
          } else {
            const int32_t v = kLinearLight[g];
            xs[8 * r + j] = v + Threshold(x, y0 + r, GrayGap(v, palette));
          }
        }
      }
      const TCellChoice choice = ChooseCell<1>(xs, 8 * rows, palette, GrayPairs(), entries, avx2);
      store(cx, y0, rows, choice.pair, entries);
    }
  };
  RunParts(pool, screen.CellRows(), cellRow);
}

void ApplySpectrumScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                         bool brightOnly, TWorkerPool* pool) {
  ResizeScreen(screen, colour.Width(), colour.Height(), cellHeight);
  // Without dithering each pixel shows the colour it is given, so the choice
  // is made as the eye compares colours, on the bytes as they are (as the
  // gray palette's); dithered dots mix in linear light.
  const bool linear = dither != TDither::None;
  const TPalette palette = SpectrumPalette(linear);
  auto store = [&screen, brightOnly](int cx, int y0, int rows, const TEntryPair& pair,
                                     const uint8_t* entries) {
    StoreSpectrumCell(screen, cx, y0, rows, pair, brightOnly, entries);
  };
  const TColourRows source{colour};
  if (dither == TDither::Diffusion) {
    Diffuse(source, screen, palette, SpectrumPairs(brightOnly), store, pool, kStripeRows);
    RefineSpectrumScreen(colour, screen, brightOnly, pool, RefineSettings());
    return;
  }
  const int32_t halfTop[2] = {kLinearLight[kNormalComponent], kLinearLight[kBrightComponent]};
  const bool avx2 = UseAvx2();
  auto cellRow = [&](int cy) {
    const int y0 = cy * cellHeight;
    const int rows = std::min(cellHeight, screen.height - y0);
    const int pixels = 8 * rows;
    int32_t xs[kMaxCellPixels * 3];
    int32_t moved[kMaxCellPixels * 3];
    uint8_t entries[kMaxCellPixels];
    uint8_t halfEntries[kMaxCellPixels];
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      for (int r = 0; r < rows; ++r) {
        const uint8_t* in = colour.ScanLine(y0 + r) + 24 * cx;
        int32_t* out = xs + 24 * r;
        for (int j = 0; j < 8; ++j) {
          for (int c = 0; c < 3; ++c) {
            const uint8_t v = in[3 * j + 2 - c];
            out[3 * j + c] = linear ? kLinearLight[v] : int32_t(v);
          }
        }
      }
      if (dither == TDither::None) {
        const TCellChoice choice =
            ChooseCell<3>(xs, pixels, palette, SpectrumPairs(brightOnly), entries, avx2);
        store(cx, y0, rows, choice.pair, entries);
        continue;
      }
      // Ordered: each half dithers by its own step (the half's top
      // component); the half whose result lies nearer the values wins.
      uint64_t bestError = std::numeric_limits<uint64_t>::max();
      TEntryPair bestPair{0, 0};
      for (int half = brightOnly ? 1 : 0; half < 2; ++half) {
        for (int i = 0; i < pixels; ++i) {
          const int32_t t = Threshold(8 * cx + i % 8, y0 + i / 8, halfTop[half]);
          for (int c = 0; c < 3; ++c) {
            moved[3 * i + c] = xs[3 * i + c] + t;
          }
        }
        const TCellChoice choice =
            ChooseCell<3>(moved, pixels, palette, HalfPairs(half == 1), halfEntries, avx2);
        uint64_t error = 0;
        for (int i = 0; i < pixels; ++i) {
          error += Distance(xs + 3 * i, palette.value[halfEntries[i]], 3, palette.shift);
        }
        if (error < bestError) {
          bestError = error;
          bestPair = choice.pair;
          std::copy_n(halfEntries, pixels, entries);
        }
      }
      store(cx, y0, rows, bestPair, entries);
    }
  };
  RunParts(pool, screen.CellRows(), cellRow);
}

void DrawScreenRow(const TScreen& screen, bool spectrum, int y, int bytesPerPixel, uint8_t* out) {
  // Looked up once: blue, green, red of colour | bright << 3, and each level's
  // value (a pixel is 0..7; the table covers any byte as the formula would).
  struct TTables {
    uint8_t bgr[16][3];
    uint8_t level[256];
  };
  static const TTables tables = [] {
    TTables t{};
    for (int e = 0; e < 16; ++e) {
      const TRgb rgb = SpectrumRgb(e & 7, e >= 8);
      t.bgr[e][0] = rgb.blue;
      t.bgr[e][1] = rgb.green;
      t.bgr[e][2] = rgb.red;
    }
    for (int p = 0; p < 256; ++p) {
      t.level[p] = uint8_t(LevelValue(32 * p));
    }
    return t;
  }();
  const uint8_t* in = &screen.pixels[size_t(y) * size_t(screen.width)];
  if (spectrum) {
    const TCellAttribute* cells = &screen.cells[size_t(y / screen.cellHeight) * size_t(screen.CellColumns())];
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      const int half = cells[cx].bright ? 8 : 0;
      for (int j = 0; j < 8; ++j) {
        const uint8_t* bgr = tables.bgr[half + (in[8 * cx + j] & 7)];
        uint8_t* o = out + 3 * (8 * cx + j);
        o[0] = bgr[0];
        o[1] = bgr[1];
        o[2] = bgr[2];
      }
    }
  } else if (bytesPerPixel == 1) {
    for (int x = 0; x < screen.width; ++x) {
      out[x] = tables.level[in[x]];
    }
  } else {
    for (int x = 0; x < screen.width; ++x) {
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = tables.level[in[x]];
    }
  }
}

void DrawScreen(const TScreen& screen, bool spectrum, TBitmap& picture) {
  picture.SetSize(screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y) {
    DrawScreenRow(screen, spectrum, y, 3, picture.ScanLine(y));
  }
}

int32_t OrderedGrayMove(int x, int y, uint8_t g) {
  static const TPalette levels = GrayLinearPalette();
  const int32_t v = kLinearLight[g];
  return Threshold(x, y, GrayGap(v, levels));
}
