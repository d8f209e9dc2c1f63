// The screen maker's entry: a picture into a screen of 8 x k cells with the
// chosen dither (a row of the dither table, Dithers.h).
#pragma once

#include "screen/Screen.h"

class TWorkerPool;

// Gray palette: the gray stage's values into screen (resized), best-pair cells
// of 8 x cellHeight, dithered. cellHeight must satisfy ValidCellHeight.
// pool (may be null) spreads the work over its threads; the bytes never depend
// on them.
// excluded: the levels no cell takes (bits 0..7; ExcludedProblem must pass).
void ApplyGrayScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither,
                     TWorkerPool* pool = nullptr, TExcluded excluded = 0);

// Spectrum palette: a 24-bit picture (after the colour adjustment) into
// screen. brightOnly: every cell from the BRIGHT half.
void ApplySpectrumScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                         bool brightOnly = false, TWorkerPool* pool = nullptr, TExcluded excluded = 0);
