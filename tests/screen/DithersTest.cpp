// Every row of the dither table, for both palettes and every cell height:
// the table finds the row by its dither, and its screens keep the screen's
// rules, so a dither added to the table is held to them at once.
#include "convert/Pictures.h"
#include "screen/Dithers.h"
#include "screen/ScreenMaker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every pixel is its cell's ink or paper, ink at least paper, every value a
// palette member; a cell of one member shows it alone.
void ExpectValidScreen(const TScreen& screen, int width, int height, int cellHeight, bool spectrum,
                       bool brightOnly, const std::string& what) {
  ASSERT_EQ(screen.width, width / 8 * 8) << what;
  ASSERT_EQ(screen.height, height) << what;
  ASSERT_EQ(screen.cellHeight, cellHeight) << what;
  ASSERT_EQ(screen.cells.size(), size_t(screen.CellRows() * screen.CellColumns())) << what;
  for (const TCellAttribute& cell : screen.cells) {
    EXPECT_LE(cell.paper, cell.ink) << what;
    EXPECT_LE(cell.ink, 7) << what;
    if (!spectrum) {
      EXPECT_FALSE(cell.bright) << what;
    }
    if (brightOnly) {
      EXPECT_TRUE(cell.bright) << what;
    }
  }
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const TCellAttribute& cell = screen.Cell(x, y);
      const uint8_t p = screen.Pixel(x, y);
      ASSERT_TRUE(p == cell.ink || p == cell.paper) << what << " at " << x << ", " << y;
    }
  }
}

TEST(Dithers, EveryRowOfTheTableMakesScreensThatKeepTheRules) {
  std::set<std::string> names;
  for (const TDitherRow& row : kDitherTable) {
    EXPECT_EQ(&DitherRowOf(row.id), &row);
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " is named twice";
    for (const int k : {1, 2, 4, 8}) {
      // Not whole cells on either side: 8 x k cells and a short last row.
      const TBitmap picture = RandomColour(37, 21, uint32_t(k));
      const std::string what = std::string(row.name) + " 8x" + std::to_string(k);
      TScreen gray;
      ApplyGrayScreen(GrayPlaneOf(picture), gray, k, row.id);
      ExpectValidScreen(gray, 37, 21, k, false, false, what + " gray");
      for (const bool brightOnly : {false, true}) {
        TScreen colour;
        ApplySpectrumScreen(picture, colour, k, row.id, brightOnly);
        ExpectValidScreen(colour, 37, 21, k, true, brightOnly, what + " spectrum");
      }
    }
  }
  EXPECT_EQ(names.size(), std::size(kDitherTable));
}

}  // namespace
