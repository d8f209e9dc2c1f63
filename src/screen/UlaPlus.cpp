/*
 * Turns a 24-bit picture into a screen whose cells each take one ink and one paper from one of
 * four palette groups, and reads such a screen back as colour rows or as a bitmap with attributes.
 * Applying it lists every ink and paper pair of every group as an option and lets the cell search
 * pick one per cell. The option's number alone tells the callback the group, ink and paper, so the
 * order of the list and the callback's arithmetic must change together. The pixels hold entries
 * within a group, so drawing needs the cell's flash and bright and the palette kept in the screen
 * as well.
 */
#include "screen/UlaPlus.h"

#include "screen/CellOptions.h"

#include <algorithm>

namespace {

constexpr int kPerSide = 8;

// Option g x 64 + ink x 8 + paper: group g's ink and paper.
TCellOptions UlaPlusOptions(const TUlaPlusPalette& palette) {
  TCellOptions options;
  options.width = 2;
  // About the distance between neighbouring levels of the palette's grid.
  options.orderedStep = 12288;
  options.candidates = 128;
  // Colours go in palette order, so the entry numbers in the options below index them directly.
  for (const uint8_t entry : palette) {
    const TRgb rgb = UlaPlusRgb(entry);
    options.colours.push_back(OptionColour(rgb.red, rgb.green, rgb.blue));
  }
  for (int g = 0; g < 4; ++g) {
    for (int ink = 0; ink < kPerSide; ++ink) {
      for (int paper = 0; paper < kPerSide; ++paper) {
        options.options.push_back(
            {uint16_t(UlaPlusInkEntry(g, ink)), uint16_t(UlaPlusPaperEntry(g, paper)), 0, 0});
      }
    }
  }
  return options;
}

}  // namespace

void ApplyUlaPlusScreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither,
                        TWorkerPool* pool) {
  ApplyUlaPlusScreen(colour, ChooseUlaPlusPalette(colour, cellHeight, pool), screen, cellHeight, dither,
                     pool);
}

void ApplyUlaPlusScreen(const TBitmap& colour, const TUlaPlusPalette& palette, TScreen& screen,
                        int cellHeight, TDither dither, TWorkerPool* pool) {
  ResizeScreen(screen, colour.Width(), colour.Height(), cellHeight);
  const TCellOptions options = UlaPlusOptions(palette);
  MakeOptionScreen(
      colour, screen, options, dither,
      [&screen](int cx, int y0, int rows, int option, const uint8_t* choice) {
        // Undoes the order of the option list: option 157 = 2 x 64 + 3 x 8 + 5 is group 2, ink 3,
        // paper 8 + 5 = 13.
        const int group = option / 64;
        const uint8_t ink = uint8_t(option / kPerSide % kPerSide);
        const uint8_t paper = uint8_t(kPerSide + option % kPerSide);
        screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
            TCellAttribute{ink, paper, (group & 1) != 0, (group & 2) != 0};
        for (int r = 0; r < rows; ++r) {
          uint8_t* out = &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)];
          for (int j = 0; j < 8; ++j) out[j] = choice[8 * r + j] == 0 ? ink : paper;
        }
      },
      pool);
  screen.ulaPalette.assign(palette.begin(), palette.end());
}

void DrawUlaPlusRow(const TScreen& screen, int y, uint8_t* out) {
  uint8_t bgr[kUlaPlusEntries][3] = {};
  // Entries that the stored palette lacks stay black, and a longer palette is cut at 64.
  for (size_t e = 0; e < screen.ulaPalette.size() && e < kUlaPlusEntries; ++e) {
    const TRgb rgb = UlaPlusRgb(screen.ulaPalette[e]);
    bgr[e][0] = rgb.blue;
    bgr[e][1] = rgb.green;
    bgr[e][2] = rgb.red;
  }
  for (int x = 0; x < screen.width; ++x) {
    const TCellAttribute& cell = screen.Cell(x, y);
    // The mask keeps the index within the cell's group, so it is at most 16 x 3 + 15 = 63.
    const int entry = 16 * UlaPlusGroup(cell.flash, cell.bright) + (screen.Pixel(x, y) & 15);
    std::copy_n(bgr[entry], 3, out + 3 * x);
  }
}

TZxScreen MakeUlaPlusZxScreen(const TScreen& screen) {
  TZxScreen zx;
  zx.bitmap.fill(0x00);
  zx.attributes.fill(0x3F);  // as a standard screen beyond the picture: ink and paper 7
  const int height = std::min(screen.height, kZxScreenHeight);
  zx.pictureLines = height;
  const int cells = std::min(screen.CellColumns(), kZxCellsPerLine);
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < cells; ++c) {
      const TCellAttribute& cell = screen.Cell(8 * c, y);
      unsigned bits = 0;
      // The leftmost pixel goes to bit 7; values below 8 are inks, 8 and up papers.
      for (int k = 0; k < 8; ++k) bits |= unsigned(screen.Pixel(8 * c + k, y) < kPerSide) << (7 - k);
      const size_t at = size_t(y) * kZxCellsPerLine + size_t(c);
      zx.bitmap[at] = uint8_t(bits);
      // The attribute is written for every pixel line, so cells of any height keep their own.
      // Flash with paper 13 and ink 3 gives 0x80 + (5 << 3) + 3 = 0xAB.
      zx.attributes[at] = uint8_t((cell.flash ? 0x80 : 0) | (cell.bright ? 0x40 : 0) |
                                  (cell.paper - kPerSide) << 3 | cell.ink);
    }
  }
  return zx;
}
