// The kernels' diffusion for the gray and the Spectrum palettes (see
// KernelDiffusion.h).
#include "screen/KernelDiffusion.h"

#include "screen/CellStore.h"
#include "screen/MixRanking.h"
#include "screen/Palette.h"

#include <algorithm>
#include <vector>

namespace {

// As the diffusion's: carried values may leave the range by this much (half
// of it for taller cells), so a saturated area cannot pile error up.
constexpr int32_t kCarryMargin = 32768;
inline int32_t CarryMargin(int cellHeight) { return cellHeight == 1 ? kCarryMargin : kCarryMargin / 2; }

// Stripes as the diffusion's: 48 rows, each first diffusing two rows of cells
// (at least 16 rows) above it.
constexpr int kStripeRows = 48;
inline int WarmRows(int cellHeight) { return std::max(16, 2 * cellHeight); }

// Pixels beyond each end of a row take the shares that fall outside.
constexpr int kEdge = 2;

template <int C>
struct TLinearSource {
  const TGrayPlane* gray = nullptr;
  const TBitmap* colour = nullptr;
  void Linear(int y, int width, int32_t* out) const {
    if constexpr (C == 1) {
      for (int x = 0; x < width; ++x) out[x] = kLinearLight[gray->At(x, y)];
    } else {
      const uint8_t* in = colour->ScanLine(y);
      for (int x = 0; x < width; ++x) {
        out[3 * x] = kLinearLight[in[3 * x + 2]];
        out[3 * x + 1] = kLinearLight[in[3 * x + 1]];
        out[3 * x + 2] = kLinearLight[in[3 * x]];
      }
    }
  }
};

// Rows yFirst..yEnd-1 of the screen's whole cells, serpentine by the row's
// number; the cells of rows from yKeep on go to store.
template <const TKernel& Kernel, int C, class Store>
void DiffuseStripe(const TLinearSource<C>& source, const TScreen& screen, const TPalette& palette,
                   const TMixPairs& mix, int yFirst, int yKeep, int yEnd, const Store& store) {
  const int width = screen.width;
  const int k = screen.cellHeight;
  const int columns = screen.CellColumns();
  const int32_t margin = CarryMargin(k);
  const size_t stride = size_t(width + 2 * kEdge) * C;
  // Rows 0..k-1: the band of cells; k..k+1: the rows below it that the
  // kernel reaches.
  const int bufferRows = k + kKernelRows;
  std::vector<int32_t> rows(size_t(bufferRows) * stride);
  const auto row = [&](int r) { return rows.data() + size_t(r) * stride + kEdge * C; };
  const auto load = [&](int r, int y) {
    int32_t* out = row(r);
    std::fill_n(out - kEdge * C, stride, 0);
    if (y < yEnd) source.Linear(y, width, out);
  };
  std::vector<TEntryPair> cellPair(static_cast<size_t>(columns));
  std::vector<uint8_t> cellEntries(size_t(columns) * kMaxCellPixels);
  for (int r = 0; r < kKernelRows; ++r) load(r, yFirst + r);
  for (int y0 = yFirst; y0 < yEnd; y0 += k) {
    const int bandRows = std::min(k, yEnd - y0);
    for (int r = kKernelRows; r < bandRows + kKernelRows; ++r) load(r, y0 + r);
    for (int r = 0; r < bandRows; ++r) {
      const int y = y0 + r;
      const int dir = y % 2 == 0 ? 1 : -1;
      int32_t* target[kKernelRows + 1] = {row(r), row(r + 1), row(r + 2)};
      for (int n = 0; n < columns; ++n) {
        const int cx = dir > 0 ? n : columns - 1 - n;
        if (r == 0) {
          // Entering the cell: the pair whose mixes come nearest its values
          // as they stand.
          TCellSums sums;
          for (int rr = 0; rr < bandRows; ++rr) {
            const int32_t* from = row(rr) + size_t(8 * cx) * C;
            for (int j = 0; j < 8; ++j) {
              int32_t v[C];
              for (int c = 0; c < C; ++c) v[c] = std::clamp(from[j * C + c], 0, kLinearMax) >> kLinearShift;
              AddToSums<C>(sums, v);
            }
          }
          cellPair[size_t(cx)] = RankMixPairs<C>(sums, mix).pair[0];
        }
        const TEntryPair pair = cellPair[size_t(cx)];
        const int32_t* a = palette.value[pair.first];
        const int32_t* b = palette.value[pair.second];
        const int32_t firstUpTo = C == 1 ? mix.gray.firstUpTo[pair.first][pair.second] : 0;
        uint8_t* entries = &cellEntries[size_t(cx) * kMaxCellPixels + size_t(8 * r)];
        for (int s = 0; s < 8; ++s) {
          const int j = dir > 0 ? s : 7 - s;
          const int x = 8 * cx + j;
          int32_t* p = target[0] + size_t(x) * C;
          int32_t v[C];
          for (int c = 0; c < C; ++c) v[c] = std::clamp(p[c], -margin, kLinearMax + margin);
          const bool second = TakesSecond<C>(v, a, b, firstUpTo);
          const int32_t* chosen = second ? b : a;
          entries[j] = second ? pair.second : pair.first;
          for (int c = 0; c < C; ++c) {
            int32_t share[12];
            KernelShares<Kernel>(v[c] - chosen[c], share);
            for (int t = 0; t < Kernel.taps; ++t) {
              const TKernelTap& tap = Kernel.tap[t];
              target[tap.dy][(ptrdiff_t(x) + dir * tap.dx) * C + c] += share[t];
            }
          }
        }
      }
    }
    if (y0 >= yKeep) {
      for (int cx = 0; cx < columns; ++cx) {
        store(cx, y0, bandRows, cellPair[size_t(cx)], &cellEntries[size_t(cx) * kMaxCellPixels]);
      }
    }
    // The rows below the band become the next band's first.
    for (int r = 0; r < kKernelRows; ++r) {
      std::copy_n(row(bandRows + r) - kEdge * C, stride, row(r) - kEdge * C);
    }
  }
}

template <const TKernel& Kernel, int C, class Store>
void Diffuse(const TLinearSource<C>& source, TScreen& screen, const TPalette& palette,
             const std::vector<TEntryPair>& pairs, const Store& store, TWorkerPool* pool) {
  if (screen.width == 0 || screen.height == 0) return;
  const TMixPairs mix = MakeMixPairs(palette, pairs);
  // The stripes are the whole screen's, so those of the part's rows alone
  // give the bytes the whole gives there.
  const TCellRows cells = PartCellRows(screen);
  const int top = cells.first * screen.cellHeight;
  const int bottom = std::min(screen.height, cells.end * screen.cellHeight);
  const int firstStripe = top / kStripeRows;
  const int stripes = bottom <= top ? 0 : (bottom + kStripeRows - 1) / kStripeRows - firstStripe;
  auto run = [&](int i) {
    if (screen.part.Stopped()) return;
    const int yKeep = (firstStripe + i) * kStripeRows;
    DiffuseStripe<Kernel>(source, screen, palette, mix, std::max(0, yKeep - WarmRows(screen.cellHeight)),
                          yKeep, std::min(screen.height, yKeep + kStripeRows), store);
  };
  RunParts(pool, stripes, run);
}

}  // namespace

template <const TKernel& Kernel>
void KernelGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool) {
  const auto store = [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
    StoreGrayCell(screen, cx, y0, rows, pair, entries);
  };
  TLinearSource<1> source;
  source.gray = &gray;
  Diffuse<Kernel>(source, screen, GrayLinearPalette(), AllowedPairs(GrayPairs(), excluded, TPairList::Gray),
                  store, pool);
}

template <const TKernel& Kernel>
void KernelSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                          TWorkerPool* pool) {
  const auto store = [&screen, brightOnly](int cx, int y0, int rows, const TEntryPair& pair,
                                           const uint8_t* entries) {
    StoreSpectrumCell(screen, cx, y0, rows, pair, brightOnly, entries);
  };
  TLinearSource<3> source;
  source.colour = &colour;
  Diffuse<Kernel>(source, screen, SpectrumPalette(true),
                  AllowedPairs(SpectrumPairs(brightOnly), excluded, SpectrumList(brightOnly)), store, pool);
}

#define VELMORA_KERNEL(K)                                                                  \
  template void KernelGrayScreen<K>(const TGrayPlane&, TScreen&, TExcluded, TWorkerPool*); \
  template void KernelSpectrumScreen<K>(const TBitmap&, TScreen&, bool, TExcluded, TWorkerPool*);
VELMORA_KERNEL(kFloydSteinberg)
VELMORA_KERNEL(kAtkinson)
VELMORA_KERNEL(kJarvis)
VELMORA_KERNEL(kStucki)
VELMORA_KERNEL(kSierra)
#undef VELMORA_KERNEL

TRowRange KernelSourceRows(const TScreen& screen) {
  const TCellRows cells = PartCellRows(screen);
  const int top = cells.first * screen.cellHeight;
  const int bottom = std::min(screen.height, cells.end * screen.cellHeight);
  if (bottom <= top) return {0, 0};
  const int first = top / kStripeRows * kStripeRows;
  return {std::max(0, first - WarmRows(screen.cellHeight)),
          std::min(screen.height, (bottom + kStripeRows - 1) / kStripeRows * kStripeRows)};
}
