// The cell walk both conversions share: row y of gray into row y of preview,
// whole 8 x 1 cells only. A picture narrower than 8 pixels has no cell, and the
// width % 8 columns on the right are neither read nor written.
//
// A row of gray comes as 24-bit pixels (kStep 3, the stages on whole bitmaps)
// or as packed gray values, one byte a pixel (kStep 1, the one-pass
// conversion); only the first byte of a pixel counts.
#pragma once

#include "picture/TBitmap.h"

#include <cassert>
#include <cstdint>

using TCellRow = void (*)(const uint8_t* gray, uint8_t* preview, int cells);

// A row of cells, one at a time: cells of 8 pixels, 24 bytes each in preview.
template <int kStep, void (*ConvertCell)(const uint8_t* gray, uint8_t* preview)>
void EachCell(const uint8_t* gray, uint8_t* preview, int cells) {
  for (int c = 0; c < cells; ++c) {
    ConvertCell(gray + 8 * kStep * c, preview + 24 * c);
  }
}

inline void ConvertCellRows(const TBitmap& gray, TBitmap& preview, TCellRow convertRow) {
  assert(preview.Width() == gray.Width() && preview.Height() == gray.Height());
  const int width = gray.Width();
  const int cells = width >= 8 ? width / 8 : 0;
  if (cells == 0) {
    return;
  }
  for (int y = 0; y < gray.Height(); ++y) {
    convertRow(gray.ScanLine(y), preview.ScanLine(y), cells);
  }
}

// Rows of packed gray values into preview rows, for the one-pass conversion;
// vector: take the vector path (UseSsse3()).
void MeanSplitRow(const uint8_t* values, uint8_t* preview, int cells, bool vector);
void DominantRow(const uint8_t* values, uint8_t* preview, int cells, bool vector);
