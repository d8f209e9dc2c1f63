// ULAplus screens: a standard screen of 8 x 8 cells shown in a palette of 64
// colours chosen for the picture (UlaPlusPalette.h), each cell's group picked
// by its FLASH and BRIGHT.
//
// A ULAplus screen's cells hold the ink 0..7 and the paper as 8 + PAPER
// (the entry within the group), with flash and bright; its pixels the entry
// within the group, so a pixel is its cell's ink or paper as on any screen.
// screen.ulaPalette holds the palette.
#pragma once

#include "picture/TBitmap.h"
#include "screen/Screen.h"
#include "screen/UlaPlusPalette.h"
#include "screen/ZxScreen.h"

class TWorkerPool;

// colour (24-bit) into screen (resized): the palette chosen from the picture,
// then every cell its best group, ink and paper with the dither.
void ApplyUlaPlusScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                        TWorkerPool* pool = nullptr);
// The same with a palette given.
void ApplyUlaPlusScreen(const TBitmap& colour, const TUlaPlusPalette& palette, TScreen& screen,
                        int cellHeight, TDither dither, TWorkerPool* pool = nullptr);

// Row y of a ULAplus screen in its palette, blue, green, red a pixel.
void DrawUlaPlusRow(const TScreen& screen, int y, uint8_t* out);

// The standard screen's bitmap and attributes of a ULAplus screen's top-left
// 256 x 192 pixels (white paper of group 0 beyond the picture): the bitmap
// bit set for an ink pixel; attribute FLASH, BRIGHT, PAPER, INK.
TZxScreen MakeUlaPlusZxScreen(const TScreen& screen);
