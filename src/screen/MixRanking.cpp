#include "screen/MixRanking.h"

namespace {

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

}  // namespace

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
    for (const TMixPair& m : mix.pairs) {
      mix.gray.firstUpTo[m.pair.first][m.pair.second] =
          FirstUpTo(palette.value[m.pair.first][0], palette.value[m.pair.second][0]);
    }
  }
  // Excluded levels leave fewer pairs: those rank by RankMixPairs alone.
  mix.allGray = mix.channels == 1 && mix.pairs.size() == size_t(kGrayPairs);
  if (mix.allGray) {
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
    }
    assert(twoLevels == kGrayTwoLevels && singles == kGraySlots);
  }
  return mix;
}
