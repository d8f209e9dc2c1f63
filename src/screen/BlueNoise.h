// Ordered dithering with a blue-noise threshold map in place of Bayer's: the
// same move of each value by up to half the gap between the palette's
// neighbours (Ordered.h), from a 64 x 64 map of void and cluster whose
// thresholds hold no pattern the eye picks out. The map is drawn by
// data/make-blue-noise.py and compiled in (BlueNoiseMap.inc).
#pragma once

#include "screen/Ordered.h"
#include "screen/Screen.h"

class TWorkerPool;

// The 64 x 64 map, values 0..4095.
const TThresholdMap& BlueNoiseMap();

// screen is sized for the picture (ResizeScreen).
void BlueNoiseGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool);
void BlueNoiseSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                             TWorkerPool* pool);
