// The 256 x 192 Spectrum screen that the Spectrum-ready exports hold: the
// preview's top-left 256 x 192 pixels as 8 x 1 cells of a bitmap byte and an
// attribute byte each. Layout of the bytes and the colour rule are at the top
// of ZxScreen.cpp.
#pragma once

#include "picture/TBitmap.h"
#include "screen/Screen.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kZxScreenWidth = 256;
constexpr int kZxScreenHeight = 192;
constexpr int kZxCellsPerLine = kZxScreenWidth / 8;
constexpr size_t kZxPlaneSize = size_t(kZxCellsPerLine) * kZxScreenHeight;  // 6144

// Offset of pixel line y (0..191) in a 6144-byte plane in display-file order:
// the screen's three thirds, within each the pixel line of the character row,
// then the character row. The line's 32 bytes follow from left to right.
constexpr size_t ZxLineOffset(int y) {
  return size_t(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2));
}

using TZxPlane = std::array<uint8_t, kZxPlaneSize>;

// Both planes in plain order: line y, cell x at 32 * y + x.
struct TZxScreen {
  TZxPlane bitmap;
  TZxPlane attributes;
  // The lines the picture covers. In the standard screen the lines below
  // them in a short last row of 8 x 8 cells show the cell's ink: the
  // conversion chose that cell with white there, and the ink is its whiter
  // member.
  int pictureLines = kZxScreenHeight;
};

// The screen of a preview (gray pixels, the first byte read); brightBit sets
// bit 6 of every attribute byte.
TZxScreen MakeZxScreen(const TBitmap& preview, bool brightBit);
// The screen of a converted screen's top-left 256 x 192 pixels: each line of
// a cell of 8 x k pixels carries the cell's attribute; bit 6 where brightBit
// or the cell is BRIGHT.
TZxScreen MakeZxScreen(const TScreen& screen, bool brightBit);

// A plane in plain order rearranged into display-file order.
TZxPlane ToDisplayOrder(const TZxPlane& plain);

// The standard screen's bytes: the bitmap in display-file order, then the
// attributes of the 8 x 8 cells (each cell's first line's).
constexpr size_t kZxStandardSize = kZxPlaneSize + kZxPlaneSize / 8;  // 6912
using TZxStandardScreen = std::array<uint8_t, kZxStandardSize>;
TZxStandardScreen MakeStandardScreen(const TZxScreen& screen);
