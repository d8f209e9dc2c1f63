// Mean-split and dominant-level cells of 8 x k pixels, dithered (see
// CellMethods.h). Plain code: the window's 8 x 1 cells without dithering go
// through the one pass (ApplyConversions); this is every other cell and dither.
#include "screen/CellMethods.h"

#include "convert/Kernels.h"
#include "screen/BlueNoise.h"
#include "screen/CellStore.h"
#include "screen/KernelDiffusion.h"
#include "screen/Ordered.h"
#include "screen/Palette.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <vector>

namespace {

// As the best pair's diffusion: carried values may leave the range by this
// much, so a saturated area cannot pile error up without bound.
constexpr int32_t kCarryMargin = 32768;

struct TLevelPair {
  int low = 0, high = 0;
};

// The gray value whose linear light is nearest v.
uint8_t GrayOfLinear(int32_t v) {
  if (v <= 0) return 0;
  if (v >= kLinearMax) return 255;
  const uint16_t* end = kLinearLight + 256;
  const uint16_t* above = std::lower_bound(kLinearLight, end, uint16_t(v));
  const uint16_t* below = above - 1;
  return uint8_t((v - *below <= *above - v ? below : above) - kLinearLight);
}

TLevelPair MeanSplitPair(const uint8_t* values, int pixels) {
  const auto [low, high] = std::minmax_element(values, values + pixels);
  return TLevelPair{*low >> 5, *high >> 5};
}

TLevelPair DominantPair(const uint8_t* values, int pixels) {
  int count[8] = {};
  for (int i = 0; i < pixels; ++i) ++count[values[i] >> 5];
  unsigned present = 0, dominant = 0;
  for (int k = 0; k < 8; ++k) {
    present |= unsigned(count[k] > 0) << k;
    dominant |= unsigned(8 * count[k] >= 3 * pixels) << k;  // 3 of 8 pixels
  }
  const int lowest = std::countr_zero(present);
  const int highest = std::bit_width(present) - 1;
  if (dominant == 0) return TLevelPair{lowest, highest};
  const int first = std::countr_zero(dominant);
  const int last = std::bit_width(dominant) - 1;
  if (first != last) return TLevelPair{first, last};
  const int partner = first - lowest >= highest - first ? lowest : highest;
  return TLevelPair{std::min(first, partner), std::max(first, partner)};
}

// The nearest level not excluded (the lower on a tie); excluded leaves one.
int AllowedLevel(int level, unsigned excluded) {
  for (int d = 0; d < 8; ++d) {
    if (level - d >= 0 && (excluded >> (level - d) & 1) == 0) return level - d;
    if (level + d < 8 && (excluded >> (level + d) & 1) == 0) return level + d;
  }
  return level;
}

TLevelPair MethodPair(TConversion method, const uint8_t* values, int pixels, unsigned excluded) {
  TLevelPair pair =
      method == TConversion::Dominant ? DominantPair(values, pixels) : MeanSplitPair(values, pixels);
  if (excluded != 0) pair = TLevelPair{AllowedLevel(pair.low, excluded), AllowedLevel(pair.high, excluded)};
  return pair;
}

// Each value's level by the method's own rule, without diffusion.
void ChooseLevels(TConversion method, const uint8_t* values, int pixels, TLevelPair pair, uint8_t* levels) {
  if (method == TConversion::Dominant) {
    for (int i = 0; i < pixels; ++i) {
      const int k = values[i] >> 5;
      levels[i] = uint8_t(pair.high - k < k - pair.low ? pair.high : pair.low);
    }
    return;
  }
  int sum = 0;
  for (int i = 0; i < pixels; ++i) sum += values[i];
  const int mean = sum / pixels;
  for (int i = 0; i < pixels; ++i) levels[i] = uint8_t(values[i] > mean ? pair.high : pair.low);
}

// A finished cell: levels holds rows x 8 levels. The attribute is the levels
// the cell shows (one alone when every pixel took the same).
void StoreCell(TScreen& screen, int cx, int y0, int rows, const uint8_t* levels) {
  const auto [low, high] = std::minmax_element(levels, levels + 8 * rows);
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{*high, *low, false};
  for (int r = 0; r < rows; ++r) {
    std::copy_n(levels + 8 * r, 8, &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)]);
  }
}

int32_t LevelLight(int level) { return kLinearLight[LevelValue(32 * level)]; }

// Serpentine error diffusion by kernel in linear light over bands of
// cellHeight rows. Rows k and k + 1 of the buffer are the next band's first
// rows, which the band's last rows pass error into.
template <const TKernel& Kernel>
void Diffuse(const TGrayPlane& gray, TScreen& screen, TConversion method, unsigned excluded) {
  const int width = screen.width;
  const int height = screen.height;
  const int k = screen.cellHeight;
  const int columns = screen.CellColumns();
  std::vector<int32_t> buffer(size_t(k + kKernelRows) * size_t(width));
  const auto row = [&](int r) { return buffer.data() + size_t(r) * size_t(width); };
  const auto load = [&](int y, int32_t* out) {
    for (int x = 0; x < width; ++x) out[x] = kLinearLight[gray.At(x, y)];
  };
  std::vector<TLevelPair> pairs(static_cast<size_t>(columns));
  std::vector<uint8_t> levels(size_t(columns) * kMaxCellPixels);
  for (int r = 0; r < kKernelRows && r < height; ++r) load(r, row(r));
  // One diffusion from the top: a part's rows are made with all above them.
  const int end = std::min(height, PartCellRows(screen).end * k);
  for (int y0 = 0; y0 < end && !screen.part.Stopped(); y0 += k) {
    const int bandRows = std::min(k, height - y0);
    for (int r = kKernelRows; r < bandRows + kKernelRows && y0 + r < height; ++r) load(y0 + r, row(r));
    for (int r = 0; r < bandRows; ++r) {
      const int y = y0 + r;
      const int dir = y % 2 == 0 ? 1 : -1;
      int32_t* target[kKernelRows + 1] = {row(r), row(r + 1), row(r + 2)};
      int32_t* here = target[0];
      for (int s = 0; s < width; ++s) {
        const int x = dir > 0 ? s : width - 1 - s;
        const int cx = x / 8;
        if (r == 0 && x % 8 == (dir > 0 ? 0 : 7)) {
          // Entering the cell: the method's pair from its values as they stand.
          uint8_t values[kMaxCellPixels];
          for (int rr = 0; rr < bandRows; ++rr) {
            for (int j = 0; j < 8; ++j) values[8 * rr + j] = GrayOfLinear(row(rr)[8 * cx + j]);
          }
          pairs[size_t(cx)] = MethodPair(method, values, 8 * bandRows, excluded);
        }
        const int32_t v = std::clamp(here[x], -kCarryMargin, kLinearMax + kCarryMargin);
        const TLevelPair pair = pairs[size_t(cx)];
        const int32_t a = LevelLight(pair.low);
        const int32_t b = LevelLight(pair.high);
        const bool high = std::abs(v - b) < std::abs(v - a);
        levels[size_t(cx) * kMaxCellPixels + size_t(8 * r + x % 8)] = uint8_t(high ? pair.high : pair.low);
        int32_t share[12];
        KernelShares<Kernel>(v - (high ? b : a), share);
        // Shares past the picture's edges are dropped.
        for (int t = 0; t < Kernel.taps; ++t) {
          const TKernelTap& tap = Kernel.tap[t];
          const int to = x + dir * tap.dx;
          if (to >= 0 && to < width && y + tap.dy < height) target[tap.dy][to] += share[t];
        }
      }
    }
    for (int cx = 0; cx < columns; ++cx)
      StoreCell(screen, cx, y0, bandRows, &levels[size_t(cx) * kMaxCellPixels]);
    for (int r = 0; r < kKernelRows; ++r) std::copy_n(row(bandRows + r), size_t(width), row(r));
  }
}

}  // namespace

void ApplyMethodScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither,
                       TConversion method, TExcluded excluded) {
  assert(ValidCellHeight(cellHeight));
  assert(method == TConversion::MeanSplit || method == TConversion::Dominant);
  ResizeScreen(screen, gray.width, gray.height, cellHeight);
  const unsigned out = excluded & 0xFFu;
  switch (dither) {
    case TDither::Diffusion:  // the methods' diffusion is Floyd-Steinberg's
    case TDither::FloydSteinberg:
      return Diffuse<kFloydSteinberg>(gray, screen, method, out);
    case TDither::Atkinson:
      return Diffuse<kAtkinson>(gray, screen, method, out);
    case TDither::Jarvis:
      return Diffuse<kJarvis>(gray, screen, method, out);
    case TDither::Stucki:
      return Diffuse<kStucki>(gray, screen, method, out);
    case TDither::Sierra:
      return Diffuse<kSierra>(gray, screen, method, out);
    case TDither::None:
    case TDither::Ordered:
    case TDither::BlueNoise:
      break;
  }
  const TThresholdMap& map = dither == TDither::BlueNoise ? BlueNoiseMap() : BayerMap();
  const bool moved = dither != TDither::None;
  uint8_t values[kMaxCellPixels];
  uint8_t levels[kMaxCellPixels];
  const TCellRows made = PartCellRows(screen);
  for (int y0 = made.first * cellHeight; y0 < made.end * cellHeight && !screen.part.Stopped();
       y0 += cellHeight) {
    const int rows = std::min(cellHeight, screen.height - y0);
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 8; ++j) {
          const int x = 8 * cx + j;
          const uint8_t g = gray.At(x, y0 + r);
          values[8 * r + j] = moved ? GrayOfLinear(kLinearLight[g] + OrderedGrayMove(x, y0 + r, g, map)) : g;
        }
      }
      const TLevelPair pair = MethodPair(method, values, 8 * rows, out);
      ChooseLevels(method, values, 8 * rows, pair, levels);
      StoreCell(screen, cx, y0, rows, levels);
    }
  }
}
