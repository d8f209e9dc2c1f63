// The three stages of the pipeline as pure functions: a const source first, a
// destination of the same size second, plain settings last. They touch nothing
// global. They stay the reference for the one-pass ApplyConversions below. The program's MakeGray,
// ConvertMeanSplit and ConvertDominant read the window's controls and call these.
#pragma once

#include "convert/GrayFormula.h"
#include "picture/TBitmap.h"

#include <cstdint>

class TWorkerPool;

// The offsets run from -kOffsetRange to kOffsetRange; a slider's position is
// its offset plus kOffsetRange, so kOffsetRange is the neutral position.
inline constexpr int kOffsetRange = 250;

// Level index of a gray value is g >> 5 (0..7); its level value index * 32 + 15.
constexpr int LevelValue(int gray) { return (gray >> 5) * 32 + 15; }

// Grayscale with brightness and contrast: source (24-bit colour) into gray, which
// has the size of source. brightness and contrast are the slider positions
// 0..2 * kOffsetRange, kOffsetRange neutral. Every pixel of gray is written, its three bytes equal.
void ApplyGrayscale(const TBitmap& source, TBitmap& gray, int brightness, int contrast);

// Mean-split cells: every whole 8 x 1 cell of gray into preview (same size).
// The Width % 8 right-hand columns of preview are neither read nor written.
void ApplyMeanSplit(const TBitmap& gray, TBitmap& preview);

// Dominant-level cells: every whole 8 x 1 cell of gray into preview (same size).
// The Width % 8 right-hand columns of preview are neither read nor written.
void ApplyDominant(const TBitmap& gray, TBitmap& preview);

// The count of pixels of a source for each weighted sum (Weighted, 0..kMaxWeighted). The gray stage's mean
// depends on the source only through it, so a histogram made once per picture spares every later recompute a
// pass over the source.
struct TWeightedHistogram {
  uint64_t counts[kMaxWeighted + 1] = {};
  uint64_t pixels = 0;
};
TWeightedHistogram WeightedHistogram(const TBitmap& source, TWorkerPool& pool);

// The three stages above in one pass over bands of rows on the pool's
// threads: each band reads its rows of source once and writes its rows of
// gray, meanSplit and dominant (all of source's size). The bytes are those of
// ApplyGrayscale, ApplyMeanSplit and ApplyDominant in a row. histogram (may be
// null) must be source's; without it a first pass over source finds the mean
// (none is needed at the middle contrast). rows limits the rows written (the
// mean is still the whole picture's), so a picture can be converted in parts
// with the bytes of one call. Returns when every band is done.
struct TRowRange {
  int first = 0;
  int end = -1;  // -1: the last row
};
void ApplyConversions(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                      int brightness, int contrast, TWorkerPool& pool,
                      const TWeightedHistogram* histogram = nullptr, TRowRange rows = {});
// The same pass writing only the images given: a null one is neither made nor
// written (nor is a null gray image read), and the others get the same bytes.
void ApplyConversions(const TBitmap& source, TBitmap* gray, TBitmap* meanSplit, TBitmap* dominant,
                      int brightness, int contrast, TWorkerPool& pool,
                      const TWeightedHistogram* histogram = nullptr, TRowRange rows = {});
