/*
 * Picks for each cell of a picture the option that shows it best and for each pixel one of that
 * option's colours, and hands both to a callback. The distance of each pixel to each table colour
 * is worked out once per cell; an option's error is then the sum, over the pixels, of the smallest
 * distance among its colours. Without diffusion the least sum decides. With it the sums only
 * shortlist options, a trial diffusion ranks the shortlist, and the real pass then carries error
 * into later pixels and cells, so a stripe's cells must be taken in order.
 */
#include "screen/CellOptions.h"

#include "screen/Palette.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

// Distances in linear light are shifted right by 5 first, so a cell of 64
// pixels sums in 32 bits (3 x 2047^2 x 64 < 2^32) and the search vectorises.
constexpr int kOptionShift = 5;
// Rows of the error table are padded to a multiple of this, so the inner loop of BestOptions runs
// a fixed number of times.
constexpr int kChunk = 16;  // pixels summed between two looks at the best so far
constexpr int kStripeCellRows = 3;
constexpr int kMaxCandidates = 256;

// The Bayer 8 x 8 threshold map, values 0..63 (the map of Ordered.cpp).
constexpr std::array<std::array<uint8_t, 8>, 8> MakeBayer() {
  std::array<std::array<uint8_t, 8>, 8> map{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int a = x ^ y;
      const int b = y;
      // Interleaves the bits of x ^ y and y, the lowest bits landing in the highest places, so
      // neighbours get thresholds far apart: the top left 2 x 2 reads 0, 32 over 48, 16.
      map[size_t(y)][size_t(x)] = uint8_t(((a & 1) << 5) | ((b & 1) << 4) | ((a & 2) << 2) | ((b & 2) << 1) |
                                          ((a & 4) >> 1) | ((b & 4) >> 2));
    }
  }
  return map;
}
constexpr auto kBayer = MakeBayer();

// Centred on zero and just under half a step either way, so the map does not shift the mean: with
// a step of 8192, map value 0 gives -63 * 64 = -4032 and 63 gives 4032.
inline int32_t Threshold(int x, int y, int32_t step) {
  return (2 * kBayer[size_t(y & 7)][size_t(x & 7)] - 63) * step / 128;
}

inline uint32_t Distance3(const int32_t* x, const int32_t* c, int shift) {
  uint32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    // The shift comes after abs, so differences of either sign lose their low bits alike; 65535
    // becomes 2047.
    const uint32_t d = uint32_t(std::abs(x[k] - c[k])) >> shift;
    sum += d * d;
  }
  return sum;
}

// Linear values are returned in place, while bytes are widened into the caller's buffer, which
// must outlive the returned pointer.
inline const int32_t* Values(const TOptionColour& colour, bool linear, int32_t* bytes) {
  if (linear) return colour.linear.data();
  bytes[0] = colour.red;
  bytes[1] = colour.green;
  bytes[2] = colour.blue;
  return bytes;
}

// The nearest of an option's colours to x (the first on a tie).
inline uint8_t Nearest(const int32_t* x, const TCellOptions& options, int option, bool linear) {
  const int shift = linear ? kOptionShift : 0;
  uint32_t best = std::numeric_limits<uint32_t>::max();
  uint8_t choice = 0;
  for (int k = 0; k < options.width; ++k) {
    int32_t bytes[3];
    const uint32_t d = Distance3(
        x, Values(options.colours[options.options[size_t(option)][size_t(k)]], linear, bytes), shift);
    if (d < best) {
      best = d;
      choice = uint8_t(k);
    }
  }
  return choice;
}

// The count best options, least error first (the first on a tie), into best.
template <int Width>
int BestOptions(const uint32_t* errors, int padded, const std::vector<std::array<uint16_t, 4>>& options,
                int count, int* best, uint32_t* bestErrors) {
  int found = 0;
  for (size_t o = 0; o < options.size(); ++o) {
    // While the list has room any sum may enter; once it is full, an option must beat the worst
    // one kept. The terms are never negative, so a partial sum that reaches the bound already
    // rules the option out.
    const uint32_t bound = found < count ? std::numeric_limits<uint32_t>::max() : bestErrors[count - 1];
    const uint32_t* e[Width];
    for (int k = 0; k < Width; ++k) e[k] = errors + size_t(options[o][size_t(k)]) * size_t(padded);
    uint32_t sum = 0;
    for (int from = 0; from < padded && sum < bound; from += kChunk) {
      for (int i = from; i < from + kChunk; ++i) {
        uint32_t m = std::min(e[0][i], e[1][i]);
        if constexpr (Width == 4) m = std::min(m, std::min(e[2][i], e[3][i]));
        sum += m;
      }
    }
    if (sum >= bound) continue;
    int at = found < count ? found++ : count - 1;
    // Insertion keeps the list ascending, and the strict comparison leaves equal sums in option
    // order: with count 2, sums 5, 3, 3 give options 1, 0 and then 1, 2.
    while (at > 0 && bestErrors[at - 1] > sum) {
      bestErrors[at] = bestErrors[at - 1];
      best[at] = best[at - 1];
      --at;
    }
    bestErrors[at] = sum;
    best[at] = int(o);
  }
  return found;
}

// The table's errors for the cell's values: errors[m * padded + i].
int FillErrors(const int32_t* xs, int pixels, const TCellOptions& options, bool linear,
               std::vector<uint32_t>& errors) {
  // Rounded up to whole chunks, 24 pixels to 32; the tail stays zero and adds nothing to an
  // option's sum.
  const int padded = (pixels + kChunk - 1) / kChunk * kChunk;
  errors.assign(options.colours.size() * size_t(padded), 0);
  const int shift = linear ? kOptionShift : 0;
  for (size_t m = 0; m < options.colours.size(); ++m) {
    int32_t bytes[3];
    const int32_t* c = Values(options.colours[m], linear, bytes);
    uint32_t* out = &errors[m * size_t(padded)];
    for (int i = 0; i < pixels; ++i) out[i] = Distance3(xs + 3 * i, c, shift);
  }
  return padded;
}

int ChooseOptions(const int32_t* xs, int pixels, const TCellOptions& options, bool linear, int count,
                  int* best, uint32_t* bestErrors) {
  // One buffer per thread, because cells are searched on several pool threads at once; each call
  // refills it.
  thread_local std::vector<uint32_t> errors;
  const int padded = FillErrors(xs, pixels, options, linear, errors);
  return options.width == 4 ? BestOptions<4>(errors.data(), padded, options.options, count, best, bestErrors)
                            : BestOptions<2>(errors.data(), padded, options.options, count, best, bestErrors);
}

// A diffused cell tried alone: its values xs (rows x 8, error included)
// diffused among option's colours, the error leaving the cell dropped; the
// score is the squared error of the means of its 2 x 2 blocks, about what a
// blur of a pixel sees.
uint64_t TrialScore(const int32_t* xs, int rows, const TCellOptions& options, int option) {
  int32_t work[kMaxCellPixels * 3];
  int32_t shown[kMaxCellPixels * 3];
  std::copy_n(xs, 24 * rows, work);
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < 8; ++j) {
      int32_t* p = work + 3 * (8 * r + j);
      int32_t v[3];
      // The error is taken from the clamped value, so it stays within one full range however far
      // the option lies from the cell's colours.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(p[c], 0, kLinearMax);
      const TOptionColour& colour =
          options.colours[options.options[size_t(option)][Nearest(v, options, option, true)]];
      int32_t e[3];
      for (int c = 0; c < 3; ++c) {
        shown[3 * (8 * r + j) + c] = colour.linear[size_t(c)];
        e[c] = v[c] - colour.linear[size_t(c)];
      }
      const auto pass = [&](int jj, int rr, int weight) {
        if (jj < 0 || jj >= 8 || rr >= rows) return;
        int32_t* q = work + 3 * (8 * rr + jj);
        // Each share is truncated toward zero, so a little error is lost: 100 passes on 43, 18, 31
        // and 6, 98 in all.
        for (int c = 0; c < 3; ++c) q[c] += e[c] * weight / 16;
      };
      pass(j + 1, r, 7);
      // In the left column this share falls straight below, as in the real pass, so the trial
      // imitates it.
      pass(j == 0 ? j : j - 1, r + 1, 3);
      pass(j, r + 1, 5);
      pass(j + 1, r + 1, 1);
    }
  }
  uint64_t score = 0;
  for (int r = 0; r < rows; r += 2) {
    for (int j = 0; j < 8; j += 2) {
      for (int c = 0; c < 3; ++c) {
        // Block sums stand in for means, which scales the options alike. Opposite differences
        // cancel: 6400 and -6400 in one block cost nothing. An odd last row makes blocks of 2 x 1.
        int64_t d = 0;
        for (int rr = r; rr < std::min(r + 2, rows); ++rr) {
          for (int jj = j; jj < j + 2; ++jj) d += shown[3 * (8 * rr + jj) + c] - xs[3 * (8 * rr + jj) + c];
        }
        d >>= kOptionShift;
        score += uint64_t(d * d);
      }
    }
  }
  return score;
}

}  // namespace

uint8_t SrgbOfLinear(int32_t linear) {
  const uint16_t* end = kLinearLight + 256;
  // Finds the first entry not below linear, which relies on the table ascending. The answer is
  // that entry or the one before it, the lower byte on a tie.
  const uint16_t* above = std::lower_bound(kLinearLight, end, uint16_t(std::clamp(linear, 0, 65535)));
  if (above == end) return 255;
  // The first entry has none before it, so above[-1] must not be read.
  if (above == kLinearLight) return 0;
  return uint8_t(linear - above[-1] <= *above - linear ? above - kLinearLight - 1 : above - kLinearLight);
}

TOptionColour OptionColour(uint8_t red, uint8_t green, uint8_t blue) {
  return TOptionColour{red, green, blue, {kLinearLight[red], kLinearLight[green], kLinearLight[blue]}};
}

// options must hold at least one option, since Nearest looks up option 0 even where the search
// finds none.
int ChooseOption(const int32_t* xs, int pixels, const TCellOptions& options, bool linear, uint8_t* choice,
                 uint64_t* error) {
  int option = 0;
  uint32_t best = 0;
  ChooseOptions(xs, pixels, options, linear, 1, &option, &best);
  // Nearest measures distances as the search did, so the choices add up to the reported error.
  for (int i = 0; i < pixels; ++i) choice[i] = Nearest(xs + 3 * i, options, option, linear);
  if (error != nullptr) *error = best;
  return option;
}

void MakeOptionScreen(const TBitmap& colour, const TScreen& screen, const TCellOptions& options,
                      TDither dither, const TOptionStore& store, TWorkerPool* pool) {
  const int cellHeight = screen.cellHeight;
  const int columns = screen.CellColumns();
  if (dither != TDither::Diffusion) {
    const bool ordered = dither == TDither::Ordered;
    auto cellRow = [&](int cy) {
      int32_t xs[kMaxCellPixels * 3];
      uint8_t choice[kMaxCellPixels];
      const int y0 = cy * cellHeight;
      const int rows = std::min(cellHeight, screen.height - y0);
      for (int cx = 0; cx < columns; ++cx) {
        for (int r = 0; r < rows; ++r) {
          const uint8_t* in = colour.ScanLine(y0 + r) + 24 * cx;
          for (int j = 0; j < 8; ++j) {
            int32_t* v = xs + 3 * (8 * r + j);
            const int32_t t = ordered ? Threshold(8 * cx + j, y0 + r, options.orderedStep) : 0;
            for (int c = 0; c < 3; ++c) {
              // The scan line holds blue, green, red, while the values go red first, so c = 0
              // reads byte 2.
              const uint8_t byte = in[3 * j + 2 - c];
              v[c] = ordered ? kLinearLight[byte] + t : byte;
            }
          }
        }
        const int option = ChooseOption(xs, 8 * rows, options, ordered, choice);
        store(cx, y0, rows, option, choice);
      }
    };
    RunParts(pool, screen.CellRows(), cellRow);
    return;
  }

  const int width = screen.width;
  const int stripes = (screen.CellRows() + kStripeCellRows - 1) / kStripeCellRows;
  // With cells 8 rows high, stripe 1 has first 3, last 6 and lead 2: it diffuses rows 16..47 and
  // stores from row 24 on. It works on its own copy of the values, so no error crosses between
  // stripes.
  auto stripe = [&](int s) {
    const int first = s * kStripeCellRows;
    const int last = std::min(first + kStripeCellRows, screen.CellRows());
    const int lead = first > 0 ? first - 1 : first;
    const int yStart = lead * cellHeight;
    const int yEnd = std::min(last * cellHeight, screen.height);
    // The values with the error passed on so far, red, green, blue.
    std::vector<int32_t> work(size_t(yEnd - yStart) * size_t(width) * 3);
    for (int y = yStart; y < yEnd; ++y) {
      const uint8_t* in = colour.ScanLine(y);
      int32_t* out = &work[size_t(y - yStart) * size_t(width) * 3];
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) out[3 * x + c] = kLinearLight[in[3 * x + 2 - c]];
      }
    }
    const auto at = [&](int x, int y) { return &work[(size_t(y - yStart) * size_t(width) + size_t(x)) * 3]; };
    const auto pass = [&](int x, int y, const int32_t* e, int weight) {
      int32_t* p = at(x, y);
      for (int c = 0; c < 3; ++c) p[c] += e[c] * weight / 16;
    };
    int32_t xs[kMaxCellPixels * 3];
    uint8_t choice[kMaxCellPixels];
    for (int cy = lead; cy < last; ++cy) {
      const int y0 = cy * cellHeight;
      const int rows = std::min(cellHeight, screen.height - y0);
      for (int cx = 0; cx < columns; ++cx) {
        for (int r = 0; r < rows; ++r) {
          for (int j = 0; j < 8; ++j) {
            const int32_t* p = at(8 * cx + j, y0 + r);
            // Only the copy is clamped; the working values keep their full error for the real
            // pass.
            for (int c = 0; c < 3; ++c) xs[3 * (8 * r + j) + c] = std::clamp(p[c], 0, kLinearMax);
          }
        }
        int candidates[kMaxCandidates];
        uint32_t errors[kMaxCandidates];
        const int found = ChooseOptions(xs, 8 * rows, options, true,
                                        std::min(options.candidates, kMaxCandidates), candidates, errors);
        int option = candidates[0];
        uint64_t best = std::numeric_limits<uint64_t>::max();
        for (int k = 0; k < found; ++k) {
          const uint64_t score = TrialScore(xs, rows, options, candidates[k]);
          // Candidates come least error first, so a tie in score goes to the one with the smaller
          // pixel error.
          if (score < best) {
            best = score;
            option = candidates[k];
          }
        }
        // The trial's choices are not reused: it started from clamped values and dropped the error
        // leaving the cell, which here has to reach the neighbours.
        for (int r = 0; r < rows; ++r) {
          const int y = y0 + r;
          for (int j = 0; j < 8; ++j) {
            const int x = 8 * cx + j;
            int32_t v[3];
            const int32_t* p = at(x, y);
            for (int c = 0; c < 3; ++c) v[c] = std::clamp(p[c], 0, kLinearMax);
            const uint8_t k = Nearest(v, options, option, true);
            choice[8 * r + j] = k;
            const TOptionColour& shown = options.colours[options.options[size_t(option)][k]];
            int32_t e[3];
            for (int c = 0; c < 3; ++c) e[c] = v[c] - shown.linear[size_t(c)];
            // Floyd-Steinberg; what would fall on the cell before, already
            // chosen, falls straight below instead.
            if (x + 1 < width) pass(x + 1, y, e, 7);
            // Error below the stripe's last row is dropped; the next stripe gets its own from its
            // lead row.
            if (y + 1 < yEnd) {
              // On the cell's last row the pixel below left belongs to a cell row not yet chosen,
              // so the share goes there as usual, or is dropped at the picture's left edge.
              if (j == 0 && r + 1 < rows) {
                pass(x, y + 1, e, 3);
              } else if (x > 0) {
                pass(x - 1, y + 1, e, 3);
              }
              pass(x, y + 1, e, 5);
              if (x + 1 < width) pass(x + 1, y + 1, e, 1);
            }
          }
        }
        // The lead row is stored by the stripe before, so each cell is stored once.
        if (cy >= first) store(cx, y0, rows, option, choice);
      }
    }
  };
  RunParts(pool, stripes, stripe);
}
