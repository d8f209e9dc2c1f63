// Error diffusion (Sierra's light weights, serpentine rows) in linear light
// that respects the cells: when the scan enters a cell, the few pairs whose
// mixes come nearest its values as they stand (error included) are each tried
// on the cell alone, and the one whose result a blur sees nearest is kept;
// each pixel then takes the nearer member and passes its error on. With the
// Spectrum palette the result is then refined against the error the eye sees,
// blurred and in sRGB (Refine.h): pairs changed, pixels flipped and swapped
// where that error falls.
//
// Diffusion goes in stripes of 48 rows (16 for a gray screen of up to 256
// rows), each first diffusing a few rows above it, so the stripes run side by
// side on the pool.
#pragma once

#include "convert/Kernels.h"
#include "screen/Screen.h"

class TWorkerPool;

// screen is sized for the picture (ResizeScreen).
void DiffusedGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool);
void DiffusedSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                            TWorkerPool* pool);

// The rows of the source that the diffusion of screen's part reads: the
// stripes of its rows with their warm-up rows above (with the Spectrum
// palette and a part to be refined, those of the refinement's reach).
// screen needs only its size, cells and part.
TRowRange DiffusedSourceRows(const TScreen& screen, bool colour);
