#include "screen/Adjust.h"

#include "convert/GrayFormula.h"
#include "screen/Sharpen.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kOne = 1 << 16;
// Rows a part of the colour pass takes.
constexpr int kPartRows = 64;

}  // namespace

TColourTransform MakeColourTransform(const TAdjustments& adjustments) {
  TColourTransform transform{};
  // Hue: Rodrigues's rotation about the unit gray axis u = (1, 1, 1) / sqrt 3,
  // cos I + (1 - cos) u u^T + sin [u]x.
  const double angle = adjustments.hue * std::numbers::pi / 180.0;
  const double c = std::cos(angle), s = std::sin(angle) / std::sqrt(3.0);
  const double cross[3][3] = {{0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};
  double hue[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) hue[i][j] = (i == j ? c : 0.0) + (1.0 - c) / 3.0 + s * cross[i][j];
  }
  // Saturation: towards the gray formula's gray, weights red, green, blue.
  const double weight[3] = {double(kRedWeight) / kWeightSum, double(kGreenWeight) / kWeightSum,
                            double(kBlueWeight) / kWeightSum};
  const double keep = 1.0 + adjustments.saturation / 100.0;
  transform.identity = adjustments.hue == 0 && adjustments.saturation == 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double m = 0;
      for (int k = 0; k < 3; ++k) m += ((i == k ? keep : 0.0) + (1.0 - keep) * weight[k]) * hue[k][j];
      transform.matrix[i][j] = transform.identity ? (i == j ? kOne : 0) : int32_t(std::lround(m * kOne));
    }
  }
  for (int v = 0; v < 256; ++v) {
    transform.gamma[v] =
        adjustments.gamma == kGammaNeutral
            ? uint8_t(v)
            : uint8_t(
                  std::clamp(std::lround(255.0 * std::pow(v / 255.0, 100.0 / adjustments.gamma)), 0L, 255L));
  }
  return transform;
}

void ApplyColourTransform(const TBitmap& source, TBitmap& adjusted, const TColourTransform& transform,
                          TWorkerPool* pool) {
  const int width = source.Width();
  const int height = source.Height();
  // A picture of this size already there is written over (its pages kept).
  if (&adjusted != &source && (adjusted.Width() != width || adjusted.Height() != height ||
                               adjusted.PixelFormat() != TPixelFormat::pf24bit)) {
    adjusted = TBitmap();
    adjusted = TBitmap::ForOverwrite(width, height);
  }
  auto part = [&](int i) {
    for (int y = i * kPartRows; y < std::min(height, (i + 1) * kPartRows); ++y) {
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = adjusted.ScanLine(y);
      if (transform.identity) {
        for (int x = 0; x < 3 * width; ++x) out[x] = transform.gamma[in[x]];
        continue;
      }
      const auto& m = transform.matrix;
      for (int x = 0; x < width; ++x) {
        const int32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
        // Rounded, then clamped: a rotated or saturated colour may leave the cube.
        const int32_t red = (m[0][0] * r + m[0][1] * g + m[0][2] * b + kOne / 2) >> 16;
        const int32_t green = (m[1][0] * r + m[1][1] * g + m[1][2] * b + kOne / 2) >> 16;
        const int32_t blue = (m[2][0] * r + m[2][1] * g + m[2][2] * b + kOne / 2) >> 16;
        out[3 * x] = transform.gamma[std::clamp(blue, 0, 255)];
        out[3 * x + 1] = transform.gamma[std::clamp(green, 0, 255)];
        out[3 * x + 2] = transform.gamma[std::clamp(red, 0, 255)];
      }
    }
  };
  RunParts(pool, (height + kPartRows - 1) / kPartRows, part);
}

void ApplyAdjustments(const TBitmap& source, TBitmap& adjusted, const TAdjustments& adjustments,
                      TWorkerPool* pool) {
  if (adjustments.sharpen == 0) {
    ApplyColourTransform(source, adjusted, MakeColourTransform(adjustments), pool);
    return;
  }
  if (adjustments.ColourNeutral()) {
    ApplySharpen(source, adjusted, adjustments.sharpen, pool);
    return;
  }
  TBitmap coloured;
  ApplyColourTransform(source, coloured, MakeColourTransform(adjustments), pool);
  ApplySharpen(coloured, adjusted, adjustments.sharpen, pool);
}
