// The cell walk both conversions share: row y of gray into row y of preview,
// whole 8 x 1 cells only. A picture narrower than 8 pixels has no cell, and the
// width % 8 columns on the right are neither read nor written.
//
// Rows of gray and of preview come as 24-bit pixels (step 3) or one byte a
// pixel (step 1: pf8bit pictures, and the packed gray values of the one-pass
// conversion); only the first byte of a 24-bit gray pixel counts, and a 24-bit
// preview pixel gets its value in all three bytes.
#pragma once

#include "picture/TBitmap.h"
#include "platform/Simd.h"

#include <cassert>
#include <cstdint>

using TCellRow = void (*)(const uint8_t* gray, uint8_t* preview, int cells);

// A row of cells, one at a time: cells of 8 pixels.
template <int kIn, int kOut, void (*ConvertCell)(const uint8_t* gray, uint8_t* preview)>
void EachCell(const uint8_t* gray, uint8_t* preview, int cells) {
  for (int c = 0; c < cells; ++c) {
    ConvertCell(gray + 8 * kIn * c, preview + 8 * kOut * c);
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

// The widest row function of a conversion that code allows. Rows<kIn, kOut>
// names them: Plain always, Ssse3 and, for one-byte input, Avx2 where built.
template <template <int, int> class Rows, int kIn, int kOut>
TCellRow WidestRow(TVectorCode code) {
#ifdef VELMORA_AVX2
  if constexpr (kIn == 1) {
    if (code >= TVectorCode::Avx2) {
      return Rows<kIn, kOut>::Avx2;
    }
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    return Rows<kIn, kOut>::Ssse3;
  }
#else
  (void)code;
#endif
  return Rows<kIn, kOut>::Plain;
}

template <template <int, int> class Rows>
TCellRow CellRowFor(int inStep, int outStep, TVectorCode code) {
  if (inStep == 1) {
    return outStep == 1 ? WidestRow<Rows, 1, 1>(code) : WidestRow<Rows, 1, 3>(code);
  }
  return outStep == 1 ? WidestRow<Rows, 3, 1>(code) : WidestRow<Rows, 3, 3>(code);
}

// Rows of packed gray values into preview rows of previewStep bytes a pixel,
// for the one-pass conversion, in the widest code allowed.
void MeanSplitRow(const uint8_t* values, uint8_t* preview, int cells, int previewStep, TVectorCode code);
void DominantRow(const uint8_t* values, uint8_t* preview, int cells, int previewStep, TVectorCode code);
