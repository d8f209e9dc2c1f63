// The window's two methods on cells of 8 x k pixels and dithered, and the one
// conversion entry for any settings: the window's settings give the one
// pass's bytes.
#include "convert/Kernels.h"
#include "convert/Pictures.h"
#include "pipeline/ConvertPicture.h"
#include "platform/WorkerPool.h"
#include "screen/CellMethods.h"
#include "screen/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr TConversion kMethods[] = {TConversion::MeanSplit, TConversion::Dominant};

// One gray byte a pixel.
TBitmap Gray8(int width, int height, uint8_t (*value)(int x, int y)) {
  TBitmap gray(width, height, TPixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) gray.ScanLine(y)[x] = value(x, y);
  }
  return gray;
}

TGrayPlane PlaneOf(const TBitmap& gray8) {
  return TGrayPlane{gray8.ScanLine(0), gray8.Width(), gray8.Height(), gray8.Stride(), 1};
}

const char* Name(TConversion method) { return method == TConversion::Dominant ? "dominant" : "mean-split"; }

// On 8 x 1 cells without dithering the methods are the window's kernels.
TEST(CellMethods, EightByOneCellsAreTheWindowsKernels) {
  for (const auto& [width, height] : {std::pair{37, 5}, std::pair{256, 192}, std::pair{8, 1}}) {
    TBitmap gray(width, height);
    ApplyGrayscale(RandomColour(width, height, uint32_t(width)), gray, 250, 250);
    TBitmap gray8 = gray;
    gray8.SetPixelFormat(TPixelFormat::pf8bit);
    for (const TConversion method : kMethods) {
      TBitmap expected(width, height);
      if (method == TConversion::Dominant) {
        ApplyDominant(gray, expected);
      } else {
        ApplyMeanSplit(gray, expected);
      }
      TScreen screen;
      ApplyMethodScreen(PlaneOf(gray8), screen, 1, TDither::None, method);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
          ASSERT_EQ(LevelValue(32 * screen.Pixel(x, y)), expected.ScanLine(y)[3 * x])
              << Name(method) << " " << width << " x " << height << " at " << x << "," << y;
        }
      }
    }
  }
}

// The method over the cell's 8 k values: two rows of one 8 x 2 cell.
TEST(CellMethods, TheMethodOverTheWholeCell) {
  struct TCase {
    TConversion method;
    std::vector<uint8_t> values;  // 16: the cell's two rows
    std::vector<uint8_t> levels;
  };
  const TCase cases[] = {
      // mean 1215 / 16 = 75: above it the brightest level (7), the rest the darkest (0)
      {TConversion::MeanSplit,
       {0, 0, 0, 0, 0, 0, 0, 0, 60, 120, 130, 140, 150, 160, 200, 255},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7}},
      // level 2 is dominant (6 of 16), level 5 too (6): the pair 2, 5
      {TConversion::Dominant,
       {64, 64, 64, 64, 64, 64, 0, 255, 160, 160, 160, 160, 160, 160, 100, 140},
       {2, 2, 2, 2, 2, 2, 2, 5, 5, 5, 5, 5, 5, 5, 2, 5}},
      // 5 of 16 on one level is not dominant (it would be in 8): lowest and highest
      {TConversion::Dominant,
       {64, 64, 64, 64, 64, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 120},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 0}},
  };
  for (const TCase& c : cases) {
    TBitmap gray(8, 2, TPixelFormat::pf8bit);
    for (int i = 0; i < 16; ++i) gray.ScanLine(i / 8)[i % 8] = c.values[size_t(i)];
    TScreen screen;
    ApplyMethodScreen(PlaneOf(gray), screen, 2, TDither::None, c.method);
    std::vector<uint8_t> levels;
    for (int i = 0; i < 16; ++i) levels.push_back(screen.Pixel(i % 8, i / 8));
    EXPECT_EQ(levels, c.levels) << Name(c.method);
    const TCellAttribute& cell = screen.Cell(0, 0);
    EXPECT_EQ(cell.ink, *std::max_element(c.levels.begin(), c.levels.end()));
    EXPECT_EQ(cell.paper, *std::min_element(c.levels.begin(), c.levels.end()));
  }
}

// Every cell of every height and dither shows at most its ink and paper.
TEST(CellMethods, EveryCellShowsItsInkAndPaper) {
  const TBitmap gray = Gray8(77, 45, [](int x, int y) { return uint8_t((x * 37 + y * 91 + x * y) % 256); });
  for (const TConversion method : kMethods) {
    for (const int k : {1, 2, 4, 8}) {
      for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
        TScreen screen;
        ApplyMethodScreen(PlaneOf(gray), screen, k, dither, method);
        ASSERT_EQ(screen.width, 72);
        ASSERT_EQ(screen.height, 45);
        ASSERT_EQ(screen.cells.size(), size_t(9 * ((45 + k - 1) / k)));
        for (int y = 0; y < 45; ++y) {
          for (int x = 0; x < 72; ++x) {
            const TCellAttribute& cell = screen.Cell(x, y);
            const uint8_t p = screen.Pixel(x, y);
            ASSERT_TRUE(p == cell.ink || p == cell.paper)
                << Name(method) << " k " << k << " at " << x << "," << y;
            ASSERT_GE(cell.ink, cell.paper);
          }
        }
      }
    }
  }
}

TEST(CellMethods, OrderedKeepsEveryBlockWithinALevelAndDithersARamp) {
  const TBitmap gray = Gray8(256, 192, [](int x, int y) { return uint8_t((3 * x + y) / 4); });
  for (const TConversion method : kMethods) {
    for (const int k : {1, 8}) {
      TScreen screen;
      ApplyMethodScreen(PlaneOf(gray), screen, k, TDither::Ordered, method);
      int dithered = 0;
      for (int by = 0; by < 192; by += 8) {
        for (int bx = 0; bx < 256; bx += 8) {
          int input = 0, output = 0;
          std::set<int> levels;
          for (int y = by; y < by + 8; ++y) {
            for (int x = bx; x < bx + 8; ++x) {
              input += gray.ScanLine(y)[x];
              output += LevelValue(32 * screen.Pixel(x, y));
              levels.insert(screen.Pixel(x, y));
            }
          }
          EXPECT_LE(std::abs(output - input), 32 * 64)
              << Name(method) << " k " << k << " block " << bx << "," << by;
          dithered += levels.size() > 1;
        }
      }
      EXPECT_GT(dithered, 24 * 32 / 2) << Name(method) << " k " << k;
    }
  }
}

TEST(CellMethods, DiffusionKeepsTheMeanLightOfAFlatArea) {
  for (const uint8_t value : {20, 70, 128, 171, 230}) {
    TBitmap gray(256, 192, TPixelFormat::pf8bit);
    for (int y = 0; y < 192; ++y) std::fill_n(gray.ScanLine(y), 256, value);
    for (const TConversion method : kMethods) {
      for (const int k : {1, 2, 4, 8}) {
        TScreen screen;
        ApplyMethodScreen(PlaneOf(gray), screen, k, TDither::Diffusion, method);
        double sum = 0;
        for (const uint8_t p : screen.pixels) sum += kLinearLight[LevelValue(32 * p)];
        EXPECT_NEAR(sum / double(screen.pixels.size()) / 65535, kLinearLight[value] / 65535.0, 0.005)
            << Name(method) << " gray " << int(value) << " k " << k;
      }
    }
  }
}

// The window's settings go through the one pass, with its bytes; others make
// the cells the files read. Any fit: the 256 x 192 picture.
TEST(ConvertPicture, TheWindowsSettingsAreTheOnePass) {
  const TBitmap source = RandomColour(301, 77, 9);
  for (const TConversion method : kMethods) {
    TConvertSettings settings;
    settings.brightness = 30;
    settings.contrast = -40;
    settings.conversion = method;
    ASSERT_TRUE(OnePassSettings(settings));
    TBitmap gray(301, 77, TPixelFormat::pf8bit), meanSplit = FreshPreview(301, 77),
                                                 dominant = FreshPreview(301, 77);
    TWorkerPool pool(1);
    ConvertPicture(source, gray, meanSplit, dominant, settings, pool);
    const TConvertResult result = ConvertPicture(source, settings);
    EXPECT_FALSE(result.hasScreen);
    EXPECT_TRUE(result.preview == (method == TConversion::MeanSplit ? meanSplit : dominant)) << Name(method);
    EXPECT_TRUE(result.stage == gray);
  }
  TConvertSettings settings;
  settings.cellHeight = 2;
  EXPECT_FALSE(OnePassSettings(settings));
  const TConvertResult cells = ConvertPicture(source, settings);
  ASSERT_TRUE(cells.hasScreen);
  EXPECT_EQ(cells.screen.cellHeight, 2);
  EXPECT_EQ(cells.preview.Width(), 301);
  // The columns right of the last cell are white, as in the window.
  for (int y = 0; y < 77; ++y) {
    for (int x = 296; x < 301; ++x) ASSERT_EQ(cells.preview.ScanLine(y)[x], 255);
  }
  settings.palette = TPaletteKind::Spectrum;
  settings.conversion = TConversion::BestPair;
  settings.fit = TFit::Cover;
  const TConvertResult fitted = ConvertPicture(source, settings);
  EXPECT_EQ(fitted.preview.Width(), 256);
  EXPECT_EQ(fitted.preview.Height(), 192);
  EXPECT_EQ(fitted.preview.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(fitted.screen.width, 256);
  // The same bytes on the calling thread and on a pool.
  TWorkerPool four(4);
  EXPECT_TRUE(ConvertPicture(source, settings, &four).preview == fitted.preview);
}

}  // namespace
