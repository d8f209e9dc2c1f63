// The kernels against the plain versions in Reference.h, over seeded random
// pictures, and the absence of state between calls.
#include "Pictures.h"
#include "Reference.h"
#include "convert/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using TEngine = std::mt19937;

uint8_t RandomByte(TEngine& engine) { return uint8_t(engine() & 0xFF); }

TBitmap RandomColours(int width, int height, TEngine& engine) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      bitmap.ScanLine(y)[i] = RandomByte(engine);
    }
  }
  return bitmap;
}

// Colours within a narrow band: the mean lands anywhere, and brightness clamps
// the whole picture or none of it.
TBitmap BandedColours(int width, int height, TEngine& engine) {
  const int centre = int(engine() % 256);
  const int spread = 1 + int(engine() % 24);
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      const int v = centre + int(engine() % uint32_t(2 * spread + 1)) - spread;
      bitmap.ScanLine(y)[i] = uint8_t(std::clamp(v, 0, 255));
    }
  }
  return bitmap;
}

// Gray input for the cell kernels. Uniform noise rarely gives a cell dominant
// levels, ties or a single level, so most cells draw their pixels from a few
// levels; some pixels differ in their three bytes, of which only the first
// counts.
TBitmap CellPicture(int width, int height, TEngine& engine) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    int levels[3] = {0, 0, 0};
    int levelCount = 1;
    for (int x = 0; x < width; ++x) {
      if (x % 8 == 0) {
        levelCount = 1 + int(engine() % 4);  // 4: uniform noise
        for (int& level : levels) {
          level = int(engine() % 8);
        }
      }
      uint8_t* p = row + 3 * x;
      p[0] = levelCount == 4 ? RandomByte(engine)
                             : uint8_t(levels[engine() % uint32_t(levelCount)] * 32 + int(engine() % 32));
      p[1] = p[2] = p[0];
      if (engine() % 8 == 0) {
        p[1] = RandomByte(engine);
        p[2] = RandomByte(engine);
      }
    }
  }
  return bitmap;
}

constexpr int kSettingGrid[] = {0, 1, 2, 100, 249, 250, 251, 333, 499, 500};
constexpr int kWidths[] = {1, 7, 8, 9, 15, 16, 23, 31, 32, 37, 47, 64, 71, 100};

// bitmap in the one-byte gray layout (its first bytes).
TBitmap OneByte(TBitmap bitmap) {
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  return bitmap;
}

void ExpectGrayscaleAsReference(const TBitmap& source, int brightness, int contrast) {
  TBitmap expected = Filled(source.Width(), source.Height(), 0x5A);
  TBitmap actual = expected;
  reference::Grayscale(source, expected, brightness, contrast);
  ApplyGrayscale(source, actual, brightness, contrast);
  ASSERT_EQ(actual, expected) << source.Width() << " x " << source.Height() << ", B " << brightness << ", C "
                              << contrast;
  // Into a one-byte gray picture: the same gray values.
  TBitmap bytes(source.Width(), source.Height(), TPixelFormat::pf8bit);
  ApplyGrayscale(source, bytes, brightness, contrast);
  ASSERT_EQ(bytes.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(bytes, expected) << "one byte a pixel, " << source.Width() << " x " << source.Height() << ", B "
                             << brightness << ", C " << contrast;
}

void ExpectCellsAsReference(const TBitmap& gray, TEngine& engine) {
  // Random previews: whatever the right-hand columns held must stay.
  const TBitmap before = RandomColours(gray.Width(), gray.Height(), engine);
  TBitmap expected = before, actual = before;
  reference::MeanSplit(gray, expected);
  ApplyMeanSplit(gray, actual);
  ASSERT_EQ(actual, expected) << "mean-split, " << gray.Width() << " x " << gray.Height();
  expected = before;
  actual = before;
  reference::Dominant(gray, expected);
  ApplyDominant(gray, actual);
  ASSERT_EQ(actual, expected) << "dominant, " << gray.Width() << " x " << gray.Height();

  // Every mix of the one-byte and the 24-bit layout in and out gives the same
  // pixels; previews start as random grays, whose right-hand columns stay.
  const TBitmap beforeGray = OneByte(RandomColours(gray.Width(), gray.Height(), engine));
  const TBitmap grays[] = {gray, OneByte(gray)};
  using TStage = void (*)(const TBitmap&, TBitmap&);
  const std::pair<TStage, TStage> stages[] = {{reference::MeanSplit, ApplyMeanSplit},
                                              {reference::Dominant, ApplyDominant}};
  for (const auto& [referenceStage, stage] : stages) {
    TBitmap wide = beforeGray;
    wide.SetPixelFormat(TPixelFormat::pf24bit);
    referenceStage(gray, wide);
    for (const TBitmap& in : grays) {
      for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf24bit}) {
        TBitmap out = beforeGray;
        out.SetPixelFormat(format);
        stage(in, out);
        ASSERT_EQ(out, wide) << (stage == ApplyMeanSplit ? "mean-split" : "dominant") << ", in "
                             << in.BytesPerPixel() << ", out " << out.BytesPerPixel() << " bytes, "
                             << gray.Width() << " x " << gray.Height();
      }
    }
  }
}

KERNEL_TEST(KernelsProperty, GrayscaleMatchesThePlainVersionOverTheSettingGrid) {
  TEngine engine(20261221);
  for (int width : kWidths) {
    for (bool banded : {false, true}) {
      const int height = 1 + int(engine() % 4);
      const TBitmap source =
          banded ? BandedColours(width, height, engine) : RandomColours(width, height, engine);
      for (int brightness : kSettingGrid) {
        for (int contrast : kSettingGrid) {
          ExpectGrayscaleAsReference(source, brightness, contrast);
        }
      }
    }
  }
}

KERNEL_TEST(KernelsProperty, GrayscaleMatchesThePlainVersionAtEveryContrastAndBrightness) {
  TEngine engine(7);
  const TBitmap source = RandomColours(21, 3, engine);  // one 16-pixel step and a tail
  const TBitmap banded = BandedColours(21, 3, engine);
  for (int setting = 0; setting <= 500; ++setting) {
    for (int other : {0, 250, 500}) {
      ExpectGrayscaleAsReference(source, other, setting);
      ExpectGrayscaleAsReference(banded, setting, other);
    }
  }
}

KERNEL_TEST(KernelsProperty, GrayscaleMatchesThePlainVersionForEveryWeightedSum) {
  // Pixel s has the weighted sum 2 * blue + 4 * green + red = s, for every s
  // from 0 to 1785.
  TBitmap source = TBitmap::ForOverwrite(47, 38);
  for (int s = 0; s <= 1785; ++s) {
    const int green = std::min(255, s / 4);
    const int blue = std::min(255, (s - 4 * green) / 2);
    const int red = s - 4 * green - 2 * blue;
    ASSERT_LE(red, 255);
    uint8_t* p = source.ScanLine(s / 47) + 3 * (s % 47);
    p[0] = uint8_t(blue);
    p[1] = uint8_t(green);
    p[2] = uint8_t(red);
  }
  for (int brightness : kSettingGrid) {
    for (int contrast : kSettingGrid) {
      ExpectGrayscaleAsReference(source, brightness, contrast);
    }
  }
}

KERNEL_TEST(KernelsProperty, CellKernelsMatchThePlainVersions) {
  TEngine engine(42);
  for (int round = 0; round < 40; ++round) {
    for (int width : kWidths) {
      ExpectCellsAsReference(CellPicture(width, 1 + int(engine() % 3), engine), engine);
    }
  }
  // A wide picture of random colours through grayscale, as the program runs them.
  const TBitmap source = RandomColours(203, 7, engine);
  for (int contrast : {0, 250, 500}) {
    TBitmap gray(source.Width(), source.Height());
    ApplyGrayscale(source, gray, 250, contrast);
    ExpectCellsAsReference(gray, engine);
  }
}

KERNEL_TEST(KernelsProperty, ASettingMovedBackGivesTheEarlierImages) {
  TEngine engine(3);
  const TBitmap source = RandomColours(45, 6, engine);
  TBitmap gray(45, 6), zx(45, 6), zx2(45, 6);
  const auto run = [&](int brightness, int contrast) {
    ApplyGrayscale(source, gray, brightness, contrast);
    ApplyMeanSplit(gray, zx);
    ApplyDominant(gray, zx2);
    return std::vector<TBitmap>{gray, zx, zx2};
  };
  const std::vector<TBitmap> neutral = run(250, 250);
  const std::vector<TBitmap> moved = run(250, 420);
  EXPECT_NE(moved[0], neutral[0]);
  EXPECT_EQ(run(250, 250), neutral);
  const std::vector<TBitmap> bright = run(310, 250);
  run(0, 500);
  run(500, 0);
  EXPECT_EQ(run(310, 250), bright);
  EXPECT_EQ(run(250, 420), moved);
}

}  // namespace
