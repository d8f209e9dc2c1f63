/*
 * Looks up the columns a routine rewrites, turns a gray preview into a screen of levels, and fills
 * a routine's screen from a plain one wherever the routine does not reach. The composing step
 * takes a column range of the kind the lookup returns, and changes its first screen in place.
 */
#include "screen/Layout.h"

#include <algorithm>

namespace {

struct TLayoutRow {
  TMachineModel machine;
  int cellHeight;
  TRoutineColumns columns;
};

// Shown to hold in the beam model at every HALT phase and start shift, and
// in Fuse.
constexpr TLayoutRow kLayouts[] = {
    {TMachineModel::Spectrum48, 1, {7, 24}},  {TMachineModel::Spectrum48, 2, {0, 29}},
    {TMachineModel::Spectrum48, 4, {0, 29}},  {TMachineModel::Spectrum128, 1, {7, 24}},
    {TMachineModel::Spectrum128, 2, {0, 29}}, {TMachineModel::Spectrum128, 4, {0, 29}},
    {TMachineModel::Plus2A, 1, {7, 24}},      {TMachineModel::Plus2A, 2, {0, 29}},
    {TMachineModel::Plus2A, 4, {0, 29}},
};

}  // namespace

TRoutineColumns RoutineColumns(TMachineModel machine, int cellHeight) {
  for (const TLayoutRow& row : kLayouts) {
    if (row.machine == machine && row.cellHeight == cellHeight) return row.columns;
  }
  // The default range, 0 to -1, holds no column, so composing with it takes the whole picture from
  // the plain screen.
  return {};
}

TScreen ScreenOfPreview(const TBitmap& preview) {
  TScreen screen;
  // Rounded down to whole cells: a width of 263 gives 256, and the last 7 columns are dropped.
  screen.width = preview.Width() / 8 * 8;
  screen.height = preview.Height();
  screen.cellHeight = 1;
  screen.pixels.resize(size_t(screen.width) * size_t(screen.height));
  screen.cells.resize(size_t(screen.CellColumns()) * size_t(screen.height));
  const int step = preview.PixelFormat() == TPixelFormat::pf8bit ? 1 : 3;
  for (int y = 0; y < screen.height; ++y) {
    const uint8_t* row = preview.ScanLine(y);
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      TCellAttribute& cell = screen.cells[size_t(y) * size_t(screen.CellColumns()) + size_t(cx)];
      // Levels run from 0 to 7, so starting at the opposite ends lets the first pixel set both; a
      // cell of one level ends with ink equal to paper.
      cell.ink = 0;
      cell.paper = 7;
      for (int j = 0; j < 8; ++j) {
        // Only the pixel's first byte counts: 100 gives level 3, 255 gives 7.
        const uint8_t level = uint8_t(row[size_t(cx * 8 + j) * size_t(step)] / 32);
        screen.pixels[size_t(y) * size_t(screen.width) + size_t(cx * 8 + j)] = level;
        cell.ink = std::max(cell.ink, level);
        cell.paper = std::min(cell.paper, level);
      }
    }
  }
  return screen;
}

bool ComposeRoutineScreen(TScreen& screen, const TScreen& other, TRoutineColumns columns) {
  if (screen.width != other.width || screen.height != other.height) return false;
  const int k = screen.cellHeight;
  for (int y = 0; y < screen.height; ++y) {
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      if (columns.Holds(cx) && y < 192) continue;
      std::copy_n(&other.pixels[size_t(y) * size_t(other.width) + size_t(cx) * 8], 8,
                  &screen.pixels[size_t(y) * size_t(screen.width) + size_t(cx) * 8]);
      if (y % k == 0) {
        screen.cells[size_t(y / k) * size_t(screen.CellColumns()) + size_t(cx)] = other.Cell(cx * 8, y);
      }
    }
  }
  return true;
}
