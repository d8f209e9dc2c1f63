// ULAplus's colours and the choice of a picture's palette.
//
// The palette holds 64 entries, each a byte GGGRRRBB of 256 colours: green
// and red of 3 bits, blue of 2, whose third (lowest) bit is the OR of the
// two. A level of 3 bits shows as the byte of its bits repeated (0, 0x24,
// 0x49, ... 0xFF). FLASH and BRIGHT of an attribute pick one of four groups
// of 16 entries, group = FLASH x 2 + BRIGHT: the ink shows entry
// group x 16 + INK, the paper entry group x 16 + 8 + PAPER.
//
// The choice: each cell's two colours (a 2-means of its pixels in linear
// light); the cells into four groups by a k-means over those pairs; in each
// group, the cells' lighter colours into eight inks and their darker ones
// into eight papers by k-means; then rounds over the pixels themselves, each
// cell taking its best group, ink and paper and each entry moving to the
// palette colour nearest the mean of the pixels that show it (the nearest on
// the grid is the exact best, channel by channel).
#pragma once

#include "picture/TBitmap.h"
#include "screen/Palette.h"

#include <array>
#include <cstdint>

class TWorkerPool;

constexpr int kUlaPlusEntries = 64;
using TUlaPlusPalette = std::array<uint8_t, kUlaPlusEntries>;

constexpr int UlaPlusGroup(bool flash, bool bright) { return (flash ? 2 : 0) + (bright ? 1 : 0); }
constexpr int UlaPlusInkEntry(int group, int ink) { return 16 * group + ink; }
constexpr int UlaPlusPaperEntry(int group, int paper) { return 16 * group + 8 + paper; }

// A palette byte's colour.
TRgb UlaPlusRgb(uint8_t entry);
// The palette byte of levels green, red (0..7) and blue (0..3).
constexpr uint8_t UlaPlusByte(int green, int red, int blue) { return uint8_t(green << 5 | red << 2 | blue); }

// The palette for a 24-bit picture (after the colour adjustment), from its
// whole cells of 8 x cellHeight; pool may be null, and the bytes never depend
// on its threads.
TUlaPlusPalette ChooseUlaPlusPalette(const TBitmap& colour, int cellHeight, TWorkerPool* pool = nullptr);
