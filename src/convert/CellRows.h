// The cell walk both conversions share: row y of gray into row y of preview,
// whole 8 x 1 cells only. A picture narrower than 8 pixels has no cell, and the
// width % 8 columns on the right are neither read nor written.
#pragma once

#include "platform/Simd.h"
#include "platform/TBitmap.h"

#include <cassert>
#include <cstdint>

using TCellRow = void (*)(const uint8_t* gray, uint8_t* preview, int cells);

// A row of cells, one at a time: cells of 8 pixels, 24 bytes each.
template <void (*ConvertCell)(const uint8_t* gray, uint8_t* preview)>
void EachCell(const uint8_t* gray, uint8_t* preview, int cells) {
  for (int c = 0; c < cells; ++c) {
    ConvertCell(gray + 24 * c, preview + 24 * c);
  }
}

// vectorRow (may be null) is taken when the processor has SSSE3.
inline void ConvertCellRows(const TBitmap& gray, TBitmap& preview, TCellRow plainRow, TCellRow vectorRow) {
  assert(preview.Width() == gray.Width() && preview.Height() == gray.Height());
  const int width = gray.Width();
  const int cells = width >= 8 ? width / 8 : 0;
  if (cells == 0) {
    return;
  }
  TCellRow convertRow = plainRow;
#ifdef VELMORA_SSSE3
  if (vectorRow != nullptr && HasSsse3()) {
    convertRow = vectorRow;
  }
#else
  (void)vectorRow;
#endif
  for (int y = 0; y < gray.Height(); ++y) {
    convertRow(gray.ScanLine(y), preview.ScanLine(y), cells);
  }
}
