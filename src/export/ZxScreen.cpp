// The Spectrum screen of a preview, and the two screen files made from it.
//
// Screen: 32 x 192 cells of 8 x 1 pixels, the preview's top-left 256 x 192
// pixels. A pixel's level is its gray value >> 5 (0..7), and level L is
// Spectrum colour L (0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan,
// 6 yellow, 7 white: the colours in order of brightness). Pixels outside the
// picture are white (level 7).
//
//   byte        bits   content
//   bitmap      7..0   bit 7 the leftmost pixel; 1 where the pixel has the
//                      cell's brightest level (a cell of one level: 0xFF)
//   attribute   0-2    ink: the cell's brightest level (shown for a 1)
//               3-5    paper: the cell's darkest level (shown for a 0)
//               6      BRIGHT, when asked for
//               7      FLASH, always 0
//
// A cell wholly outside the picture is bitmap 0, ink and paper 7.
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
#include "export/ZxScreen.h"

#include "export/Encoders.h"
#include "export/GrayValues.h"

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

TZxPlane ToDisplayOrder(const TZxPlane& plain) {
  TZxPlane display;
  for (int y = 0; y < kZxScreenHeight; ++y) {
    std::copy_n(plain.begin() + y * kZxCellsPerLine, kZxCellsPerLine, display.begin() + ZxLineOffset(y));
  }
  return display;
}

void EncodeZxMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const TZxScreen screen = MakeZxScreen(preview, brightBit);
  const TZxPlane bitmap = ToDisplayOrder(screen.bitmap);
  sink.Write(bitmap.data(), bitmap.size());
  sink.Write(screen.attributes.data(), screen.attributes.size());
}

void EncodeTimexScr(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const TZxScreen screen = MakeZxScreen(preview, brightBit);
  const TZxPlane bitmap = ToDisplayOrder(screen.bitmap);
  const TZxPlane attributes = ToDisplayOrder(screen.attributes);
  sink.Write(bitmap.data(), bitmap.size());
  sink.Write(attributes.data(), attributes.size());
}
