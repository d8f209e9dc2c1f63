// The gray formula, written once: a 24-bit pixel weighs S = 2 * blue +
// 4 * green + red, and its gray value before brightness is S / 7 rounded,
// (S + 3) / 7. The tables, the histogram's size and the vector paths' weights
// and reciprocal are all derived from these constants.
#pragma once

#include <cstdint>

inline constexpr int kBlueWeight = 2;
inline constexpr int kGreenWeight = 4;
inline constexpr int kRedWeight = 1;
inline constexpr int kWeightSum = kBlueWeight + kGreenWeight + kRedWeight;

constexpr int Weighted(int blue, int green, int red) {
  return kBlueWeight * blue + kGreenWeight * green + kRedWeight * red;
}
// The weighted sum of the pixel at p (blue, green, red).
constexpr int Weighted(const uint8_t* p) { return Weighted(p[0], p[1], p[2]); }

inline constexpr int kMaxWeighted = Weighted(255, 255, 255);

// S / 7 rounded (halves cannot occur: 7 is odd).
constexpr int WeightedGray(int weighted) { return (weighted + kWeightSum / 2) / kWeightSum; }

// The vector paths weigh blue and green by one multiply-add of byte pairs
// (blue the low byte of a 16-bit lane) and divide by the high half of a
// product with the rounded-up reciprocal.
inline constexpr int16_t kBlueGreenWeights = int16_t(kBlueWeight | kGreenWeight << 8);
inline constexpr int kWeightReciprocal = (65536 + kWeightSum - 1) / kWeightSum;

// The reciprocal's quotient is exact over every sum a pixel can have.
constexpr bool ReciprocalExact() {
  for (int s = 0; s <= kMaxWeighted; ++s) {
    const int x = s + kWeightSum / 2;
    if ((x * kWeightReciprocal) >> 16 != x / kWeightSum) return false;
  }
  return true;
}
static_assert(ReciprocalExact());
static_assert(kBlueWeight < 128 && kGreenWeight < 128 && kMaxWeighted < 32768 - kWeightSum,
              "the vector paths' 8-bit weights and 16-bit sums");
