// The two cell conversions on single cells, and how they walk a picture.
#include "Pictures.h"
#include "convert/Kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TKernel = void (*)(const TBitmap&, TBitmap&);

struct TCellCase {
  std::vector<int> grays;     // the cell's eight gray values, left to right
  std::vector<int> expected;  // the level values written
};

// The cell converted alone, and as both cells of a two-cell row (the kernels
// take two cells per step where they can), which must agree.
std::vector<int> ConvertCell(TKernel kernel, const std::vector<int>& grays) {
  const TBitmap gray = GrayPicture(grays);
  TBitmap preview = Filled(8, 1, 0x5A);
  kernel(gray, preview);
  const std::vector<int> alone = GrayRowOf(preview);

  std::vector<int> twice = grays;
  twice.insert(twice.end(), grays.begin(), grays.end());
  TBitmap pair = Filled(16, 1, 0x5A);
  kernel(GrayPicture(twice), pair);
  std::vector<int> expected = alone;
  expected.insert(expected.end(), alone.begin(), alone.end());
  EXPECT_EQ(GrayRowOf(pair), expected);
  return alone;
}

const std::vector<TCellCase> kMeanSplitCells = {
    {{10, 20, 30, 40, 200, 210, 220, 230}, {15, 15, 15, 15, 239, 239, 239, 239}},  // T = 120
    {{0, 64, 32, 32, 32, 32, 32, 32}, {15, 79, 15, 15, 15, 15, 15, 15}},           // equal to T = 32: dark
    {{31, 32, 32, 32, 32, 32, 32, 32}, {15, 47, 47, 47, 47, 47, 47, 47}},          // S = 255, T = 31
    {{100, 101, 102, 103, 104, 105, 106, 108}, {111, 111, 111, 111, 111, 111, 111, 111}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {15, 15, 15, 15, 15, 15, 15, 15}},
    {{255, 255, 255, 255, 255, 255, 255, 255}, {239, 239, 239, 239, 239, 239, 239, 239}},
};

const std::vector<TCellCase> kDominantCells = {
    // Two dominant levels (0 and 3): 207 and 239 lie above high and take it.
    {{10, 12, 14, 100, 100, 100, 200, 250}, {15, 15, 15, 111, 111, 111, 111, 111}},
    // One (47), partner above; the pixel on 143 is halfway and takes low.
    {{40, 40, 40, 40, 40, 0, 130, 250}, {47, 47, 47, 47, 47, 47, 47, 239}},
    // One at the top (239): partner 15, exchanged into low.
    {{230, 230, 230, 0, 100, 100, 70, 250}, {239, 239, 239, 15, 15, 15, 15, 239}},
    // Extremes equally far from 79: the partner is the minimum.
    {{64, 64, 64, 0, 128, 64, 64, 64}, {79, 79, 79, 15, 79, 79, 79, 79}},
    // Exactly three pixels make a level dominant.
    {{0, 0, 0, 64, 96, 128, 160, 192}, {15, 15, 15, 15, 15, 207, 207, 207}},
    // None dominant: the cell's extremes.
    {{0, 40, 70, 100, 130, 160, 200, 250}, {15, 15, 15, 15, 239, 239, 239, 239}},
    {{77, 77, 77, 77, 77, 77, 77, 77}, {79, 79, 79, 79, 79, 79, 79, 79}},
};

KERNEL_TEST(MeanSplit, WorkedCells) {
  for (const TCellCase& c : kMeanSplitCells) {
    EXPECT_EQ(ConvertCell(ApplyMeanSplit, c.grays), c.expected) << ::testing::PrintToString(c.grays);
  }
}

KERNEL_TEST(Dominant, WorkedCells) {
  for (const TCellCase& c : kDominantCells) {
    EXPECT_EQ(ConvertCell(ApplyDominant, c.grays), c.expected) << ::testing::PrintToString(c.grays);
  }
}

KERNEL_TEST(Cells, OnlyTheFirstByteOfAGrayPixelIsRead) {
  // Green and red bytes opposite to blue: a kernel reading them would differ.
  for (TKernel kernel : {ApplyMeanSplit, ApplyDominant}) {
    const TCellCase& c = kernel == ApplyMeanSplit ? kMeanSplitCells[0] : kDominantCells[0];
    // Two copies of the cell, for the two-cell step.
    std::vector<int> grays = c.grays, expected = c.expected;
    grays.insert(grays.end(), c.grays.begin(), c.grays.end());
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    TBitmap gray = GrayPicture(grays);
    for (int x = 0; x < 16; ++x) {
      gray.ScanLine(0)[3 * x + 1] = gray.ScanLine(0)[3 * x + 2] = uint8_t(255 - grays[size_t(x)]);
    }
    TBitmap preview(16, 1);
    kernel(gray, preview);
    EXPECT_EQ(GrayRowOf(preview), expected);
  }
}

// Rows of whole worked cells followed by r extra columns; the preview starts
// as a marker that is not a level value, which the extra columns must keep.
KERNEL_TEST(Cells, WholeCellsAreConvertedAndTheRightHandColumnsKept) {
  constexpr int kMarker = 0x5A;
  for (TKernel kernel : {ApplyMeanSplit, ApplyDominant}) {
    const std::vector<TCellCase>& cells = kernel == ApplyMeanSplit ? kMeanSplitCells : kDominantCells;
    for (int cellCount : {0, 1, 2, 3}) {
      for (int extra = 0; extra < 8; ++extra) {
        std::vector<int> grays, expected;
        for (int k = 0; k < cellCount; ++k) {
          const TCellCase& c = cells[size_t(k + extra) % cells.size()];
          grays.insert(grays.end(), c.grays.begin(), c.grays.end());
          expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        }
        for (int r = 0; r < extra; ++r) {
          grays.push_back(200 + r);  // would change any cell it joined
          expected.push_back(kMarker);
        }
        const int height = 3;
        const TBitmap gray = GrayPicture(grays, height);
        TBitmap preview = Filled(gray.Width(), height, kMarker);
        kernel(gray, preview);
        for (int y = 0; y < height; ++y) {
          EXPECT_EQ(GrayRowOf(preview, y), expected) << (kernel == ApplyMeanSplit ? "mean-split" : "dominant")
                                                     << ", width " << gray.Width() << ", row " << y;
        }
      }
    }
  }
}

KERNEL_TEST(Cells, AnEmptyPictureDoesNothing) {
  for (TKernel kernel : {ApplyMeanSplit, ApplyDominant}) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 4}, std::pair{16, 0}}) {
      // ForOverwrite: the white-filling constructor trips over a width of 0.
      const TBitmap gray = TBitmap::ForOverwrite(w, h);
      TBitmap preview = TBitmap::ForOverwrite(w, h);
      kernel(gray, preview);
      EXPECT_EQ(preview.Width(), w);
      EXPECT_EQ(preview.Height(), h);
    }
  }
}

}  // namespace
