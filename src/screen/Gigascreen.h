// Gigascreen: two standard screens of 8 x 8 cells shown on alternate frames
// (a 128K swaps its two screen banks every frame), whose light the eye mixes.
// A cell shows up to four mixes of its two pairs, each pair from one half of
// the Spectrum's colours as on a standard screen, from 120 mixes in all (102
// distinct colours). A pixel's mix is the mean of its two colours in linear
// light.
//
// Each cell's pairs are chosen together (every pair of pairs, exactly), and
// each pixel takes the mix nearest it; the dithers are those of CellOptions.h.
#pragma once

#include "picture/TBitmap.h"
#include "screen/Palette.h"
#include "screen/Screen.h"

class TWorkerPool;

// colour (24-bit, after the colour adjustment) into screen (resized): screen
// one in screen itself, screen two in screen.alternate[0], each a Spectrum
// screen as ApplySpectrumScreen makes one (ink the higher colour number).
// brightOnly: every cell of both from the BRIGHT half.
void ApplyGigascreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                     bool brightOnly = false, TWorkerPool* pool = nullptr);

// What the eye sees of Spectrum colours a and b (0..7) of halves aBright and
// bBright shown on alternate frames.
TRgb GigascreenMix(int a, bool aBright, int b, bool bBright);

// Row y of a gigascreen as the eye sees it, blue, green, red a pixel.
void DrawGigascreenRow(const TScreen& screen, int y, uint8_t* out);
