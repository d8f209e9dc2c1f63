#include "screen/Adjust.h"

#include "convert/GrayFormula.h"
#include "platform/Simd.h"
#include "screen/Sharpen.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kOne = 1 << 16;
// Rows a part of the colour pass takes.
constexpr int kPartRows = 64;

// One row's pixels through the matrix and the gamma table, as integers.
void TransformRow(const uint8_t* in, uint8_t* out, int first, int width, const TColourTransform& transform) {
  const auto& m = transform.matrix;
  for (int x = first; x < width; ++x) {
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

#ifdef VELMORA_AVX2
// Shuffle controls that pick channel c of the 8 pixels in 24 bytes held as
// 16 (low) and 8 (high) into bytes 0..7.
constexpr std::array<int8_t, 16> PickControl(int channel, bool high) {
  std::array<int8_t, 16> control{};
  for (int j = 0; j < 16; ++j) {
    const int at = 3 * j + channel - (high ? 16 : 0);
    control[size_t(j)] = int8_t(j < 8 && at >= 0 && at < (high ? 8 : 16) ? at : -1);
  }
  return control;
}

// The 8 pixels' channel as 32-bit lanes.
VELMORA_TARGET_AVX2 inline __m256i Channel(__m128i low, __m128i high, const std::array<int8_t, 16>& fromLow,
                                           const std::array<int8_t, 16>& fromHigh) {
  const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(low, LoadControl(fromLow)),
                                     _mm_shuffle_epi8(high, LoadControl(fromHigh)));
  return _mm256_cvtepu8_epi32(bytes);
}

// bytes[0..count) through a table of 256, 32 at a time: each byte's low
// nibble picks from the 16 entries of its high nibble's row, one row at a
// time (a 256-entry table is 16 shuffles of 16); the rest as plain lookups.
VELMORA_TARGET_AVX2 void LookUpAvx2(const uint8_t* table, uint8_t* bytes, size_t count) {
  __m256i rows[16];
  for (int h = 0; h < 16; ++h) {
    rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i low = _mm256_and_si256(v, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    __m256i out = _mm256_setzero_si256();
    for (int h = 0; h < 16; ++h) {
      const __m256i mine = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(char(h)));
      out = _mm256_or_si256(out, _mm256_and_si256(_mm256_shuffle_epi8(rows[h], low), mine));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), out);
  }
  for (; i < count; ++i) bytes[i] = table[bytes[i]];
}

// The plain row's sums 8 pixels at a time: the same products and shift in
// 32-bit lanes (no sum overflows), the same clamp; then the gamma table over
// those pixels' bytes; the rest of the row (fewer than 8 pixels) takes the
// plain loop. Reads and writes exactly the row's bytes, so out may be in.
VELMORA_TARGET_AVX2 void TransformRowAvx2(const uint8_t* in, uint8_t* out, int width,
                                          const TColourTransform& transform, bool gammaNeutral) {
  static constexpr std::array<int8_t, 16> bLow = PickControl(0, false), bHigh = PickControl(0, true),
                                          gLow = PickControl(1, false), gHigh = PickControl(1, true),
                                          rLow = PickControl(2, false), rHigh = PickControl(2, true);
  // Each 128-bit lane's 4 pixels (blue | green << 8 | red << 16) into its
  // first 12 bytes, then both lanes' 12 into the first 24.
  static constexpr std::array<int8_t, 16> compact = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1};
  const auto& m = transform.matrix;
  __m256i k[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) k[i][j] = _mm256_set1_epi32(m[i][j]);
  }
  const __m256i half = _mm256_set1_epi32(kOne / 2);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = _mm256_set1_epi32(255);
  const __m256i squeeze = LoadControl2(compact);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const uint8_t* p = in + 3 * x;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    const __m256i b = Channel(low, high, bLow, bHigh);
    const __m256i g = Channel(low, high, gLow, gHigh);
    const __m256i r = Channel(low, high, rLow, rHigh);
    __m256i c[3];
    for (int i = 0; i < 3; ++i) {
      const __m256i sum =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(k[i][0], r), _mm256_mullo_epi32(k[i][1], g)),
                           _mm256_add_epi32(_mm256_mullo_epi32(k[i][2], b), half));
      c[i] = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 16), zero), top);
    }
    const __m256i pixels =
        _mm256_or_si256(_mm256_or_si256(c[2], _mm256_slli_epi32(c[1], 8)), _mm256_slli_epi32(c[0], 16));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, squeeze), lanes);
    uint8_t* q = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(packed, 1));
  }
  if (!gammaNeutral) LookUpAvx2(transform.gamma, out, 3 * size_t(x));
  TransformRow(in, out, x, width, transform);
}
#endif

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
  const bool avx2 = VectorCode() == TVectorCode::Avx2;
  bool gammaNeutral = true;
  for (int v = 0; v < 256; ++v) gammaNeutral = gammaNeutral && transform.gamma[v] == v;
  auto part = [&](int i) {
    for (int y = i * kPartRows; y < std::min(height, (i + 1) * kPartRows); ++y) {
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = adjusted.ScanLine(y);
      if (transform.identity) {
#ifdef VELMORA_AVX2
        if (avx2) {
          if (out != in) std::copy_n(in, 3 * size_t(width), out);
          LookUpAvx2(transform.gamma, out, 3 * size_t(width));
          continue;
        }
#endif
        for (int x = 0; x < 3 * width; ++x) out[x] = transform.gamma[in[x]];
        continue;
      }
#ifdef VELMORA_AVX2
      if (avx2) {
        TransformRowAvx2(in, out, width, transform, gammaNeutral);
        continue;
      }
#endif
      TransformRow(in, out, 0, width, transform);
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
