/*
 * Checks the conversion of 24-bit and 8-bit bitmap pixels to opaque 32-bit words, first for single
 * rows and then through TDisplayPixels, which copies a region of a TBitmap. Expected words are
 * worked out pixel by pixel in the tests themselves. ForcePlainCodeForTesting picks the code path,
 * and its choice outlasts the test that makes it, so the tests that loop over both paths end by
 * passing false. The random bytes come from fixed seeds, so a failure repeats.
 */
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
      // The extra word is a guard behind the row. Its top byte is 0x12, while a converted pixel
      // has 0xFF there, so a write past the end cannot go unnoticed.
      std::vector<uint32_t> pixels(size_t(width) + 1, 0x12345678u);
      ToDisplayPixels(row.data(), pixels.data(), width);
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row.data() + 3 * x;
        // Bytes 1, 2, 3 (blue, green, red) give 0xFF030201.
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
        // The multiplication copies the byte into all three colours: 0x42 * 0x010101 is 0x424242.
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
  // Without an origin and zoom, the region starts at pixel (0, 0) unenlarged. The display's rows
  // are 4 words apart, not the bitmap's 7, so pixel (2, 1) is word 1 * 4 + 2.
  display.Update(bitmap, 4, 3);
  ASSERT_EQ(display.Width(), 4);
  ASSERT_EQ(display.Height(), 3);
  EXPECT_EQ(display.Pixels()[1 * 4 + 2], 0xFF030201u);
  EXPECT_EQ(display.Pixels()[0], 0xFFFFFFFFu);
  EXPECT_EQ(display.Pixels()[2 * 4 + 3], 0xFFFFFFFFu);

  TBitmap gray(7, 5, TPixelFormat::pf8bit);
  gray.ScanLine(2)[3] = 0x42;
  // The same display object is filled again. Its last word was white after the first update, so a
  // stale buffer would fail here.
  display.Update(gray, 4, 3);
  EXPECT_EQ(display.Pixels()[2 * 4 + 3], 0xFF424242u);
  EXPECT_EQ(display.Pixels()[0], 0xFFFFFFFFu);
}

}  // namespace

namespace {
// Every display pixel against the bitmap pixel it enlarges, on both paths.
TEST(DisplayPixels, ARegionEnlarged) {
  std::mt19937 engine(3);
  TBitmap bitmap(41, 23);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < 3 * bitmap.Width(); ++x) bitmap.ScanLine(y)[x] = uint8_t(engine());
  }
  struct TCase {
    int left, top, zoom, width, height;
  };
  for (const bool plain : {false, true}) {
    ForcePlainCodeForTesting(plain);
    // The enlarged cases end inside a bitmap pixel: from column 1 at zoom 2, 79 words reach column
    // 1 + 78 / 2 = 40, the last one, and show only half of it. The final case lies wholly within
    // the bitmap's last pixel.
    for (const TCase c : {TCase{0, 0, 1, 41, 23}, TCase{3, 5, 1, 20, 10}, TCase{1, 2, 2, 79, 41},
                          TCase{7, 4, 4, 135, 75}, TCase{40, 22, 4, 3, 4}}) {
      TDisplayPixels display;
      display.Update(bitmap, c.left, c.top, c.zoom, c.width, c.height);
      ASSERT_EQ(display.Width(), c.width);
      ASSERT_EQ(display.Height(), c.height);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          // Integer division repeats each source pixel zoom times both ways: at zoom 4, x = 0..3
          // read column left and x = 4 the next.
          const uint8_t* p = bitmap.ScanLine(c.top + y / c.zoom) + 3 * (c.left + x / c.zoom);
          ASSERT_EQ(display.Pixels()[y * c.width + x],
                    0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
              << x << "," << y << " zoom " << c.zoom;
        }
      }
      // A one-byte gray picture of the same region, as is and through a colour table.
      TBitmap gray(bitmap.Width(), bitmap.Height());
      gray.SetPixelFormat(TPixelFormat::pf8bit);
      for (int y = 0; y < gray.Height(); ++y) {
        // The blue byte of each pixel serves as its gray value.
        for (int x = 0; x < gray.Width(); ++x) gray.ScanLine(y)[x] = bitmap.ScanLine(y)[3 * x];
      }
      std::vector<uint32_t> colours(256);
      // The largest product, 255 * 7919 = 2019345, fits in 24 bits, so the top byte stays 0xFF and
      // all 256 entries differ.
      for (size_t v = 0; v < 256; ++v) colours[v] = 0xFF000000u | uint32_t(v * 7919);
      TDisplayPixels shown, coloured;
      shown.Update(gray, c.left, c.top, c.zoom, c.width, c.height);
      coloured.Update(gray, c.left, c.top, c.zoom, c.width, c.height, colours.data());
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const uint8_t v = gray.ScanLine(c.top + y / c.zoom)[c.left + x / c.zoom];
          ASSERT_EQ(shown.Pixels()[y * c.width + x], 0xFF000000u | v * 0x010101u) << x << "," << y;
          ASSERT_EQ(coloured.Pixels()[y * c.width + x], colours[v]) << x << "," << y;
        }
      }
    }
  }
  ForcePlainCodeForTesting(false);
}
}  // namespace
