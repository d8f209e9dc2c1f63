// Ordered dithering: each value is first moved by a Bayer 8 x 8 threshold,
// by up to half the gap between the palette's neighbours around it in linear
// light; the best pair of the moved values, and the nearer member for each,
// give the cell. With the Spectrum palette each half dithers by its own step
// (its top component), and the half whose result lies nearer the values wins.
#pragma once

#include "screen/Screen.h"

#include <cstdint>

class TWorkerPool;

// A threshold map: side x side values, each of 0..count-1, repeated over the
// picture (side a power of two). Value v moves a value by
// (2 v - (count - 1)) / (2 count) of the gap.
struct TThresholdMap {
  const uint16_t* values;
  int side;
  int count;
  uint16_t At(int x, int y) const {
    return values[size_t(y & (side - 1)) * size_t(side) + size_t(x & (side - 1))];
  }
};
// The Bayer 8 x 8 map, values 0..63.
const TThresholdMap& BayerMap();

// screen is sized for the picture (ResizeScreen); excluded: the colours no
// cell takes.
void OrderedGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool);
void OrderedSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                           TWorkerPool* pool);
// The same with another threshold map (the blue noise's).
void OrderedGrayScreenWith(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool,
                           const TThresholdMap& map);
void OrderedSpectrumScreenWith(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                               TWorkerPool* pool, const TThresholdMap& map);

// Ordered dithering's move of the gray value g at (x, y), in linear light
// (kLinearLight's scale): the map's threshold, by up to half the gap
// between the gray levels around g, as the gray palette's ordered dithering
// moves each value. For methods that choose their pair elsewhere.
int32_t OrderedGrayMove(int x, int y, uint8_t g, const TThresholdMap& map = BayerMap());
