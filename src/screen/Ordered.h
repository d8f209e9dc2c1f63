// Ordered dithering: each value is first moved by a Bayer 8 x 8 threshold,
// by up to half the gap between the palette's neighbours around it in linear
// light; the best pair of the moved values, and the nearer member for each,
// give the cell. With the Spectrum palette each half dithers by its own step
// (its top component), and the half whose result lies nearer the values wins.
#pragma once

#include "screen/Screen.h"

#include <cstdint>

class TWorkerPool;

// screen is sized for the picture (ResizeScreen).
void OrderedGrayScreen(const TGrayPlane& gray, TScreen& screen, TWorkerPool* pool);
void OrderedSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TWorkerPool* pool);

// Ordered dithering's move of the gray value g at (x, y), in linear light
// (kLinearLight's scale): the Bayer map's threshold, by up to half the gap
// between the gray levels around g, as the gray palette's ordered dithering
// moves each value. For methods that choose their pair elsewhere.
int32_t OrderedGrayMove(int x, int y, uint8_t g);
