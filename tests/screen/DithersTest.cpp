// Every row of the dither table, for both palettes and every cell height:
// the table finds the row by its dither, and its screens keep the screen's
// rules, so a dither added to the table is held to them at once.
#include "convert/Pictures.h"
#include "platform/WorkerPool.h"
#include "screen/CellMethods.h"
#include "screen/Dithers.h"
#include "screen/PairSearch.h"
#include "screen/Palette.h"
#include "screen/ScreenMaker.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A picture that asks for every colour: noise over a ramp of hues.
TBitmap EveryColour(int width, int height) {
  TBitmap picture = RandomColour(width, height, 77);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      if ((x / 8 + y) % 3 == 0) continue;  // a third stays noise
      const int c = (x * 8 / width) & 7;
      p[3 * x] = uint8_t(c & 1 ? 230 : 20);
      p[3 * x + 1] = uint8_t(c & 4 ? 230 : 20);
      p[3 * x + 2] = uint8_t(c & 2 ? 230 : 20);
    }
  }
  return picture;
}

// What a screen uses, as TExcluded bits: each pixel's colour in its cell's
// half (gray: its level as a normal colour).
TExcluded UsedColours(const TScreen& screen) {
  TExcluded used = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const TCellAttribute& cell = screen.Cell(x, y);
      used |= TExcluded(1u << ((cell.bright ? 8 : 0) + screen.Pixel(x, y)));
      used |= TExcluded(1u << ((cell.bright ? 8 : 0) + cell.ink));
      used |= TExcluded(1u << ((cell.bright ? 8 : 0) + cell.paper));
    }
  }
  return used;
}

// No cell takes an excluded colour, for every dither, palette, method, cell
// height and both halves; the colours left still show (the screen is not
// one colour).
TEST(Dithers, ExcludedColoursNeverAppear) {
  const TBitmap picture = EveryColour(64, 24);
  const TExcluded sets[] = {
      0x0101 << 3,                             // magenta, both halves
      (0x0101 << 4) | (0x0100 << 2) | 0x0101,  // green, bright red and black
      0x7E7E,                                  // black and white left in both halves
      0xFEFE & ~(0x0101 << 6),                 // black and yellow left
  };
  for (const TDitherRow& row : kDitherTable) {
    for (const int k : {1, 2, 8}) {
      for (const TExcluded excluded : sets) {
        ASSERT_EQ(ExcludedProblem(excluded), nullptr);
        const std::string what =
            std::string(row.name) + " 8x" + std::to_string(k) + " excluded " + std::to_string(excluded);
        TScreen screen;
        ApplyGrayScreen(GrayPlaneOf(picture), screen, k, row.id, nullptr, excluded);
        EXPECT_EQ(UsedColours(screen) & excluded & 0xFF, 0) << what << " gray";
        for (const TConversion method : {TConversion::MeanSplit, TConversion::Dominant}) {
          ApplyMethodScreen(GrayPlaneOf(picture), screen, k, row.id, method, excluded);
          EXPECT_EQ(UsedColours(screen) & excluded & 0xFF, 0) << what << " method " << int(method);
        }
        for (const bool brightOnly : {false, true}) {
          ApplySpectrumScreen(picture, screen, k, row.id, brightOnly, nullptr, excluded);
          const TExcluded used = UsedColours(screen);
          EXPECT_EQ(used & excluded, 0) << what << " spectrum, bright only " << brightOnly;
          EXPECT_NE(used & (used - 1), 0) << what << " shows one colour alone";
        }
      }
    }
  }
}

double LinearMean(const TBitmap& picture, int channel) {
  double sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) sum += kLinearLight[picture.ScanLine(y)[3 * x + channel]];
  }
  return sum / (double(picture.Width()) * picture.Height() * 65535);
}

// A flat area keeps its mean light under every new dither, each within its
// tolerance: the kernels that pass the whole error on within 2.5 per cent
// (without the diffusion's trials an 8 x 8 cell's one pair shows a colour
// between the palette's less closely); Atkinson drops a quarter of the error
// (its lighter texture, clipped ends), so within 8 (15 in colour, where a
// near-white clips to white); blue noise, an ordered dither, within 3 on gray
// and in colour within 6 of what the Bayer map's ordered dithering misses by
// (a cell's eight thresholds of the map do not balance as a Bayer row's do).
TEST(Dithers, EveryNewDitherKeepsTheMeanOfAFlatArea) {
  const struct {
    TDither dither;
    double tolerance, colourTolerance;
  } cases[] = {{TDither::FloydSteinberg, 0.025, 0.025}, {TDither::Atkinson, 0.08, 0.15},
               {TDither::Jarvis, 0.025, 0.025},         {TDither::Stucki, 0.025, 0.025},
               {TDither::Sierra, 0.025, 0.025},         {TDither::BlueNoise, 0.03, 0.06}};
  for (const auto& c : cases) {
    const std::string name = DitherRowOf(c.dither).name;
    for (const int value : {20, 70, 128, 171, 230}) {
      const TBitmap gray = GrayPicture(std::vector<int>(256, value), 192);
      for (const int k : {1, 8}) {
        TScreen screen;
        ApplyGrayScreen(GrayPlaneOf(gray), screen, k, c.dither);
        TBitmap shown;
        DrawScreen(screen, false, shown);
        EXPECT_NEAR(LinearMean(shown, 0), LinearMean(gray, 0), c.tolerance)
            << name << " gray " << value << " k " << k;
      }
    }
    for (const TColour colour :
         {TColour{0, 128, 255}, TColour{200, 150, 100}, TColour{60, 60, 60}, TColour{240, 250, 245}}) {
      const TBitmap picture = Flat(256, 192, colour);
      for (const int k : {1, 8}) {
        TScreen screen;
        ApplySpectrumScreen(picture, screen, k, c.dither);
        TBitmap shown;
        DrawScreen(screen, true, shown);
        // Blue noise is held to the Bayer map's ordered dithering of the area.
        TBitmap bayer;
        if (c.dither == TDither::BlueNoise) {
          ApplySpectrumScreen(picture, screen, k, TDither::Ordered);
          DrawScreen(screen, true, bayer);
        }
        for (int ch = 0; ch < 3; ++ch) {
          const double bound =
              c.dither == TDither::BlueNoise
                  ? std::abs(LinearMean(bayer, ch) - LinearMean(picture, ch)) + c.colourTolerance
                  : c.colourTolerance;
          EXPECT_NEAR(LinearMean(shown, ch), LinearMean(picture, ch), bound)
              << name << " colour " << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue)
              << " k " << k << " channel " << ch;
        }
      }
    }
  }
}

// A screen's bytes as one number (FNV-1a): its pixels and its cells.
uint64_t Hash(const TScreen& screen) {
  uint64_t h = 1469598103934665603u;
  const auto add = [&h](uint8_t byte) { h = (h ^ byte) * 1099511628211u; };
  for (const uint8_t p : screen.pixels) add(p);
  for (const TCellAttribute& cell : screen.cells) {
    add(cell.ink);
    add(cell.paper);
    add(cell.bright);
  }
  return h;
}

// The new dithers' bytes on every system, every vector code and any threads:
// integer arithmetic only, and stripes set by the screen. A picture of three
// stripes of 48 rows and a short one, each palette, 8 x 1 and 8 x 4 cells.
KERNEL_TEST(NewDithers, TheSameBytesEverywhere) {
  const TBitmap picture = RandomColour(40, 150, 23);
  TWorkerPool one(1), three(3);
  std::vector<uint64_t> hashes;
  for (const TDither dither : {TDither::FloydSteinberg, TDither::Atkinson, TDither::Jarvis, TDither::Stucki,
                               TDither::Sierra, TDither::BlueNoise}) {
    for (const int k : {1, 4}) {
      TScreen a, b;
      ApplySpectrumScreen(picture, a, k, dither, false, &one);
      ApplySpectrumScreen(picture, b, k, dither, false, &three);
      EXPECT_TRUE(a.pixels == b.pixels && a.cells == b.cells) << DitherRowOf(dither).name << " k " << k;
      hashes.push_back(Hash(a));
      ApplyGrayScreen(GrayPlaneOf(picture), a, k, dither, &one);
      ApplyGrayScreen(GrayPlaneOf(picture), b, k, dither, &three);
      EXPECT_TRUE(a.pixels == b.pixels && a.cells == b.cells) << DitherRowOf(dither).name << " k " << k;
      hashes.push_back(Hash(a));
    }
  }
  const std::vector<uint64_t> expected = {
      10233817212116902229u, 435148884867364950u,   6597778923847000022u,  15415029715546907002u,
      681125856404866120u,   17249768462338129777u, 12048500628800825814u, 1539909069335598742u,
      7970185616976532368u,  7244037906208562147u,  14875525666519903119u, 14812418492925078066u,
      4339946516356034166u,  1467441015126044308u,  15289206860027729900u, 14803274897389146356u,
      10647186615889362770u, 11587914545555751156u, 9083834602092744790u,  16632599954410802258u,
      6979472685132000606u,  17085830265216999074u, 5903187794150836977u,  9571565887276030184u,
  };
  EXPECT_EQ(hashes, expected);
}

}  // namespace
