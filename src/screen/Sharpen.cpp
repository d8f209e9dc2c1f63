#include "screen/Sharpen.h"

#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kPartRows = 64;

}  // namespace

void ApplySharpen(const TBitmap& source, TBitmap& sharpened, int amount, TWorkerPool* pool) {
  const int width = source.Width();
  const int height = source.Height();
  if (sharpened.Width() != width || sharpened.Height() != height ||
      sharpened.PixelFormat() != TPixelFormat::pf24bit) {
    sharpened = TBitmap();
    sharpened = TBitmap::ForOverwrite(width, height);
  }
  if (width == 0 || height == 0) return;
  const int values = 3 * width;
  auto part = [&](int i) {
    // The rows' horizontal sums (1 2 1), the edge pixels repeated.
    std::vector<int32_t> sums[3];
    for (auto& s : sums) s.resize(size_t(values));
    const auto across = [&](int y, std::vector<int32_t>& out) {
      const uint8_t* in = source.ScanLine(std::clamp(y, 0, height - 1));
      for (int x = 0; x < values; ++x) {
        const int left = x >= 3 ? x - 3 : x;
        const int right = x + 3 < values ? x + 3 : x;
        out[size_t(x)] = in[left] + 2 * in[x] + in[right];
      }
    };
    const int yFirst = i * kPartRows;
    const int yEnd = std::min(height, yFirst + kPartRows);
    across(yFirst - 1, sums[0]);
    across(yFirst, sums[1]);
    for (int y = yFirst; y < yEnd; ++y) {
      across(y + 1, sums[2]);
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = sharpened.ScanLine(y);
      const int32_t* above = sums[0].data();
      const int32_t* here = sums[1].data();
      const int32_t* below = sums[2].data();
      for (int x = 0; x < values; ++x) {
        const int32_t blur16 = above[x] + 2 * here[x] + below[x];
        const int32_t v = in[x];
        out[x] = uint8_t(std::clamp(v + (16 * v - blur16) * amount / (16 * 50), 0, 255));
      }
      std::swap(sums[0], sums[1]);
      std::swap(sums[1], sums[2]);
    }
  };
  RunParts(pool, (height + kPartRows - 1) / kPartRows, part);
}
