/*
 * Turns a gray or a colour picture into a screen of two-colour cells: a threshold tiled over the
 * picture shifts each pixel's linear light, and the pair that fits the shifted values best is
 * stored. The gray path hands ChooseEveryCell two callbacks, one supplying shifted values and one
 * storing the choice. The colour path has its own loop over cells, because it tries up to two
 * halves and compares them. Rows of cells are shared out over the pool, with working buffers for
 * each row.
 */
#include "screen/Ordered.h"

#include "screen/CellStore.h"
#include "screen/PairSearch.h"
#include "screen/Palette.h"

#include <array>
#include <limits>

namespace {

// The Bayer 8 x 8 threshold map, values 0..63.
constexpr std::array<uint16_t, 64> MakeBayer() {
  std::array<uint16_t, 64> map{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit-reversed interleave of x ^ y and y.
      const int a = x ^ y;
      const int b = y;
      // The lowest bits of a and b become the highest bits of the value, so near neighbours differ
      // strongly: the top left 2 x 2 block reads 0, 32 over 48, 16.
      map[size_t(8 * y + x)] = uint16_t(((a & 1) << 5) | ((b & 1) << 4) | ((a & 2) << 2) | ((b & 2) << 1) |
                                        ((a & 4) >> 1) | ((b & 4) >> 2));
    }
  }
  return map;
}
constexpr auto kBayer = MakeBayer();
constexpr TThresholdMap kBayerMap{kBayer.data(), 8, 64};
// Linear-light distance between the Bayer map's neighbouring gray levels.
int32_t GrayGap(int32_t x, const TPalette& levels) {
  // A value exactly on a level takes the gap above it. k stops at 6, so light at or over the top
  // level uses the last gap and k + 1 stays within the eight levels.
  int k = 0;
  while (k < 6 && x >= levels.value[k + 1][0]) {
    ++k;
  }
  return levels.value[k + 1][0] - levels.value[k][0];
}

inline int32_t Threshold(const TThresholdMap& map, int x, int y, int32_t gap) {
  // With gap 1280 and count 64, value 0 gives -630, 32 gives 10 and 63 gives 630, so the Bayer
  // map's moves cancel over a full tile.
  return (2 * map.At(x, y) - (map.count - 1)) * gap / (2 * map.count);
}

}  // namespace

const TThresholdMap& BayerMap() { return kBayerMap; }

void OrderedGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool) {
  OrderedGrayScreenWith(gray, screen, excluded, pool, kBayerMap);
}

void OrderedSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                           TWorkerPool* pool) {
  OrderedSpectrumScreenWith(colour, screen, brightOnly, excluded, pool, kBayerMap);
}

void OrderedGrayScreenWith(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool,
                           const TThresholdMap& map) {
  const TPalette palette = GrayLinearPalette();
  ChooseEveryCell<1>(
      screen, pool, palette, AllowedPairs(GrayPairs(), excluded, TPairList::Gray),
      [&gray, &palette, &map](int x, int y, int32_t* v) {
        const int32_t light = kLinearLight[gray.At(x, y)];
        // The sum is not clamped: black under a low threshold goes below zero, which the search's
        // signed difference accepts.
        v[0] = light + Threshold(map, x, y, GrayGap(light, palette));
      },
      [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
        StoreGrayCell(screen, cx, y0, rows, pair, entries);
      });
}

void OrderedSpectrumScreenWith(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                               TWorkerPool* pool, const TThresholdMap& map) {
  const TPalette palette = SpectrumPalette(true);
  // A half all of whose colours are excluded is never tried.
  const std::vector<TEntryPair> halves[2] = {AllowedPairs(HalfPairs(false), excluded, TPairList::Spectrum),
                                             AllowedPairs(HalfPairs(true), excluded, TPairList::Bright)};
  const int cellHeight = screen.cellHeight;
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
            // Channel 0 is read from the pixel's third byte, which reverses the bitmap's channel
            // order into the palette's.
            const uint8_t v = in[3 * j + 2 - c];
            out[3 * j + c] = kLinearLight[v];
          }
        }
      }
      // Ordered: each half dithers by its own step (the half's top
      // component); the half whose result lies nearer the values wins.
      uint64_t bestError = std::numeric_limits<uint64_t>::max();
      TEntryPair bestPair{0, 0};
      for (int half = brightOnly ? 1 : 0; half < 2; ++half) {
        if (halves[half].empty()) continue;
        for (int i = 0; i < pixels; ++i) {
          // Picture coordinates, not cell ones, keep the pattern unbroken across cells. All three
          // channels get the same shift.
          const int32_t t = Threshold(map, 8 * cx + i % 8, y0 + i / 8, halfTop[half]);
          for (int c = 0; c < 3; ++c) {
            moved[3 * i + c] = xs[3 * i + c] + t;
          }
        }
        const TCellChoice choice = ChooseCell<3>(moved, pixels, palette, halves[half], halfEntries, avx2);
        uint64_t error = 0;
        for (int i = 0; i < pixels; ++i) {
          // Measured against the unshifted xs: choice.error is relative to values moved by this
          // half's own step, so it could not be compared between halves.
          error += Distance(xs + 3 * i, palette.value[halfEntries[i]], 3, palette.shift);
        }
        // The strict comparison lets the normal half, tried first, win a tie. The entries are
        // copied because the next half overwrites halfEntries.
        if (error < bestError) {
          bestError = error;
          bestPair = choice.pair;
          std::copy_n(halfEntries, pixels, entries);
        }
      }
      StoreSpectrumCell(screen, cx, y0, rows, bestPair, brightOnly, entries);
    }
  };
  const TCellRows made = PartCellRows(screen);
  auto part = [&](int i) {
    // Stopping is checked once per row of cells: a row already begun is finished, and later ones
    // are left unwritten.
    if (!screen.part.Stopped()) cellRow(made.first + i);
  };
  RunParts(pool, made.end - made.first, part);
}

int32_t OrderedGrayMove(int x, int y, uint8_t g, const TThresholdMap& map) {
  static const TPalette levels = GrayLinearPalette();
  const int32_t v = kLinearLight[g];
  // Only the shift is returned; the caller adds it to the pixel's linear light.
  return Threshold(map, x, y, GrayGap(v, levels));
}
