/*
 * Sizes the screen to the picture, then runs the gray or colour function in the chosen dither's
 * table row. The resize must come first, because that function gets the cell height only through
 * the screen.
 */
#include "screen/ScreenMaker.h"

#include "screen/Dithers.h"

void ApplyGrayScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither,
                     TWorkerPool* pool, TExcluded excluded) {
  ResizeScreen(screen, gray.width, gray.height, cellHeight);
  DitherRowOf(dither).gray(gray, screen, TExcluded(excluded & 0xFF), pool);
}

void ApplySpectrumScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                         bool brightOnly, TWorkerPool* pool, TExcluded excluded) {
  ResizeScreen(screen, colour.Width(), colour.Height(), cellHeight);
  DitherRowOf(dither).colour(colour, screen, brightOnly, excluded, pool);
}
