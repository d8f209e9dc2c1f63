// The best pair of a cell: of a palette's candidate pairs, the one whose
// members come nearest the cell's pixels, each pixel taking the nearer member.
// Written once as plain loops, and the same source compiled for AVX2.
#pragma once

#include "screen/Screen.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The exact best pair of one cell, for tests and other callers: errors holds,
// for each of the palette's entries k, the error of every pixel i at
// errors[k * pixels + i]; pairs lists the candidate pairs (first <= second).
// Returns the index of the pair with the least sum over the pixels of the
// smaller of its members' errors (the first such pair on a tie); each pixel
// then takes the member with the smaller error (first on a tie).
struct TEntryPair {
  uint8_t first, second;
};
int BestPairIndex(const uint32_t* errors, int pixels, const TEntryPair* pairs, int pairCount,
                  uint64_t* bestError = nullptr);

// The candidate pairs: gray, every pair of levels (entries 0..7); spectrum,
// entries 0 (black), 1..7 (normal colours 1..7) and 8..14 (bright colours
// 1..7), pairs from one half.
const std::vector<TEntryPair>& GrayPairs();
const std::vector<TEntryPair>& SpectrumPairs(bool brightOnly);
// The pairs of one half of the Spectrum palette (black is in both).
const std::vector<TEntryPair>& HalfPairs(bool bright);

// pairs without those that use an excluded member. Gray: entries are levels;
// Spectrum: a pair is in the bright half when a member is (black with black
// is the normal half's); Bright: every pair is the bright half's (brightOnly).
// Every maker takes its pairs through here; excluded must leave each half a
// colour (ExcludedProblem).
enum class TPairList { Gray, Spectrum, Bright };
std::vector<TEntryPair> AllowedPairs(const std::vector<TEntryPair>& pairs, TExcluded excluded,
                                     TPairList list);
// The Spectrum's list of SpectrumPairs(brightOnly).
inline TPairList SpectrumList(bool brightOnly) {
  return brightOnly ? TPairList::Bright : TPairList::Spectrum;
}

// Why a set of excluded colours cannot make a screen (every colour of a half
// gone, or a single colour left in all), or null when it can.
const char* ExcludedProblem(TExcluded excluded);

// The cell's values xs (pixels x C channels, in palette's domain) into
// entries (one per pixel); returns the pair and its error. avx2: UseAvx2().
struct TCellChoice {
  TEntryPair pair{0, 0};
  uint64_t error = 0;
};
template <int C>
TCellChoice ChooseCell(const int32_t* xs, int pixels, const TPalette& palette,
                       const std::vector<TEntryPair>& pairs, uint8_t* entries, bool avx2);

// Every cell of screen its best pair of pairs, the rows of cells side by side
// on pool (may be null): value(x, y, v) writes pixel (x, y)'s C values in
// palette's domain into v, and store(cx, y0, rows, pair, entries) keeps the
// cell's choice.
template <int C, class Value, class Store>
void ChooseEveryCell(TScreen& screen, TWorkerPool* pool, const TPalette& palette,
                     const std::vector<TEntryPair>& pairs, const Value& value, const Store& store) {
  const bool avx2 = UseAvx2();
  auto cellRow = [&](int cy) {
    int32_t xs[kMaxCellPixels * C];
    uint8_t entries[kMaxCellPixels];
    const int y0 = cy * screen.cellHeight;
    const int rows = std::min(screen.cellHeight, screen.height - y0);
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 8; ++j) {
          value(8 * cx + j, y0 + r, xs + C * (8 * r + j));
        }
      }
      const TCellChoice choice = ChooseCell<C>(xs, 8 * rows, palette, pairs, entries, avx2);
      store(cx, y0, rows, choice.pair, entries);
    }
  };
  const TCellRows made = PartCellRows(screen);
  auto part = [&](int i) {
    if (!screen.part.Stopped()) cellRow(made.first + i);
  };
  RunParts(pool, made.end - made.first, part);
}
