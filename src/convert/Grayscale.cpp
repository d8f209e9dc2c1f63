// Grayscale with brightness and contrast.
//
// Pass 1 weighs each pixel as S = 2 * blue + 4 * green + red, rounds S / 7 with
// (S + 3) / 7, adds B - 250 and clamps to 0..255; the exact 64-bit sum of those
// values gives the integer mean. Pass 2 stretches every value v around the mean:
// trunc(f * (v - mean)) + mean, clamped, with f = exp((C - 250) / 75).
//
// Both passes depend on a pixel only through S (0..1785), so one call builds a
// table of pass-1 values and, once the mean is known, a table of final values;
// the factor and the products are the same doubles as a per-pixel loop would
// compute, so the bytes are identical. Pass 2 weighs the source again instead
// of reading back an intermediate gray image: same traffic, no second table.
#include "convert/Kernels.h"
#include "convert/PixelStore.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxWeighted = 2 * 255 + 4 * 255 + 255;

inline int Weighted(const uint8_t* pixel) { return 2 * pixel[0] + 4 * pixel[1] + pixel[2]; }

inline uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

void ApplyGrayscale(const TBitmap& source, TBitmap& gray, int brightness, int contrast) {
  assert(gray.Width() == source.Width() && gray.Height() == source.Height());
  assert(&gray != &source);
  const int width = source.Width();
  const int height = source.Height();
  if (width <= 0 || height <= 0) {
    return;  // no pixels, no mean
  }

  // Any offset beyond +-256 clamps every value the same way; bounding it keeps
  // the sums inside int for any argument.
  const int offset = std::clamp(brightness - 250, -256, 256);
  uint8_t brightened[kMaxWeighted + 1];
  for (int s = 0; s <= kMaxWeighted; ++s) {
    brightened[s] = ClampByte((s + 3) / 7 + offset);
  }

  uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint32_t rowSum = 0;  // at most 255 * kMaxDimension
    for (int x = 0; x < width; ++x) {
      rowSum += brightened[Weighted(in + 3 * x)];
    }
    sum += rowSum;
  }
  const int mean = int(sum / (uint64_t(width) * uint64_t(height)));

  const double factor = std::exp(double(contrast - 250) * (1.0 / 75));
  uint8_t stretched[256];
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
    stretched[g] = ClampByte(v);
  }
  uint8_t final[kMaxWeighted + 1];
  for (int s = 0; s <= kMaxWeighted; ++s) {
    final[s] = stretched[brightened[s]];
  }

  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = gray.ScanLine(y);
    int x = 0;
    for (; x <= width - 8; x += 8) {
      uint8_t value[8];
      for (int i = 0; i < 8; ++i) {
        value[i] = final[Weighted(in + 3 * (x + i))];
      }
      StoreEightGray(out + 3 * x, value);
    }
    for (; x < width; ++x) {
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = final[Weighted(in + 3 * x)];
    }
  }
}
