// A screen's size, and the screen as it shows.
#include "screen/Screen.h"

#include "convert/Kernels.h"
#include "screen/Palette.h"

#include <algorithm>
#include <cassert>

// Turns a screen's cells and pixels into displayable bytes a row at a time, and sets up the
// storage those rows come from. The lookup tables are built on the first call and only read after
// it. ResizeScreen must come before any drawing, as row lookups rely on pixels and cells matching
// width, height and cellHeight.
void DrawScreenRow(const TScreen& screen, bool spectrum, int y, int bytesPerPixel, uint8_t* out) {
  // Looked up once: blue, green, red of colour | bright << 3, and each level's
  // value (a pixel is 0..7; the table covers any byte as the formula would).
  struct TTables {
    uint8_t bgr[16][3];
    uint8_t level[256];
  };
  static const TTables tables = [] {
    TTables t{};
    for (int e = 0; e < 16; ++e) {
      const TRgb rgb = SpectrumRgb(e & 7, e >= 8);
      t.bgr[e][0] = rgb.blue;
      t.bgr[e][1] = rgb.green;
      t.bgr[e][2] = rgb.red;
    }
    for (int p = 0; p < 256; ++p) {
      t.level[p] = uint8_t(LevelValue(32 * p));
    }
    return t;
  }();
  const uint8_t* in = &screen.pixels[size_t(y) * size_t(screen.width)];
  if (spectrum) {
    const TCellAttribute* cells = &screen.cells[size_t(y / screen.cellHeight) * size_t(screen.CellColumns())];
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      const int half = cells[cx].bright ? 8 : 0;
      for (int j = 0; j < 8; ++j) {
        // The mask keeps the index inside the 16 entries: colour 5 in a bright cell reads entry 8
        // + 5 = 13.
        const uint8_t* bgr = tables.bgr[half + (in[8 * cx + j] & 7)];
        uint8_t* o = out + 3 * (8 * cx + j);
        o[0] = bgr[0];
        o[1] = bgr[1];
        o[2] = bgr[2];
      }
    }
  } else if (bytesPerPixel == 1) {
    for (int x = 0; x < screen.width; ++x) {
      out[x] = tables.level[in[x]];
    }
  } else {
    for (int x = 0; x < screen.width; ++x) {
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = tables.level[in[x]];
    }
  }
}

void DrawScreen(const TScreen& screen, bool spectrum, TBitmap& picture) {
  picture.SetSize(screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y) {
    DrawScreenRow(screen, spectrum, y, 3, picture.ScanLine(y));
  }
}

TCellRows PartCellRows(const TScreen& screen) {
  const int rows = screen.CellRows();
  // Returns early because the divisions below need a positive cellHeight.
  if (screen.cellHeight <= 0) return {};
  const int top = std::clamp(screen.part.top, 0, screen.height);
  // A negative bottom means the last row; clamping to top keeps end from falling below first.
  const int bottom =
      screen.part.bottom < 0 ? screen.height : std::clamp(screen.part.bottom, top, screen.height);
  // Rounds outwards to whole cells: with cellHeight 8, rows 10 to 16 (bottom 17) give first 1 and
  // end 3.
  return {std::min(rows, top / screen.cellHeight),
          std::min(rows, (bottom + screen.cellHeight - 1) / screen.cellHeight)};
}

void ResizeScreen(TScreen& screen, int width, int height, int cellHeight) {
  assert(ValidCellHeight(cellHeight));
  // Width 261 becomes 256, and anything under 8 becomes 0, which also zeroes the height.
  screen.width = std::max(width, 0) / 8 * 8;
  screen.height = screen.width == 0 ? 0 : std::max(height, 0);
  screen.cellHeight = cellHeight;
  screen.pixels.assign(size_t(screen.width) * size_t(screen.height), 0);
  // CellRows and CellColumns derive from the three sizes, so those are set first.
  screen.cells.assign(size_t(screen.CellRows()) * size_t(screen.CellColumns()), TCellAttribute{});
  screen.alternate.clear();
  screen.ulaPalette.clear();
}
