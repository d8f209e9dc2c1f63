// Best-pair cells, ordered dithering and cell-aware error diffusion for the
// gray and the Spectrum palettes (see Screen.h).
//
// Every choice works on an error table: for each palette entry, each pixel's
// squared distance to it, summed over the channels. Gray values without
// dithering are compared as they are (0..255); everything else in linear light
// (0..65535), whose distances are shifted right by 4 first so a cell of 64
// pixels sums in 64 bits with room and each entry fits 32 bits.
#include "convert/Screen.h"

#include "convert/Kernels.h"
#include "convert/Palette.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kMaxCellPixels = 64;
constexpr int kMaxEntries = 15;
constexpr int kLinearShift = 4;
constexpr int32_t kLinearMax = 65535;
// Diffused values may leave the range by this much: a colour the cell's pair
// reaches only on average keeps its error, while a saturated area cannot pile
// error up without bound.
constexpr int32_t kCarryMargin = 32768;

// The Bayer 8 x 8 threshold map, values 0..63.
constexpr std::array<std::array<uint8_t, 8>, 8> MakeBayer() {
  std::array<std::array<uint8_t, 8>, 8> map{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit-reversed interleave of x ^ y and y.
      const int a = x ^ y;
      const int b = y;
      map[size_t(y)][size_t(x)] = uint8_t(((a & 1) << 5) | ((b & 1) << 4) | ((a & 2) << 2) | ((b & 2) << 1) |
                                          ((a & 4) >> 1) | ((b & 4) >> 2));
    }
  }
  return map;
}
constexpr auto kBayer = MakeBayer();

// A palette in the working domain: entries x channels values.
struct TPalette {
  int entries = 0;
  int channels = 1;
  int shift = 0;
  int32_t value[kMaxEntries][3] = {};
};

TPalette GrayValuePalette() {
  TPalette palette;
  palette.entries = 8;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = LevelValue(32 * k);
  }
  return palette;
}

TPalette GrayLinearPalette() {
  TPalette palette;
  palette.entries = 8;
  palette.shift = kLinearShift;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = kLinearLight[LevelValue(32 * k)];
  }
  return palette;
}

// Channels red, green, blue; entry 0 black, 1..7 normal, 8..14 bright.
TPalette SpectrumLinearPalette() {
  TPalette palette;
  palette.entries = kMaxEntries;
  palette.channels = 3;
  palette.shift = kLinearShift;
  for (int e = 1; e < kMaxEntries; ++e) {
    const bool bright = e >= 8;
    const TRgb rgb = SpectrumRgb(bright ? e - 7 : e, bright);
    palette.value[e][0] = kLinearLight[rgb.red];
    palette.value[e][1] = kLinearLight[rgb.green];
    palette.value[e][2] = kLinearLight[rgb.blue];
  }
  return palette;
}

inline uint32_t Distance(const int32_t* x, const int32_t* entry, int channels, int shift) {
  uint32_t sum = 0;
  for (int c = 0; c < channels; ++c) {
    const uint32_t d = uint32_t(std::abs(x[c] - entry[c])) >> shift;
    sum += d * d;
  }
  return sum;
}

// The cell's values xs (pixels x channels) into entries (one per pixel);
// returns the pair and its error.
struct TCellChoice {
  TEntryPair pair{0, 0};
  uint64_t error = 0;
};
TCellChoice ChooseCell(const int32_t* xs, int pixels, const TPalette& palette,
                       const std::vector<TEntryPair>& pairs, uint8_t* entries) {
  uint32_t errors[kMaxEntries * kMaxCellPixels];
  for (int k = 0; k < palette.entries; ++k) {
    for (int i = 0; i < pixels; ++i) {
      errors[k * pixels + i] =
          Distance(xs + i * palette.channels, palette.value[k], palette.channels, palette.shift);
    }
  }
  TCellChoice choice;
  choice.pair = pairs[size_t(BestPairIndex(errors, pixels, pairs.data(), int(pairs.size()), &choice.error))];
  const uint32_t* a = errors + choice.pair.first * pixels;
  const uint32_t* b = errors + choice.pair.second * pixels;
  for (int i = 0; i < pixels; ++i) {
    entries[i] = b[i] < a[i] ? choice.pair.second : choice.pair.first;
  }
  return choice;
}

// The pair for dithering: the one whose mixes come nearest the cell's values.
// A pixel is measured against the segment between the pair's members (the
// colours their dots mix to on average), plus an eighth of the noise a mix
// leaves (t (1 - t) |b - a|^2 at a fraction t), about what a blur of a
// pixel's width leaves of it. A flat colour between two members so picks
// that pair, where the nearest-member error would pick the nearer member
// alone and leave the diffused error nowhere to go. Values in 12 bits.
TEntryPair ChooseMixPair(const int32_t* xs, int pixels, const TPalette& palette,
                         const std::vector<TEntryPair>& pairs) {
  const int channels = palette.channels;
  int64_t best = std::numeric_limits<int64_t>::max();
  TEntryPair bestPair = pairs.front();
  int64_t p[kMaxCellPixels * 3];
  for (int i = 0; i < pixels * channels; ++i) {
    p[i] = xs[i] >> kLinearShift;
  }
  for (const TEntryPair& pair : pairs) {
    int64_t a[3], d[3];
    int64_t length = 0;
    for (int c = 0; c < channels; ++c) {
      a[c] = palette.value[pair.first][c] >> kLinearShift;
      d[c] = (palette.value[pair.second][c] >> kLinearShift) - a[c];
      length += d[c] * d[c];
    }
    int64_t plain = 0;
    int64_t mixed = 0;
    for (int i = 0; i < pixels; ++i) {
      int64_t toA = 0, dot = 0, toB = 0;
      for (int c = 0; c < channels; ++c) {
        const int64_t q = p[i * channels + c] - a[c];
        toA += q * q;
        dot += q * d[c];
        toB += (q - d[c]) * (q - d[c]);
      }
      if (dot <= 0 || length == 0) {
        plain += toA;
      } else if (dot >= length) {
        plain += toB;
      } else {
        plain += toA;
        mixed += 8 * dot * dot - dot * (length - dot);
      }
    }
    const int64_t error = plain - (length == 0 ? 0 : mixed / (8 * length));
    if (error < best) {
      best = error;
      bestPair = pair;
    }
  }
  return bestPair;
}

// Entries to what the screen holds.
// A cell whose pixels all take one member shows that member alone.
TEntryPair UsedPair(TEntryPair pair, const uint8_t* entries, int pixels) {
  if (std::all_of(entries, entries + pixels, [&](uint8_t e) { return e == entries[0]; })) {
    pair.first = pair.second = entries[0];
  }
  return pair;
}

void StoreGrayCell(TScreen& screen, int cx, int y0, int rows, TEntryPair pair, const uint8_t* entries) {
  pair = UsedPair(pair, entries, 8 * rows);
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{pair.second, pair.first, false};
  for (int r = 0; r < rows; ++r) {
    std::copy_n(entries + 8 * r, 8, &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)]);
  }
}

inline uint8_t EntryColour(uint8_t entry) { return entry >= 8 ? uint8_t(entry - 7) : entry; }

void StoreSpectrumCell(TScreen& screen, int cx, int y0, int rows, const TEntryPair& chosen, bool brightOnly,
                       const uint8_t* entries) {
  // The half stays the chosen pair's (black alone is in both).
  const TEntryPair pair = UsedPair(chosen, entries, 8 * rows);
  const uint8_t a = EntryColour(pair.first);
  const uint8_t b = EntryColour(pair.second);
  const bool bright = brightOnly || chosen.first >= 8 || chosen.second >= 8;
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{std::max(a, b), std::min(a, b), bright};
  for (int r = 0; r < rows; ++r) {
    uint8_t* out = &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)];
    for (int j = 0; j < 8; ++j) {
      out[j] = EntryColour(entries[8 * r + j]);
    }
  }
}

void ResizeScreen(TScreen& screen, int width, int height, int cellHeight) {
  assert(ValidCellHeight(cellHeight));
  screen.width = std::max(width, 0) / 8 * 8;
  screen.height = screen.width == 0 ? 0 : std::max(height, 0);
  screen.cellHeight = cellHeight;
  screen.pixels.assign(size_t(screen.width) * size_t(screen.height), 0);
  screen.cells.assign(size_t(screen.CellRows()) * size_t(screen.CellColumns()), TCellAttribute{});
}

// The source's values in the working domain, one row at a time.
struct TGrayRows {
  const TGrayPlane& plane;
  static constexpr int kChannels = 1;
  void Linear(int y, int width, int32_t* out) const {
    for (int x = 0; x < width; ++x) {
      out[x] = kLinearLight[plane.At(x, y)];
    }
  }
};
struct TColourRows {
  const TBitmap& picture;
  static constexpr int kChannels = 3;
  void Linear(int y, int width, int32_t* out) const {
    const uint8_t* in = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      out[3 * x] = kLinearLight[in[3 * x + 2]];
      out[3 * x + 1] = kLinearLight[in[3 * x + 1]];
      out[3 * x + 2] = kLinearLight[in[3 * x]];
    }
  }
};

// Error diffusion over the screen's whole cells. store(cx, y0, rows, pair,
// entries) writes a finished cell.
template <class Rows, class Store>
void Diffuse(const Rows& source, TScreen& screen, const TPalette& palette,
             const std::vector<TEntryPair>& pairs, Store store) {
  constexpr int C = Rows::kChannels;
  const int width = screen.width;
  const int height = screen.height;
  const int k = screen.cellHeight;
  const int columns = screen.CellColumns();
  const size_t rowValues = size_t(width) * C;
  // Rows 0..k-1: the band of cells; row k: the next band's first row, which
  // the band's last row passes error into.
  std::vector<int32_t> rows(size_t(k + 1) * rowValues);
  const auto row = [&](int r) { return rows.data() + size_t(r) * rowValues; };
  std::vector<TEntryPair> cellPair(static_cast<size_t>(columns));
  std::vector<uint8_t> cellEntries(size_t(columns) * kMaxCellPixels);
  if (height > 0) {
    source.Linear(0, width, row(0));
  }
  for (int y0 = 0; y0 < height; y0 += k) {
    const int bandRows = std::min(k, height - y0);
    for (int r = 1; r <= bandRows && y0 + r < height; ++r) {
      source.Linear(y0 + r, width, row(r));
    }
    for (int r = 0; r < bandRows; ++r) {
      const int y = y0 + r;
      const bool below = y + 1 < height;
      const int dir = y % 2 == 0 ? 1 : -1;
      int32_t* here = row(r);
      int32_t* next = row(r + 1);
      for (int s = 0; s < width; ++s) {
        const int x = dir > 0 ? s : width - 1 - s;
        const int cx = x / 8;
        if (r == 0 && x % 8 == (dir > 0 ? 0 : 7)) {
          // Entering the cell: its pair from its values as they stand.
          int32_t xs[kMaxCellPixels * C];
          for (int rr = 0; rr < bandRows; ++rr) {
            const int32_t* from = row(rr) + size_t(8 * cx) * C;
            for (int i = 0; i < 8 * C; ++i) {
              xs[(8 * rr) * C + i] = std::clamp(from[i], -kCarryMargin, kLinearMax + kCarryMargin);
            }
          }
          cellPair[size_t(cx)] = ChooseMixPair(xs, 8 * bandRows, palette, pairs);
        }
        int32_t v[C];
        for (int c = 0; c < C; ++c) {
          v[c] = std::clamp(here[size_t(x) * C + size_t(c)], -kCarryMargin, kLinearMax + kCarryMargin);
        }
        const TEntryPair pair = cellPair[size_t(cx)];
        const int32_t* a = palette.value[pair.first];
        const int32_t* b = palette.value[pair.second];
        const bool second = Distance(v, b, C, palette.shift) < Distance(v, a, C, palette.shift);
        const int32_t* chosen = second ? b : a;
        cellEntries[size_t(cx) * kMaxCellPixels + size_t(8 * r + x % 8)] = second ? pair.second : pair.first;
        const bool ahead = x + dir >= 0 && x + dir < width;
        const bool behind = x - dir >= 0 && x - dir < width;
        for (int c = 0; c < C; ++c) {
          const int32_t e = v[c] - chosen[c];
          const int32_t e7 = e * 7 / 16, e3 = e * 3 / 16, e5 = e * 5 / 16;
          const int32_t e1 = e - e7 - e3 - e5;  // the whole error passes on
          if (ahead) {
            here[size_t(x + dir) * C + size_t(c)] += e7;
          }
          if (below) {
            if (behind) {
              next[size_t(x - dir) * C + size_t(c)] += e3;
            }
            next[size_t(x) * C + size_t(c)] += e5;
            if (ahead) {
              next[size_t(x + dir) * C + size_t(c)] += e1;
            }
          }
        }
      }
    }
    for (int cx = 0; cx < columns; ++cx) {
      store(cx, y0, bandRows, cellPair[size_t(cx)], &cellEntries[size_t(cx) * kMaxCellPixels]);
    }
    std::copy_n(row(bandRows), rowValues, row(0));
  }
}

// Linear-light distance between the Bayer map's neighbouring gray levels.
int32_t GrayGap(int32_t x, const TPalette& levels) {
  int k = 0;
  while (k < 6 && x >= levels.value[k + 1][0]) {
    ++k;
  }
  return levels.value[k + 1][0] - levels.value[k][0];
}

inline int32_t Threshold(int x, int y, int32_t gap) {
  return (2 * kBayer[size_t(y & 7)][size_t(x & 7)] - 63) * gap / 128;
}

std::vector<TEntryPair> MakePairs(const std::vector<uint8_t>& members, bool skipBlackBlack) {
  std::vector<TEntryPair> pairs;
  for (size_t i = 0; i < members.size(); ++i) {
    for (size_t j = i; j < members.size(); ++j) {
      if (skipBlackBlack && members[i] == 0 && members[j] == 0) {
        continue;
      }
      pairs.push_back(TEntryPair{members[i], members[j]});
    }
  }
  return pairs;
}

const std::vector<uint8_t> kNormalHalf = {0, 1, 2, 3, 4, 5, 6, 7};
const std::vector<uint8_t> kBrightHalf = {0, 8, 9, 10, 11, 12, 13, 14};

const std::vector<TEntryPair>& HalfPairs(bool bright) {
  static const std::vector<TEntryPair> normal = MakePairs(kNormalHalf, false);
  static const std::vector<TEntryPair> brightPairs = MakePairs(kBrightHalf, false);
  return bright ? brightPairs : normal;
}

}  // namespace

int BestPairIndex(const uint32_t* errors, int pixels, const TEntryPair* pairs, int pairCount,
                  uint64_t* bestError) {
  uint64_t best = std::numeric_limits<uint64_t>::max();
  int bestIndex = 0;
  for (int p = 0; p < pairCount; ++p) {
    const uint32_t* a = errors + pairs[p].first * pixels;
    const uint32_t* b = errors + pairs[p].second * pixels;
    uint64_t sum = 0;
    for (int i = 0; i < pixels; ++i) {
      sum += std::min(a[i], b[i]);
    }
    if (sum < best) {
      best = sum;
      bestIndex = p;
    }
  }
  if (bestError != nullptr) {
    *bestError = best;
  }
  return bestIndex;
}

const std::vector<TEntryPair>& GrayPairs() {
  static const std::vector<TEntryPair> pairs = MakePairs(kNormalHalf, false);
  return pairs;
}

const std::vector<TEntryPair>& SpectrumPairs(bool brightOnly) {
  static const std::vector<TEntryPair> both = [] {
    std::vector<TEntryPair> pairs = MakePairs(kNormalHalf, false);
    const std::vector<TEntryPair> bright = MakePairs(kBrightHalf, true);
    pairs.insert(pairs.end(), bright.begin(), bright.end());
    return pairs;
  }();
  return brightOnly ? HalfPairs(true) : both;
}

void ApplyGrayScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither) {
  ResizeScreen(screen, gray.width, gray.height, cellHeight);
  const auto store = [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
    StoreGrayCell(screen, cx, y0, rows, pair, entries);
  };
  if (dither == TDither::Diffusion) {
    Diffuse(TGrayRows{gray}, screen, GrayLinearPalette(), GrayPairs(), store);
    return;
  }
  const TPalette palette = dither == TDither::None ? GrayValuePalette() : GrayLinearPalette();
  int32_t xs[kMaxCellPixels];
  uint8_t entries[kMaxCellPixels];
  for (int y0 = 0; y0 < screen.height; y0 += cellHeight) {
    const int rows = std::min(cellHeight, screen.height - y0);
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 8; ++j) {
          const int x = 8 * cx + j;
          const int g = gray.At(x, y0 + r);
          if (dither == TDither::None) {
            xs[8 * r + j] = g;
          } else {
            const int32_t v = kLinearLight[g];
            xs[8 * r + j] = v + Threshold(x, y0 + r, GrayGap(v, palette));
          }
        }
      }
      const TCellChoice choice = ChooseCell(xs, 8 * rows, palette, GrayPairs(), entries);
      store(cx, y0, rows, choice.pair, entries);
    }
  }
}

void ApplySpectrumScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                         bool brightOnly) {
  ResizeScreen(screen, colour.Width(), colour.Height(), cellHeight);
  const TPalette palette = SpectrumLinearPalette();
  const auto store = [&screen, brightOnly](int cx, int y0, int rows, const TEntryPair& pair,
                                           const uint8_t* entries) {
    StoreSpectrumCell(screen, cx, y0, rows, pair, brightOnly, entries);
  };
  const TColourRows source{colour};
  if (dither == TDither::Diffusion) {
    Diffuse(source, screen, palette, SpectrumPairs(brightOnly), store);
    return;
  }
  std::vector<int32_t> band(size_t(cellHeight) * size_t(screen.width) * 3);
  int32_t xs[kMaxCellPixels * 3];
  int32_t moved[kMaxCellPixels * 3];
  uint8_t entries[kMaxCellPixels];
  uint8_t halfEntries[kMaxCellPixels];
  const int32_t halfTop[2] = {kLinearLight[kNormalComponent], kLinearLight[kBrightComponent]};
  for (int y0 = 0; y0 < screen.height; y0 += cellHeight) {
    const int rows = std::min(cellHeight, screen.height - y0);
    for (int r = 0; r < rows; ++r) {
      source.Linear(y0 + r, screen.width, band.data() + size_t(r) * size_t(screen.width) * 3);
    }
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      const int pixels = 8 * rows;
      for (int r = 0; r < rows; ++r) {
        std::copy_n(band.data() + (size_t(r) * size_t(screen.width) + size_t(8 * cx)) * 3, 24, xs + 24 * r);
      }
      if (dither == TDither::None) {
        const TCellChoice choice = ChooseCell(xs, pixels, palette, SpectrumPairs(brightOnly), entries);
        store(cx, y0, rows, choice.pair, entries);
        continue;
      }
      // Ordered: each half dithers by its own step (the half's top
      // component); the half whose result lies nearer the values wins.
      uint64_t bestError = std::numeric_limits<uint64_t>::max();
      TEntryPair bestPair{0, 0};
      for (int half = brightOnly ? 1 : 0; half < 2; ++half) {
        for (int i = 0; i < pixels; ++i) {
          const int32_t t = Threshold(8 * cx + i % 8, y0 + i / 8, halfTop[half]);
          for (int c = 0; c < 3; ++c) {
            moved[3 * i + c] = xs[3 * i + c] + t;
          }
        }
        const TCellChoice choice = ChooseCell(moved, pixels, palette, HalfPairs(half == 1), halfEntries);
        uint64_t error = 0;
        for (int i = 0; i < pixels; ++i) {
          error += Distance(xs + 3 * i, palette.value[halfEntries[i]], 3, palette.shift);
        }
        if (error < bestError) {
          bestError = error;
          bestPair = choice.pair;
          std::copy_n(halfEntries, pixels, entries);
        }
      }
      store(cx, y0, rows, bestPair, entries);
    }
  }
}

void DrawScreen(const TScreen& screen, bool spectrum, TBitmap& picture) {
  picture.SetSize(screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y) {
    uint8_t* out = picture.ScanLine(y);
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t p = screen.Pixel(x, y);
      if (spectrum) {
        const TRgb rgb = SpectrumRgb(p, screen.Cell(x, y).bright);
        out[3 * x] = rgb.blue;
        out[3 * x + 1] = rgb.green;
        out[3 * x + 2] = rgb.red;
      } else {
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = uint8_t(LevelValue(32 * p));
      }
    }
  }
}

int32_t OrderedGrayMove(int x, int y, uint8_t g) {
  static const TPalette levels = GrayLinearPalette();
  const int32_t v = kLinearLight[g];
  return Threshold(x, y, GrayGap(v, levels));
}
