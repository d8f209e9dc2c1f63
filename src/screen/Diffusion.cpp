// Cell-aware error diffusion for the gray and the Spectrum palettes (see
// Screen.h): the candidates of MixRanking.h tried on each cell, in stripes
// that run side by side.
#include "screen/Diffusion.h"

#include "screen/CellStore.h"
#include "screen/MixRanking.h"
#include "screen/Palette.h"
#include "screen/Refine.h"

#include <array>

namespace {

// Diffused values of 8 x 1 cells may leave the range by this much: a colour
// the cell's pair reaches only on average keeps its error, while a saturated
// area cannot pile error up without bound. Taller cells get half of it: a
// cell's one pair shows less of what its rows ask, and the error it leaves,
// carried along whole rows, pushes the cells after it onto wild pairs; half
// still keeps a flat area's mean.
constexpr int32_t kCarryMargin = 32768;
inline int32_t CarryMargin(int cellHeight) { return cellHeight == 1 ? kCarryMargin : kCarryMargin / 2; }
inline int32_t Clamped(int32_t v, int32_t margin) { return std::clamp(v, -margin, kLinearMax + margin); }

// The diffusion's weights (Sierra's light kernel, serpentine): half of a
// pixel's error to the next pixel along the row, a quarter to the pixel below
// the one before it, the rest to the pixel below. Shorter than
// Floyd-Steinberg's, it keeps more of the error inside a cell's own row.
struct TShares {
  int32_t ahead, belowBehind, below;
};
inline TShares Shares(int32_t e) {
  const int32_t ahead = e / 2, belowBehind = e / 4;
  return TShares{ahead, belowBehind, e - ahead - belowBehind};  // the whole error passes on
}

// The cell's pair: the candidate that best shows a cell whose values at the
// scan's entry are cell (rows x 8 pixels x C, clamped): the cell is diffused on
// its own with the pair, and the result measured by what a blur sees: the
// squared sum of the differences (the cell's mean colour, the error it passes
// on), weighted four times so a flat area keeps its mean, plus the sum of their
// squares (the noise within the cell). Values in 12 bits; the earlier
// candidate wins a tie. The candidates' trials run side by side, one lane each;
// every lane's trial is the whole cell, so the least cost is the one trials run
// one by one would find.
static_assert(kCandidates == 4, "one lane per candidate");

// What the trials of a cell of one row leave in every lane: each pixel's
// choice (-1: the second member), the shares the row passes below (pixels -1
// to 8 of the cell) and the one it passes along. Where no value of the cell
// was clamped at its entry, the chosen lane's trial is the diffusion itself.
template <int C>
struct TRowTrials {
  TLanes second[8];
  TLanes below[8 + 2][C];
  TLanes ahead[C];
};

struct TDiffusionChoice {
  TEntryPair pair{0, 0};
  int lane = 0;
};

template <int C, bool Avx2>
[[gnu::always_inline]] inline TDiffusionChoice ChooseDiffusionPair(const int32_t* cell, int rows, int y0,
                                                                   const TPalette& palette,
                                                                   const TCellSums& sums,
                                                                   const TMixPairs& mix, int32_t margin,
                                                                   TRowTrials<C>* kept) {
  constexpr int T = kCandidates;
  const TCandidates candidates = RankPairs<C, Avx2>(sums, mix);
  TLanes a[C], b[C], a12[C], b12[C];
  TLanes firstUpTo = {};  // one channel: the second member past this
  for (int t = 0; t < T; ++t) {
    const TEntryPair pair = candidates.pair[std::min(t, candidates.count - 1)];
    for (int c = 0; c < C; ++c) {
      a[c][t] = palette.value[pair.first][c];
      b[c][t] = palette.value[pair.second][c];
    }
    if constexpr (C == 1) {
      firstUpTo[t] = mix.gray.firstUpTo[pair.first][pair.second];
    }
  }
  for (int c = 0; c < C; ++c) {
    a12[c] = a[c] >> kLinearShift;
    b12[c] = b[c] >> kLinearShift;
  }
  const TLanes low = TLanes{} - margin, high = TLanes{} + (kLinearMax + margin);
  // Row r + 1 as the rows above left it; the error along the row is carried
  // in ahead instead.
  TLanes under[2][8 + 2][C];
  for (auto& pixel : under[0]) {
    for (TLanes& lanes : pixel) {
      lanes = TLanes{};
    }
  }
  int64_t meanDiff[C][T] = {};
  int64_t noise[T] = {};
  for (int r = 0; r < rows; ++r) {
    const int dir = (y0 + r) % 2 == 0 ? 1 : -1;
    const int32_t* at = cell + 8 * r * C;
    // Pixel j at [j + 1]: the shares that fall outside the cell land at the
    // ends, which nobody reads.
    TLanes(&from)[8 + 2][C] = under[r & 1];
    TLanes(&to)[8 + 2][C] = under[(r + 1) & 1];
    for (auto& pixel : to) {
      for (TLanes& lanes : pixel) {
        lanes = TLanes{};
      }
    }
    TLanes ahead[C] = {};
    // A row's sums fit 32 bits: 8 pixels of C channels of at most 13 bits.
    TLanes rowNoise = {};
    TLanes rowMean[C] = {};
    for (int s = 0; s < 8; ++s) {
      const int j = dir > 0 ? s : 7 - s;
      TLanes v[C];
      TLanes second;
      if constexpr (C == 1) {
        // The threshold lies inside the clamp's range, so the unclamped
        // value compares alike, and the clamp is off the choice's path.
        const TLanes x = at[j] + from[j + 1][0] + ahead[0];
        second = x > firstUpTo;
        v[0] = MinLanes(MaxLanes(x, low), high);
      } else {
        TLanes da = {}, db = {};
        for (int c = 0; c < C; ++c) {
          TLanes x = at[j * C + c] + from[j + 1][c] + ahead[c];
          x = MinLanes(MaxLanes(x, low), high);
          v[c] = x;
          const TLanes ea = AbsLanes(x - a[c]) >> kLinearShift;
          const TLanes eb = AbsLanes(x - b[c]) >> kLinearShift;
          da += ea * ea;
          db += eb * eb;
        }
        second = db < da;
      }
      if (kept != nullptr) {
        kept->second[j] = second;
      }
      for (int c = 0; c < C; ++c) {
        const TLanes chosen = Select(second, b[c], a[c]);
        const TLanes d = (at[j * C + c] >> kLinearShift) - Select(second, b12[c], a12[c]);
        rowMean[c] += d;
        rowNoise += d * d;
        const TLanes e = v[c] - chosen;
        const TLanes half = Half(e), quarter = Quarter(e);
        ahead[c] = half;
        to[j + 1][c] += e - half - quarter;
        to[j + 1 - dir][c] += quarter;
      }
    }
    for (int t = 0; t < T; ++t) {
      noise[t] += rowNoise[t];
      for (int c = 0; c < C; ++c) {
        meanDiff[c][t] += rowMean[c][t];
      }
    }
    if (kept != nullptr) {
      std::copy_n(&to[0][0], (8 + 2) * C, &kept->below[0][0]);
      std::copy_n(ahead, C, kept->ahead);
    }
  }
  // How well each pair shows the cell: the squared sum of the differences,
  // weighted four times, plus the sum of their squares.
  TDiffusionChoice best{candidates.pair[0], 0};
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  for (int t = 0; t < candidates.count; ++t) {
    int64_t cost = noise[t];
    for (int c = 0; c < C; ++c) {
      cost += 4 * meanDiff[c][t] * meanDiff[c][t];
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = TDiffusionChoice{candidates.pair[t], t};
    }
  }
  return best;
}

// Bytes of -1 where bit j of the index is set, one row of 8 per index.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeBitBytes() {
  std::array<std::array<uint8_t, 8>, 256> bytes{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int j = 0; j < 8; ++j) {
      bytes[size_t(bits)][size_t(j)] = uint8_t(bits >> j & 1 ? 0xFF : 0);
    }
  }
  return bytes;
}
constexpr auto kBitBytes = MakeBitBytes();

// One gray cell of 8 x 1 as ChooseDiffusionPair tries it and keeps the chosen
// trial, written out for one row and one channel: a cell's row is its
// diffusion, so the trial's shares below stay in registers, and the
// differences it is judged by are summed from each lane's count and sum of
// the values that take the second member. What the chosen trial leaves:
struct TGrayCellResult {
  TEntryPair pair{0, 0};
  uint8_t entries[8] = {};
  int32_t below[8 + 2] = {};  // pixels -1..8 of the row below
  int32_t ahead = 0;          // to the pixel after the cell along the scan
};

template <int Dir>
[[gnu::always_inline]] inline void TrialGrayRow(const int32_t* at, const int32_t* at12, TLanes a, TLanes b,
                                                TLanes firstUpTo, TLanes low, TLanes high,
                                                TLanes (&below)[8 + 2], TLanes& ahead, TLanes& count,
                                                TLanes& secondSum, TLanes& bits) {
  for (int s = 0; s < 8; ++s) {
    const int j = Dir > 0 ? s : 7 - s;
    const TLanes x = at[j] + ahead;
    const TLanes second = x > firstUpTo;
    const TLanes e = MinLanes(MaxLanes(x, low), high) - Select(second, b, a);
    const TLanes sign = e >> 31;
    const TLanes half = (e - sign) >> 1;           // Half(e)
    const TLanes quarter = (e + (sign & 3)) >> 2;  // Quarter(e)
    ahead = half;
    below[j + 1] += e - half - quarter;
    below[j + 1 - Dir] += quarter;
    count -= second;
    secondSum += second & at12[j];
    bits |= second & (1 << j);
  }
}

// false where a value of the cell needs the clamp at the entry (the trial
// then is not the diffusion): nothing is done.
template <bool Avx2>
[[gnu::always_inline]] inline bool TryGrayCell(const int32_t* from, int dir, const TPalette& palette,
                                               const TMixPairs& mix, int32_t margin,
                                               TGrayCellResult& result) {
  int32_t at[8], at12[8];
  int32_t differ = 0, sum = 0, squares = 0;
  for (int j = 0; j < 8; ++j) {
    at[j] = Clamped(from[j], margin);
    differ |= at[j] ^ from[j];
    at12[j] = at[j] >> kLinearShift;
    sum += at12[j];
    squares += at12[j] * at12[j];  // below 2^26 each
  }
  if (differ != 0) {
    return false;
  }
  TCellSums sums;
  sums.sum[0] = sum;
  sums.product[0] = squares;
  sums.pixels = 8;
  const TCandidates candidates = RankPairs<1, Avx2>(sums, mix);
  TLanes a = {}, b = {}, firstUpTo = {};
  for (int t = 0; t < kCandidates; ++t) {
    const TEntryPair pair = candidates.pair[std::min(t, candidates.count - 1)];
    a[t] = palette.value[pair.first][0];
    b[t] = palette.value[pair.second][0];
    firstUpTo[t] = mix.gray.firstUpTo[pair.first][pair.second];
  }
  const TLanes low = TLanes{} - margin, high = TLanes{} + (kLinearMax + margin);
  TLanes below[8 + 2] = {}, ahead = {}, count = {}, secondSum = {}, bits = {};
  if (dir > 0) {
    TrialGrayRow<1>(at, at12, a, b, firstUpTo, low, high, below, ahead, count, secondSum, bits);
  } else {
    TrialGrayRow<-1>(at, at12, a, b, firstUpTo, low, high, below, ahead, count, secondSum, bits);
  }
  // The differences d = at12 - chosen12 summed, and their squares summed,
  // from the counts: every term stays within 2^31.
  const TLanes a12 = a >> kLinearShift, b12 = b >> kLinearShift;
  const TLanes firstCount = 8 - count;
  const TLanes mean = sum - (count * b12 + firstCount * a12);
  const TLanes noise =
      squares - 2 * (b12 * secondSum + a12 * (sum - secondSum)) + count * b12 * b12 + firstCount * a12 * a12;
  int t = 0;
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  for (int lane = 0; lane < kCandidates; ++lane) {
    const int64_t cost = int64_t(noise[lane]) + 4 * int64_t(mean[lane]) * mean[lane];
    if (cost < bestCost) {
      bestCost = cost;
      t = lane;
    }
  }
  result.pair = candidates.pair[t];
  uint64_t mask, firsts, seconds;
  std::memcpy(&mask, kBitBytes[size_t(bits[t])].data(), 8);
  firsts = result.pair.first * uint64_t(0x0101010101010101);
  seconds = result.pair.second * uint64_t(0x0101010101010101);
  const uint64_t chosen = (mask & seconds) | (~mask & firsts);
  std::memcpy(result.entries, &chosen, 8);
  for (int i = 0; i < 8 + 2; ++i) {
    result.below[i] = below[i][t];
  }
  result.ahead = ahead[t];
  return true;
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

// Error diffusion runs in stripes of rows that do not wait for each other (a
// serpentine row starts where the one above ended, so rows cannot overlap),
// so they can run side by side: each stripe first diffuses WarmRows rows
// above it and keeps only its own, so the error it starts with is about the
// one a single pass would carry there. The stripes are set by the screen
// alone (four to a 192-row colour screen), never by the threads. Longer
// warm-ups were measured to show no better (seen PSNR).
// Rows of warm-up: two rows of cells, at least 16 rows.
int WarmRows(int cellHeight) { return std::max(16, 2 * cellHeight); }

constexpr int kStripeRows = 48;
// A gray screen of up to kShortStripeScreen rows goes in stripes of 16 rows
// (twelve to a 192-row screen), so its diffusion takes about the time of 32
// rows, for twice the rows diffused in all (so on a single thread the taller
// cells take about 1.2 to 1.3 times as long): the photos' mean seen PSNR moved
// by -0.03 to +0.06 dB across the cell heights against stripes of 48. Taller
// screens have stripes enough for the threads at 48 rows, each warm-up a
// smaller share.
constexpr int kShortStripeRows = 16;
constexpr int kShortStripeScreen = 256;
inline int GrayStripeRows(int height) {
  return height <= kShortStripeScreen ? kShortStripeRows : kStripeRows;
}

// Error diffusion over rows yFirst..yEnd-1 of the screen's whole cells,
// serpentine by the row's number; cells of rows from yKeep on are written by
// store(cx, y0, rows, pair, entries). yFirst and yKeep are multiples of 8.
template <bool Avx2, class Rows, class Store>
[[gnu::always_inline]] inline void DiffuseStripeBody(const Rows& source, TScreen& screen,
                                                     const TPalette& palette, const TMixPairs& mix,
                                                     int yFirst, int yKeep, int yEnd, Store& store) {
  constexpr int C = Rows::kChannels;
  const int width = screen.width;
  const int k = screen.cellHeight;
  const int columns = screen.CellColumns();
  const size_t rowValues = size_t(width) * C;
  const int32_t margin = CarryMargin(k);
  // Rows 0..k-1: the band of cells; row k: the next band's first row, which
  // the band's last row passes error into. One pixel more at each end takes
  // the shares that fall outside the picture, so no pixel tests its place.
  const size_t stride = rowValues + 2 * C;
  std::vector<int32_t> rows(size_t(k + 1) * stride);
  const auto row = [&](int r) { return rows.data() + size_t(r) * stride + C; };
  std::vector<TEntryPair> cellPair(static_cast<size_t>(columns));
  std::vector<uint8_t> cellEntries(size_t(columns) * kMaxCellPixels);
  TRowTrials<C> trials;
  source.Linear(yFirst, width, row(0));
  for (int y0 = yFirst; y0 < yEnd; y0 += k) {
    const int bandRows = std::min(k, yEnd - y0);
    for (int r = 1; r <= bandRows && y0 + r < yEnd; ++r) {
      source.Linear(y0 + r, width, row(r));
    }
    for (int r = 0; r < bandRows; ++r) {
      const int y = y0 + r;
      const int dir = y % 2 == 0 ? 1 : -1;
      int32_t* here = row(r);
      // Past the stripe's last row the shares below go to a row nobody reads.
      int32_t* next = row(r + 1);
      for (int32_t* edge : {here - C, here + rowValues, next - C, next + rowValues}) {
        std::fill_n(edge, C, 0);
      }
      for (int n = 0; n < columns; ++n) {
        const int cx = dir > 0 ? n : columns - 1 - n;
        uint8_t* entries = &cellEntries[size_t(cx) * kMaxCellPixels + size_t(8 * r)];
        if constexpr (C == 1) {
          TGrayCellResult fast;
          if (k == 1 && TryGrayCell<Avx2>(here + 8 * cx, dir, palette, mix, margin, fast)) {
            cellPair[size_t(cx)] = fast.pair;
            std::copy_n(fast.entries, 8, entries);
            int32_t* q = next + ptrdiff_t(8 * cx) - 1;
            for (int i = 0; i < 8 + 2; ++i) {
              q[i] += fast.below[i];
            }
            here[dir > 0 ? ptrdiff_t(8 * cx + 8) : ptrdiff_t(8 * cx) - 1] += fast.ahead;
            continue;
          }
        }
        if (r == 0) {
          // Entering the cell: its pair from its values as they stand.
          TCellSums sums;
          int32_t cell[kMaxCellPixels * C];
          bool clamped = false;
          for (int rr = 0; rr < bandRows; ++rr) {
            const int32_t* from = row(rr) + size_t(8 * cx) * C;
            for (int j = 0; j < 8; ++j) {
              int32_t v[C];
              for (int c = 0; c < C; ++c) {
                cell[(8 * rr + j) * C + c] = Clamped(from[j * C + c], margin);
                clamped |= cell[(8 * rr + j) * C + c] != from[j * C + c];
                v[c] = cell[(8 * rr + j) * C + c] >> kLinearShift;
              }
              AddToSums<C>(sums, v);
            }
          }
          const TDiffusionChoice choice = ChooseDiffusionPair<C, Avx2>(cell, bandRows, y, palette, sums, mix,
                                                                       margin, k == 1 ? &trials : nullptr);
          cellPair[size_t(cx)] = choice.pair;
          if (k == 1 && !clamped) {
            // The chosen trial is this row's diffusion: its choices and the
            // error it passes on are taken as they are.
            const int t = choice.lane;
            for (int j = 0; j < 8; ++j) {
              entries[j] = trials.second[j][t] != 0 ? choice.pair.second : choice.pair.first;
            }
            int32_t* q = next + (ptrdiff_t(8 * cx) - 1) * C;
            for (int i = 0; i < 8 + 2; ++i) {
              for (int c = 0; c < C; ++c) {
                q[i * C + c] += trials.below[i][c][t];
              }
            }
            int32_t* along = here + (dir > 0 ? ptrdiff_t(8 * cx + 8) : ptrdiff_t(8 * cx) - 1) * C;
            for (int c = 0; c < C; ++c) {
              along[c] += trials.ahead[c][t];
            }
            continue;
          }
        }
        const TEntryPair pair = cellPair[size_t(cx)];
        const int32_t* a = palette.value[pair.first];
        const int32_t* b = palette.value[pair.second];
        int32_t firstUpTo = 0;
        if constexpr (C == 1) {
          firstUpTo = mix.gray.firstUpTo[pair.first][pair.second];
        }
        for (int s = 0; s < 8; ++s) {
          const int j = dir > 0 ? s : 7 - s;
          const int x = 8 * cx + j;
          int32_t* p = here + size_t(x) * C;
          int32_t* q = next + size_t(x) * C;
          int32_t v[C];
          for (int c = 0; c < C; ++c) {
            v[c] = Clamped(p[c], margin);
          }
          const bool second = TakesSecond<C>(v, a, b, firstUpTo);
          const int32_t* chosen = second ? b : a;
          entries[j] = second ? pair.second : pair.first;
          for (int c = 0; c < C; ++c) {
            const TShares e = Shares(v[c] - chosen[c]);
            p[dir * C + c] += e.ahead;
            q[-dir * C + c] += e.belowBehind;
            q[c] += e.below;
          }
        }
      }
    }
    if (y0 >= yKeep) {
      for (int cx = 0; cx < columns; ++cx) {
        store(cx, y0, bandRows, cellPair[size_t(cx)], &cellEntries[size_t(cx) * kMaxCellPixels]);
      }
    }
    std::copy_n(row(bandRows), rowValues, row(0));
  }
}

template <class Rows, class Store>
void DiffuseStripePlain(const Rows& source, TScreen& screen, const TPalette& palette, const TMixPairs& mix,
                        int yFirst, int yKeep, int yEnd, Store& store) {
  DiffuseStripeBody<false>(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}

#ifdef VELMORA_SSSE3
// The same source compiled for AVX2: the candidates' trials become vectors.
template <class Rows, class Store>
VELMORA_TARGET_AVX2 void DiffuseStripeAvx2(const Rows& source, TScreen& screen, const TPalette& palette,
                                           const TMixPairs& mix, int yFirst, int yKeep, int yEnd,
                                           Store& store) {
  DiffuseStripeBody<true>(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}
#endif

template <class Rows, class Store>
void DiffuseStripe(const Rows& source, TScreen& screen, const TPalette& palette, const TMixPairs& mix,
                   int yFirst, int yKeep, int yEnd, Store& store) {
#ifdef VELMORA_SSSE3
  if (UseAvx2()) {
    DiffuseStripeAvx2(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
    return;
  }
#endif
  DiffuseStripePlain(source, screen, palette, mix, yFirst, yKeep, yEnd, store);
}

template <class Rows, class Store>
void Diffuse(const Rows& source, TScreen& screen, const TPalette& palette,
             const std::vector<TEntryPair>& pairs, Store store, TWorkerPool* pool, int stripe) {
  if (screen.width == 0 || screen.height == 0) {
    return;
  }
  const TMixPairs mix = MakeMixPairs(palette, pairs);
  assert(stripe % 8 == 0);
  // The stripes are the whole screen's, so those of the part's rows alone
  // give the bytes the whole gives there.
  const TCellRows cells = PartCellRows(screen);
  const int top = cells.first * screen.cellHeight;
  const int bottom = std::min(screen.height, cells.end * screen.cellHeight);
  const int firstStripe = top / stripe;
  const int stripes = bottom <= top ? 0 : (bottom + stripe - 1) / stripe - firstStripe;
  auto run = [&](int i) {
    if (screen.part.Stopped()) return;
    const int yKeep = (firstStripe + i) * stripe;
    DiffuseStripe(source, screen, palette, mix, std::max(0, yKeep - WarmRows(screen.cellHeight)), yKeep,
                  std::min(screen.height, yKeep + stripe), store);
  };
  RunParts(pool, stripes, run);
}

}  // namespace

void DiffusedGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool) {
  auto store = [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
    StoreGrayCell(screen, cx, y0, rows, pair, entries);
  };
  Diffuse(TGrayRows{gray}, screen, GrayLinearPalette(), AllowedPairs(GrayPairs(), excluded, TPairList::Gray),
          store, pool, GrayStripeRows(screen.height));
}

void DiffusedSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                            TWorkerPool* pool) {
  auto store = [&screen, brightOnly](int cx, int y0, int rows, const TEntryPair& pair,
                                     const uint8_t* entries) {
    StoreSpectrumCell(screen, cx, y0, rows, pair, brightOnly, entries);
  };
  const TScreenPart asked = screen.part;
  const TRefineSettings& settings = RefineSettings();
  const std::vector<TEntryPair> pairs =
      AllowedPairs(SpectrumPairs(brightOnly), excluded, SpectrumList(brightOnly));
  // The refinement of a part reads the dithering around it: that is made too.
  if (!asked.unrefined) screen.part = RefineReach(screen, settings);
  Diffuse(TColourRows{colour}, screen, SpectrumPalette(true), pairs, store, pool, kStripeRows);
  screen.part = asked;
  if (!asked.unrefined && !asked.Stopped()) {
    RefineSpectrumScreen(colour, screen, brightOnly, pool, settings, &pairs);
  }
}

TRowRange DiffusedSourceRows(const TScreen& screen, bool colour) {
  TScreen asked;
  asked.width = screen.width;
  asked.height = screen.height;
  asked.cellHeight = screen.cellHeight;
  asked.part = screen.part;
  if (colour && !screen.part.unrefined) asked.part = RefineReach(asked, RefineSettings());
  const TCellRows cells = PartCellRows(asked);
  const int top = cells.first * asked.cellHeight;
  const int bottom = std::min(asked.height, cells.end * asked.cellHeight);
  if (bottom <= top) return {0, 0};
  const int stripe = colour ? kStripeRows : GrayStripeRows(asked.height);
  const int first = top / stripe * stripe;
  return {std::max(0, first - WarmRows(asked.cellHeight)),
          std::min(asked.height, ((bottom + stripe - 1) / stripe) * stripe)};
}
