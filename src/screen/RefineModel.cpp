// Direct-search refinement of a dithered screen (see Refine.h).
//
// Scales, chosen so every sum fits 64 bits: light in 12 bits, the blur's taps
// summing to 64 along each axis (4096 in all), so a blurred light Bs is the
// light times 4096; its sRGB value F(Bs) in 1/16 of a level (a table made
// from kLinearLight, the same on every system). The objective J sums
// (F(Bs) - F(Bo))^2 over the picture's pixels and channels, Bo the blurred
// original. A move is kept only when J, computed exactly over the move's
// window, falls. The pairs a cell tries are ranked by J made linear around
// the current screen: a change d of one pixel's light changes J by about
// (2 d c + d^2 k) / 2^20, c = sum G r S and k = sum G^2 S^2 / 2^20 around it,
// r = F(Bs) - F(Bo) and S the curve's slope at Bs (256ths of F per light step).
#include "screen/RefineModel.h"

#include "screen/Palette.h"

namespace {

TLights SpectrumLights() {
  TLights l;
  l.entries = kMaxEntries;
  for (int e = 1; e < kMaxEntries; ++e) {
    const TRgb rgb = SpectrumRgb(e >= 8 ? e - 7 : e, e >= 8);
    l.value[e][0] = kLinearLight[rgb.red] >> kLightShift;
    l.value[e][1] = kLinearLight[rgb.green] >> kLightShift;
    l.value[e][2] = kLinearLight[rgb.blue] >> kLightShift;
  }
  return l;
}

}  // namespace

const TCurve& Curve() {
  static const TCurve* curve = [] {
    auto* t = new TCurve{};
    int v = 0;
    for (int i = 0; i < kCurveEntries; ++i) {
      const int l = i << (16 - kCurveBits);
      while (v < 254 && kLinearLight[v + 1] <= l) {
        ++v;
      }
      const int step = kLinearLight[v + 1] - kLinearLight[v];
      t->value[i] = uint16_t(std::min(16 * 255, 16 * v + 16 * (l - kLinearLight[v]) / step));
      t->slope[i] = uint16_t(65536 / step);
    }
    return t;
  }();
  return *curve;
}

namespace {
// Rows of cells a band of the screen's reading or writing takes.
constexpr int kBandCellRows = 16;

TCellRows Clamped(TCellRows rows, int cellRows) {
  const int first = std::clamp(rows.first, 0, cellRows);
  return {first, rows.end < 0 ? cellRows : std::clamp(rows.end, first, cellRows)};
}

template <class Band>
void RunBands(TWorkerPool* pool, TCellRows rows, Band band) {
  auto part = [&](int i) {
    band(rows.first + i * kBandCellRows, std::min(rows.end, rows.first + (i + 1) * kBandCellRows));
  };
  RunParts(pool, (rows.end - rows.first + kBandCellRows - 1) / kBandCellRows, part);
}
}  // namespace

TWork ReadScreen(const TScreen& screen, bool brightOnly, TCellRows rows, TWorkerPool* pool) {
  TWork work;
  work.width = screen.width;
  work.height = screen.height;
  work.cellHeight = screen.cellHeight;
  work.columns = screen.CellColumns();
  work.cellRows = screen.CellRows();
  work.brightOnly = brightOnly;
  work.meanShift = MeanShift(screen.cellHeight);
  work.entry.resize(screen.pixels.size());
  work.pair.resize(screen.cells.size());
  work.bright.resize(screen.cells.size());
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    const TCellAttribute& cell = screen.cells[i];
    work.bright[i] = cell.bright;
    work.pair[i] = TEntryPair{EntryOf(cell.paper, cell.bright), EntryOf(cell.ink, cell.bright)};
  }
  RunBands(pool, Clamped(rows, work.cellRows), [&](int first, int end) {
    for (int y = first * screen.cellHeight; y < std::min(screen.height, end * screen.cellHeight); ++y) {
      const TCellAttribute* cells = &screen.cells[size_t(y / screen.cellHeight) * size_t(work.columns)];
      for (int x = 0; x < screen.width; ++x) {
        const size_t i = size_t(y) * size_t(screen.width) + size_t(x);
        work.entry[i] = EntryOf(screen.pixels[i], cells[x / 8].bright);
      }
    }
  });
  work.pairs = &SpectrumPairs(brightOnly);
  work.lights = SpectrumLights();
  return work;
}

namespace {
void WriteCellRows(const TWork& work, TScreen& screen, int first, int end);
}  // namespace

void WriteScreen(const TWork& work, TScreen& screen, TCellRows rows, TWorkerPool* pool) {
  RunBands(pool, Clamped(rows, work.cellRows),
           [&](int first, int end) { WriteCellRows(work, screen, first, end); });
}

namespace {
void WriteCellRows(const TWork& work, TScreen& screen, int first, int end) {
  for (int cy = first; cy < end; ++cy) {
    const int y0 = cy * work.cellHeight;
    const int rows = std::min(work.cellHeight, work.height - y0);
    for (int cx = 0; cx < work.columns; ++cx) {
      const size_t c = size_t(cy) * size_t(work.columns) + size_t(cx);
      TEntryPair pair = work.pair[c];
      const uint8_t first = work.entry[size_t(y0) * size_t(work.width) + size_t(8 * cx)];
      bool one = true;
      for (int r = 0; r < rows; ++r) {
        const uint8_t* e = &work.entry[size_t(y0 + r) * size_t(work.width) + size_t(8 * cx)];
        uint8_t* out = &screen.pixels[size_t(y0 + r) * size_t(work.width) + size_t(8 * cx)];
        for (int j = 0; j < 8; ++j) {
          one = one && e[j] == first;
          out[j] = ColourOf(e[j]);
        }
      }
      if (one) {
        pair = TEntryPair{first, first};
      }
      const uint8_t a = ColourOf(pair.first);
      const uint8_t b = ColourOf(pair.second);
      screen.cells[c] = TCellAttribute{std::max(a, b), std::min(a, b), work.bright[c] != 0};
    }
  }
}

}  // namespace

namespace {

template <class Source>
uint64_t Objective(const Source& source, const TWork& work) {
  constexpr int C = Source::kChannels;
  const int W = work.width, H = work.height;
  const TCurve& curve = Curve();
  uint64_t j = 0;
  std::vector<int32_t> e(size_t(W) * size_t(H)), o(e.size()), te(e.size()), to(e.size());
  for (int c = 0; c < C; ++c) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const size_t i = size_t(y) * size_t(W) + size_t(x);
        o[i] = source.Light(x, y, c);
        e[i] = work.lights.value[work.entry[i]][c] - o[i];
      }
    }
    for (int by = 0; by < H; by += kBlock) {
      for (int bx = 0; bx < W; bx += kBlock) {
        int64_t m = 0;
        for (int y = by; y < std::min(H, by + kBlock); ++y) {
          for (int x = bx; x < std::min(W, bx + kBlock); ++x) {
            m += e[size_t(y) * size_t(W) + size_t(x)];
          }
        }
        j += uint64_t(work.MeanTerm(m));
      }
    }
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int32_t se = 0, so = 0;
        for (int i = 0; i < 5; ++i) {
          const int xx = x + i - kRadius;
          so += kTaps[i] * o[size_t(y) * size_t(W) + size_t(std::clamp(xx, 0, W - 1))];
          se += xx >= 0 && xx < W ? kTaps[i] * e[size_t(y) * size_t(W) + size_t(xx)] : 0;
        }
        te[size_t(y) * size_t(W) + size_t(x)] = se;
        to[size_t(y) * size_t(W) + size_t(x)] = so;
      }
    }
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int64_t se = 0, so = 0;
        for (int i = 0; i < 5; ++i) {
          const int yy = y + i - kRadius;
          so += kTaps[i] * to[size_t(std::clamp(yy, 0, H - 1)) * size_t(W) + size_t(x)];
          se += yy >= 0 && yy < H ? kTaps[i] * te[size_t(yy) * size_t(W) + size_t(x)] : 0;
        }
        const int64_t r = curve.value[CurveIndex(so + se)] - curve.value[CurveIndex(so)];
        j += uint64_t(r * r);
      }
    }
  }
  return j;
}

}  // namespace

uint64_t SpectrumObjective(const TBitmap& colour, const TScreen& screen) {
  return Objective(TColourSource{colour}, ReadScreen(screen, false));
}
