// Mean-split cells: each whole 8 x 1 cell takes the level values of its darkest
// and brightest pixel; a pixel above the cell's integer mean (sum / 8, on the raw
// gray values) takes the bright one, every other pixel the dark one.
#include "convert/Kernels.h"
#include "convert/PixelStore.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

void ApplyMeanSplit(const TBitmap& gray, TBitmap& preview) {
  assert(preview.Width() == gray.Width() && preview.Height() == gray.Height());
  const int width = gray.Width();
  const int height = gray.Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = gray.ScanLine(y);
    uint8_t* out = preview.ScanLine(y);
    // Signed bound: narrower than 8 means no cell; the width % 8 columns on the
    // right are left alone.
    for (int x = 0; x <= width - 8; x += 8) {
      const uint8_t* cell = in + 3 * x;
      int g[8];
      int low = 255;
      int high = 0;
      int sum = 0;
      for (int i = 0; i < 8; ++i) {
        g[i] = cell[3 * i];  // the gray value is the first byte
        low = std::min(low, g[i]);
        high = std::max(high, g[i]);
        sum += g[i];
      }
      const int mean = sum >> 3;  // sum >= 0: the same as sum / 8
      const uint8_t dark = uint8_t(LevelValue(low));
      const uint8_t bright = uint8_t(LevelValue(high));
      uint8_t value[8];
      for (int i = 0; i < 8; ++i) {
        value[i] = g[i] > mean ? bright : dark;
      }
      StoreEightGray(out + 3 * x, value);
    }
  }
}
