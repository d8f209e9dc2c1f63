#include "platform/Simd.h"
#include "widgets/DisplayPixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Every width around the vector path's steps, on both paths: each pixel
// (blue, green, red) becomes the word 0xFFRRGGBB, and nothing past the row is
// written.
TEST(DisplayPixels, EachPixelBecomesOpaqueRgbInAWord) {
  std::mt19937 engine(8);
  for (const bool plain : {false, true}) {
    ForcePlainCodeForTesting(plain);
    for (int width = 1; width <= 53; ++width) {
      std::vector<uint8_t> row(3 * size_t(width));
      for (uint8_t& byte : row) byte = uint8_t(engine());
      std::vector<uint32_t> pixels(size_t(width) + 1, 0x12345678u);
      ToDisplayPixels(row.data(), pixels.data(), width);
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row.data() + 3 * x;
        ASSERT_EQ(pixels[size_t(x)], 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
            << "pixel " << x << " of " << width << (plain ? ", plain" : "");
      }
      ASSERT_EQ(pixels[size_t(width)], 0x12345678u) << width;
    }
  }
  ForcePlainCodeForTesting(false);
}

// A gray byte becomes the opaque word of that gray, on both paths.
TEST(DisplayPixels, EachGrayByteBecomesOpaqueGrayInAWord) {
  std::mt19937 engine(9);
  for (const bool plain : {false, true}) {
    ForcePlainCodeForTesting(plain);
    for (int width = 1; width <= 37; ++width) {
      std::vector<uint8_t> row(static_cast<size_t>(width));
      for (uint8_t& byte : row) byte = uint8_t(engine());
      std::vector<uint32_t> pixels(size_t(width) + 1, 0x12345678u);
      GrayToDisplayPixels(row.data(), pixels.data(), width);
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(pixels[size_t(x)], 0xFF000000u | uint32_t(row[size_t(x)]) * 0x010101u)
            << "pixel " << x << " of " << width << (plain ? ", plain" : "");
      }
      ASSERT_EQ(pixels[size_t(width)], 0x12345678u) << width;
    }
  }
  ForcePlainCodeForTesting(false);
}

TEST(DisplayPixels, TheCornerOfABitmap) {
  TBitmap bitmap(7, 5);
  bitmap.ScanLine(1)[3 * 2] = 1, bitmap.ScanLine(1)[3 * 2 + 1] = 2, bitmap.ScanLine(1)[3 * 2 + 2] = 3;
  TDisplayPixels display;
  display.Update(bitmap, 4, 3);
  ASSERT_EQ(display.Width(), 4);
  ASSERT_EQ(display.Height(), 3);
  EXPECT_EQ(display.Pixels()[1 * 4 + 2], 0xFF030201u);
  EXPECT_EQ(display.Pixels()[0], 0xFFFFFFFFu);
  EXPECT_EQ(display.Pixels()[2 * 4 + 3], 0xFFFFFFFFu);

  TBitmap gray(7, 5, TPixelFormat::pf8bit);
  gray.ScanLine(2)[3] = 0x42;
  display.Update(gray, 4, 3);
  EXPECT_EQ(display.Pixels()[2 * 4 + 3], 0xFF424242u);
  EXPECT_EQ(display.Pixels()[0], 0xFFFFFFFFu);
}

}  // namespace
