// The Spectrum screen of a conversion as the machine's memory holds it, and
// the layouts of the files made from it (export/ZxScreenFiles.cpp).
//
// Screen: 32 x 192 cells of 8 x 1 pixels, the conversion's top-left 256 x 192
// pixels. From a preview of gray 8 x 1 cells, a pixel's level is its gray
// value >> 5 (0..7), and level L is Spectrum colour L (0 black, 1 blue, 2 red,
// 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white: the colours in order of
// brightness). From a converted screen, its cells' ink and paper: gray levels
// as those colours, or the Spectrum colours chosen, with BRIGHT per cell; a
// cell of 8 x k pixels gives its attribute to each of its k lines. Pixels
// outside the picture are white (level 7).
//
//   byte        bits   content
//   bitmap      7..0   bit 7 the leftmost pixel; 1 where the pixel shows the
//                      ink (a cell of one level or colour: 0xFF)
//   attribute   0-2    ink: the cell's brightest level, or the higher of its
//                      two colour numbers (shown for a 1)
//               3-5    paper: the cell's darkest level, or the lower colour
//               6      BRIGHT: when asked for, or the cell's colours are bright
//               7      FLASH, always 0
//
// A cell wholly outside the picture is bitmap 0, ink and paper 7. In the
// standard screen a short last row of 8 x 8 cells (chosen with white below the
// picture) shows its ink on its lines below the picture.
//
// The standard multicolour screen (zx-mlt), 12288 bytes:
//
//   offset     size    content
//   0          6144    bitmap, display-file order (ZxLineOffset)
//   6144       6144    attributes, plain order: line y, cell x at 6144 + 32 y + x
//
// The Timex hi-colour screen (timex-scr), 12288 bytes, the memory image of
// 0x4000 and 0x6000 in that mode:
//
//   offset     size    content
//   0          6144    bitmap, display-file order
//   6144       6144    attributes, display-file order (line y at 6144 + ZxLineOffset(y))
//
// The standard screen (scr), 6912 bytes, the memory image of 16384 on every
// Spectrum:
//
//   offset     size    content
//   0          6144    bitmap, display-file order
//   6144       768     attributes of the 24 x 32 cells of 8 x 8 pixels, row
//                      by row (cell row r, column x at 6144 + 32 r + x)
#include "screen/ZxScreen.h"

#include "picture/GrayValues.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kWhite = 7;

}  // namespace

TZxScreen MakeZxScreen(const TBitmap& preview, bool brightBit) {
  const uint8_t bright = brightBit ? 0x40 : 0x00;
  TZxScreen screen;
  screen.bitmap.fill(0x00);
  screen.attributes.fill(uint8_t(kWhite | kWhite << 3 | bright));
  const int width = std::min(preview.Width(), kZxScreenWidth);
  const int height = std::min(preview.Height(), kZxScreenHeight);
  screen.pictureLines = std::max(height, 0);
  if (width <= 0 || height <= 0) return screen;
  const int cells = (width + 7) / 8;  // a ragged right cell is padded with white
  std::vector<uint8_t> levels(size_t(cells) * 8, kWhite);
  const bool vector = UseSsse3();
  for (int y = 0; y < height; ++y) {
    const uint8_t* values = GrayValuesOf(preview, y, size_t(width), levels.data(), vector);
    for (int x = 0; x < width; ++x) levels[size_t(x)] = values[x] >> 5;
    for (int c = 0; c < cells; ++c) {
      const uint8_t* cell = levels.data() + 8 * c;
      const uint8_t low = *std::min_element(cell, cell + 8);
      const uint8_t high = *std::max_element(cell, cell + 8);
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k) bits |= unsigned(cell[k] == high) << (7 - k);
      const size_t at = size_t(y) * kZxCellsPerLine + size_t(c);
      screen.bitmap[at] = uint8_t(bits);
      screen.attributes[at] = uint8_t(high | low << 3 | bright);
    }
  }
  return screen;
}

TZxScreen MakeZxScreen(const TScreen& converted, bool brightBit) {
  TZxScreen screen;
  screen.bitmap.fill(0x00);
  screen.attributes.fill(uint8_t(kWhite | kWhite << 3 | (brightBit ? 0x40 : 0x00)));
  const int height = std::min(converted.height, kZxScreenHeight);
  screen.pictureLines = height;
  const int cells = std::min(converted.CellColumns(), kZxCellsPerLine);
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < cells; ++c) {
      const TCellAttribute& cell = converted.Cell(8 * c, y);
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k) bits |= unsigned(converted.Pixel(8 * c + k, y) == cell.ink) << (7 - k);
      const size_t at = size_t(y) * kZxCellsPerLine + size_t(c);
      screen.bitmap[at] = uint8_t(bits);
      screen.attributes[at] = uint8_t(cell.ink | cell.paper << 3 | (brightBit || cell.bright ? 0x40 : 0x00));
    }
  }
  return screen;
}

TZxPlane ToDisplayOrder(const TZxPlane& plain) {
  TZxPlane display;
  for (int y = 0; y < kZxScreenHeight; ++y) {
    std::copy_n(plain.begin() + y * kZxCellsPerLine, kZxCellsPerLine, display.begin() + ZxLineOffset(y));
  }
  return display;
}

TZxStandardScreen MakeStandardScreen(const TZxScreen& screen) {
  TZxStandardScreen scr;
  TZxPlane plain = screen.bitmap;
  const int below = std::clamp(screen.pictureLines, 0, kZxScreenHeight);
  std::fill(plain.begin() + ptrdiff_t(below) * kZxCellsPerLine,
            plain.begin() + ptrdiff_t(std::min((below + 7) / 8 * 8, kZxScreenHeight)) * kZxCellsPerLine,
            uint8_t(0xFF));
  const TZxPlane bitmap = ToDisplayOrder(plain);
  std::copy(bitmap.begin(), bitmap.end(), scr.begin());
  for (int row = 0; row < kZxScreenHeight / 8; ++row) {
    std::copy_n(screen.attributes.begin() + 8 * row * kZxCellsPerLine, kZxCellsPerLine,
                scr.begin() + kZxPlaneSize + size_t(row) * kZxCellsPerLine);
  }
  return scr;
}
