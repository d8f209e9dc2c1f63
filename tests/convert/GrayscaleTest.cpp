#include "Pictures.h"
#include "convert/GrayRows.h"
#include "convert/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr TColour kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{0, 0, 255}, kBlue{255, 0, 0},
    kGreen{0, 255, 0}, kYellow{0, 255, 255}, kGray128{128, 128, 128};

// The gray row of a one-row source. The source is also run tiled 16 times
// side by side (same mean), wide enough for the kernel's 16-pixel steps, and
// every copy must agree.
std::vector<int> Gray(const TBitmap& source, int brightness, int contrast) {
  TBitmap gray(source.Width(), 1);
  ApplyGrayscale(source, gray, brightness, contrast);
  const std::vector<int> row = GrayRowOf(gray);

  const size_t rowBytes = size_t(source.Width()) * 3;
  TBitmap tiled = TBitmap::ForOverwrite(source.Width() * 16, 1);
  for (size_t copy = 0; copy < 16; ++copy) {
    std::copy_n(source.ScanLine(0), rowBytes, tiled.ScanLine(0) + copy * rowBytes);
  }
  TBitmap tiledGray(tiled.Width(), 1);
  ApplyGrayscale(tiled, tiledGray, brightness, contrast);
  const std::vector<int> tiledRow = GrayRowOf(tiledGray);
  for (size_t copy = 0; copy < 16; ++copy) {
    EXPECT_TRUE(std::equal(row.begin(), row.end(), tiledRow.begin() + ptrdiff_t(copy * row.size())))
        << "copy " << copy;
  }
  return row;
}

KERNEL_TEST(Grayscale, SinglePixelsGiveTheWeightedGrayAtNeutralSettings) {
  struct Case {
    TColour colour;
    int expected;
  } cases[] = {{kBlack, 0},   {kWhite, 255},  {kRed, 36},     {kBlue, 73},
               {kGreen, 146}, {kYellow, 182}, {kGray128, 128}};
  for (const Case& c : cases) {
    EXPECT_EQ(Gray(ColourRow({c.colour}), 250, 250), std::vector<int>{c.expected})
        << int(c.colour.blue) << "," << int(c.colour.green) << "," << int(c.colour.red);
  }
}

KERNEL_TEST(Grayscale, StretchesAroundTheMeanOfThePicture) {
  // The mean of the pass-1 values is noted beside each picture.
  struct Case {
    std::vector<TColour> picture;
    int brightness, contrast;
    std::vector<int> expected;
  } cases[] = {
      {{kBlack, kWhite}, 250, 175, {81, 174}},             // 0, 255: mean 127
      {{kBlack, kWhite}, 250, 325, {0, 255}},              // 0, 255: mean 127
      {{kRed, kBlue, kGreen}, 250, 325, {0, 53, 250}},     // 36, 73, 146: mean 85
      {{kRed, kBlue, kGreen}, 300, 175, {117, 131, 157}},  // 86, 123, 196: mean 135
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Gray(ColourRow(c.picture), c.brightness, c.contrast), c.expected)
        << "B " << c.brightness << " C " << c.contrast;
  }
}

KERNEL_TEST(Grayscale, AnEvenPictureIsNeverStretched) {
  const TBitmap source = Filled(2, 2, 100);
  for (int contrast : {0, 249, 251, 500}) {
    TBitmap gray(2, 2);
    ApplyGrayscale(source, gray, 250, contrast);
    EXPECT_EQ(gray, source) << "C " << contrast;
  }
}

KERNEL_TEST(Grayscale, BrightnessExtremesClampEveryBaseGray) {
  // Pixel g is (g, g, g), whose base gray is g.
  std::vector<TColour> ramp;
  for (int g = 0; g < 256; ++g) {
    ramp.push_back({uint8_t(g), uint8_t(g), uint8_t(g)});
  }
  const TBitmap source = ColourRow(ramp);
  const std::vector<int> darkest = Gray(source, 0, 250);
  const std::vector<int> brightest = Gray(source, 500, 250);
  for (int g = 0; g < 256; ++g) {
    EXPECT_EQ(darkest[size_t(g)], g <= 250 ? 0 : g - 250) << g;
    EXPECT_EQ(brightest[size_t(g)], g >= 5 ? 255 : g + 250) << g;
  }
  EXPECT_EQ(darkest[255], 5);
  EXPECT_EQ(brightest[0], 250);
}

KERNEL_TEST(Grayscale, TheMeanIsTakenAfterTheBrightnessClamp) {
  // At B = 500 every pixel is 255 after pass 1; a mean taken before the clamp
  // would pull the picture away from white.
  const TBitmap source = ColourRow({kGray128, kGreen, kWhite});
  for (int contrast : {0, 100, 400, 500}) {
    EXPECT_EQ(Gray(source, 500, contrast), (std::vector<int>{255, 255, 255})) << "C " << contrast;
  }
}

KERNEL_TEST(Grayscale, SettingsBeyondTheSlidersStayDefined) {
  // Not reachable from the sliders (0..500), but the kernel takes any int:
  // far settings saturate instead of overflowing. 20 pixels: wide enough for
  // the vector path.
  std::vector<TColour> pixels;
  for (int i = 0; i < 5; ++i) {
    pixels.insert(pixels.end(), {kBlack, kRed, kGray128, kWhite});  // mean 104
  }
  const TBitmap source = ColourRow(pixels);
  const auto repeat = [](std::vector<int> four) {
    std::vector<int> row;
    for (int i = 0; i < 5; ++i) {
      row.insert(row.end(), four.begin(), four.end());
    }
    return row;
  };
  EXPECT_EQ(Gray(source, INT_MAX, 250), repeat({255, 255, 255, 255}));
  EXPECT_EQ(Gray(source, INT_MIN, 250), repeat({0, 0, 0, 0}));
  EXPECT_EQ(Gray(source, 250, INT_MAX), repeat({0, 0, 255, 255}));
  EXPECT_EQ(Gray(source, 250, INT_MIN), repeat({104, 104, 104, 104}));
  // Every value of the stretch the same: 255, and 0.
  EXPECT_EQ(Gray(source, INT_MAX, INT_MIN), repeat({255, 255, 255, 255}));
  EXPECT_EQ(Gray(source, INT_MIN, INT_MIN), repeat({0, 0, 0, 0}));
}

KERNEL_TEST(Grayscale, EveryPixelIsWrittenAtEveryWidth) {
  // Widths around the eight-pixel blocks of the kernel, against a marker.
  for (int width = 1; width <= 19; ++width) {
    std::vector<TColour> pixels;
    for (int x = 0; x < width; ++x) {
      pixels.push_back(x % 2 ? kYellow : kRed);
    }
    TBitmap gray = Filled(width, 1, 0x5A);
    ApplyGrayscale(ColourRow(pixels), gray, 250, 250);
    const std::vector<int> row = GrayRowOf(gray);
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(row[size_t(x)], x % 2 ? 182 : 36) << "width " << width << " x " << x;
    }
  }
}

KERNEL_TEST(Grayscale, AnEmptyPictureReadsAndWritesNothing) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
    // ForOverwrite: the white-filling constructor trips over a width of 0.
    const TBitmap source = TBitmap::ForOverwrite(w, h);
    TBitmap gray = TBitmap::ForOverwrite(w, h);
    ApplyGrayscale(source, gray, 250, 500);  // no division by a zero pixel count
    EXPECT_EQ(gray.Width(), w);
    EXPECT_EQ(gray.Height(), h);
  }
}

// The row kernels against the tables' own definitions (brightened, and
// finalGray for every contrast at means across the range and brightness
// offsets that clamp), from the source and from kept pass-1 values: the
// vector stretch is arithmetic where SetStretch found that exact (every
// setting here), a table lookup elsewhere, and both give the same bytes. The row holds
// every weighted sum (1786 pixels: whole 32- and 16-pixel steps and a tail).
KERNEL_TEST(Grayscale, TheRowKernelGivesTheTablesValuesAtEverySetting) {
  std::vector<uint8_t> row;
  std::vector<int> sums;
  for (int s = 0; s <= kMaxWeighted; ++s) {
    const int green = std::min(255, s / kGreenWeight);
    const int blue = std::min(255, (s - kGreenWeight * green) / kBlueWeight);
    const int red = s - kGreenWeight * green - kBlueWeight * blue;
    ASSERT_EQ(Weighted(blue, green, red), s);
    row.insert(row.end(), {uint8_t(blue), uint8_t(green), uint8_t(red)});
    sums.push_back(s);
  }
  const int width = int(sums.size());
  std::vector<uint8_t> values(static_cast<size_t>(width)), kept(values.size());
  const TVectorCode code = VectorCode();
  for (int brightness : {0, 140, 250, 400, 500}) {
    // The first pass, keeping its values or not: one sum, and the values.
    TGrayTables first;
    SetBrightness(first, brightness);
    uint64_t sum = 0;
    for (int s : sums) sum += first.brightened[s];
    ASSERT_EQ(BrightenedSum(row.data(), width, first, code), sum) << "B " << brightness;
    ASSERT_EQ(BrightenedSumKept(row.data(), width, first, code, kept.data()), sum) << "B " << brightness;
    for (int x = 0; x < width; ++x) ASSERT_EQ(kept[size_t(x)], first.brightened[sums[size_t(x)]]) << x;
    for (int mean : {0, 1, 37, 100, 127, 128, 200, 254, 255}) {
      for (int contrast = 0; contrast <= 500; ++contrast) {
        TGrayTables tables;
        SetBrightness(tables, brightness);
        SetStretch(tables, mean, contrast);
        // As found, and looked up (the way where the arithmetic is not exact).
        // From the source, from the kept values, and from them in place.
        for (bool lookUp : {false, true}) {
          tables.arithmetic = tables.arithmetic && !lookUp;
          for (int from = 0; from < 3; ++from) {
            if (from == 0) {
              FinalGrayValues(row.data(), width, tables, code, values.data());
            } else if (from == 1) {
              StretchedValues(kept.data(), width, tables, code, values.data());
            } else {
              values = kept;
              StretchedValues(values.data(), width, tables, code, values.data());
            }
            for (int x = 0; x < width; ++x) {
              ASSERT_EQ(values[size_t(x)], tables.finalGray[sums[size_t(x)]])
                  << "S " << sums[size_t(x)] << ", B " << brightness << ", mean " << mean << ", C "
                  << contrast << (tables.arithmetic ? ", arithmetic" : ", looked up") << ", from " << from;
            }
          }
        }
      }
    }
  }
}

}  // namespace
