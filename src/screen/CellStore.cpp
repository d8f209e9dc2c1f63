/*
 * Reduces a cell's pair to the colours its pixels really use, then writes the attribute and the
 * pixels, each cell touching only its own elements of the screen.
 */
#include "screen/CellStore.h"

#include <algorithm>
#include <cassert>

TEntryPair UsedPair(TEntryPair pair, const uint8_t* entries, int pixels) {
  // Needs at least one pixel, since entries[0] is read.
  if (std::all_of(entries, entries + pixels, [&](uint8_t e) { return e == entries[0]; })) {
    pair.first = pair.second = entries[0];
  }
  return pair;
}

void StoreGrayCell(TScreen& screen, int cx, int y0, int rows, TEntryPair pair, const uint8_t* entries) {
  pair = UsedPair(pair, entries, 8 * rows);
  // y0 must be the cell's first row, as the pixels are written from there down.
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{pair.second, pair.first, false};
  for (int r = 0; r < rows; ++r) {
    std::copy_n(entries + 8 * r, 8, &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)]);
  }
}

void StoreSpectrumCell(TScreen& screen, int cx, int y0, int rows, const TEntryPair& chosen, bool brightOnly,
                       const uint8_t* entries) {
  // The half stays the chosen pair's (black alone is in both).
  const TEntryPair pair = UsedPair(chosen, entries, 8 * rows);
  const uint8_t a = EntryColour(pair.first);
  const uint8_t b = EntryColour(pair.second);
  // Taken from the chosen pair, not the used one: with the pair 0 and 9 and all pixels 0, both
  // colours become 0 but the cell stays bright.
  const bool bright = brightOnly || chosen.first >= 8 || chosen.second >= 8;
  screen.cells[size_t(y0 / screen.cellHeight) * size_t(screen.CellColumns()) + size_t(cx)] =
      TCellAttribute{std::max(a, b), std::min(a, b), bright};
  for (int r = 0; r < rows; ++r) {
    uint8_t* out = &screen.pixels[size_t(y0 + r) * size_t(screen.width) + size_t(8 * cx)];
    for (int j = 0; j < 8; ++j) {
      out[j] = EntryColour(entries[8 * r + j]);
    }
  }
}
