// The gigascreen and ULAplus screen makers: the palette's rules, what the eye
// sees of a gigascreen, and the rules every screen keeps with each dither.
#include "platform/WorkerPool.h"
#include "screen/Gigascreen.h"
#include "screen/Palette.h"
#include "screen/UlaPlus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

namespace {

const TDither kDithers[] = {TDither::None, TDither::Ordered, TDither::Diffusion};

TBitmap Noise(int width, int height, unsigned seed) {
  TBitmap picture(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 3 * width; ++x) {
      // A smooth picture with some noise, as photos are.
      picture.ScanLine(y)[x] = uint8_t((x * 3 + y * (x % 3 + 1)) % 256 / 2 + random() % 100);
    }
  }
  return picture;
}

TBitmap Flat(int width, int height, TRgb rgb) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = rgb.blue, p[1] = rgb.green, p[2] = rgb.red;
    }
  }
  return picture;
}

void ExpectSpectrumScreenRules(const TScreen& screen, bool brightOnly) {
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const TCellAttribute& cell = screen.Cell(x, y);
      const uint8_t p = screen.Pixel(x, y);
      ASSERT_TRUE(p == cell.ink || p == cell.paper) << x << "," << y;
      ASSERT_GE(cell.ink, cell.paper);
      ASSERT_LE(cell.ink, 7);
      ASSERT_FALSE(cell.flash);
      ASSERT_TRUE(cell.bright || !brightOnly);
    }
  }
}

}  // namespace

// A palette byte is GGGRRRBB; each 3-bit level shows as its bits repeated,
// and blue's third bit is the OR of its two.
TEST(UlaPlusPalette, TheColourOfAByte) {
  struct TCase {
    uint8_t byte;
    TRgb rgb;
  };
  const TCase cases[] = {
      {0x00, {0x00, 0x00, 0x00}}, {0xFF, {0xFF, 0xFF, 0xFF}}, {0xE0, {0x00, 0xFF, 0x00}},
      {0x1C, {0xFF, 0x00, 0x00}}, {0x03, {0x00, 0x00, 0xFF}}, {0x01, {0x00, 0x00, 0x6D}},
      {0x02, {0x00, 0x00, 0xB6}}, {0x24, {0x24, 0x24, 0x00}}, {0x49, {0x49, 0x49, 0x6D}},
      {0x92, {0x92, 0x92, 0xB6}},
  };
  for (const TCase& c : cases) {
    const TRgb rgb = UlaPlusRgb(c.byte);
    EXPECT_EQ(rgb.red, c.rgb.red) << int(c.byte);
    EXPECT_EQ(rgb.green, c.rgb.green) << int(c.byte);
    EXPECT_EQ(rgb.blue, c.rgb.blue) << int(c.byte);
  }
  EXPECT_EQ(UlaPlusByte(7, 0, 3), 0xE3);
}

// FLASH and BRIGHT pick the group; the ink is entry group x 16 + INK, the
// paper group x 16 + 8 + PAPER: each entry of a palette of distinct colours
// shows where the rules say, in the preview and in the attribute bytes.
TEST(UlaPlus, GroupsInkAndPaperPickTheEntries) {
  TUlaPlusPalette palette;
  for (int e = 0; e < kUlaPlusEntries; ++e) palette[size_t(e)] = uint8_t(e * 4 + 1);  // distinct colours
  TScreen screen;
  for (int group = 0; group < 4; ++group) {
    for (int ink = 0; ink < 8; ++ink) {
      for (int paper = 0; paper < 8; ++paper) {
        // One cell of each: ink left half, paper right half.
        const TRgb inkRgb = UlaPlusRgb(palette[size_t(UlaPlusInkEntry(group, ink))]);
        const TRgb paperRgb = UlaPlusRgb(palette[size_t(UlaPlusPaperEntry(group, paper))]);
        TBitmap cell(8, 8);
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            const TRgb& rgb = x < 4 ? inkRgb : paperRgb;
            uint8_t* p = cell.ScanLine(y) + 3 * x;
            p[0] = rgb.blue, p[1] = rgb.green, p[2] = rgb.red;
          }
        }
        ApplyUlaPlusScreen(cell, palette, screen, 8, TDither::None);
        const TCellAttribute& attribute = screen.Cell(0, 0);
        SCOPED_TRACE(std::to_string(group) + " " + std::to_string(ink) + " " + std::to_string(paper));
        EXPECT_EQ(UlaPlusGroup(attribute.flash, attribute.bright), group);
        EXPECT_EQ(attribute.ink, ink);
        EXPECT_EQ(attribute.paper, 8 + paper);
        const TZxScreen zx = MakeUlaPlusZxScreen(screen);
        EXPECT_EQ(zx.attributes[0], (group & 2 ? 0x80 : 0) | (group & 1 ? 0x40 : 0) | paper << 3 | ink);
        EXPECT_EQ(zx.bitmap[0], 0xF0);
        uint8_t row[24];
        DrawUlaPlusRow(screen, 0, row);
        EXPECT_EQ(row[2], inkRgb.red);
        EXPECT_EQ(row[3 * 7 + 2], paperRgb.red);
        EXPECT_EQ(row[3 * 7], paperRgb.blue);
      }
    }
  }
}

// A picture of few colours of the palette's grid is shown exactly: the
// chosen palette holds them and every cell its pair.
TEST(UlaPlus, APictureOfFewGridColoursIsShownExactly) {
  const uint8_t colours[] = {0x00, 0xFF, 0xE0, 0x1C, 0x03, 0x92, 0x6D, 0xB6};
  TBitmap picture(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int cell = x / 8 + y / 8 * 8;
      const TRgb rgb = UlaPlusRgb(colours[(x % 8 < (y % 8) ? cell : cell + 3) % 8]);
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = rgb.blue, p[1] = rgb.green, p[2] = rgb.red;
    }
  }
  for (const TDither dither : {TDither::None, TDither::Diffusion}) {
    TScreen screen;
    ApplyUlaPlusScreen(picture, screen, 8, dither);
    ASSERT_EQ(screen.ulaPalette.size(), 64u);
    for (int y = 0; y < 48; ++y) {
      uint8_t row[3 * 64];
      DrawUlaPlusRow(screen, y, row);
      for (int i = 0; i < 3 * 64; ++i) ASSERT_EQ(row[i], picture.ScanLine(y)[i]) << int(dither) << " " << y;
    }
  }
}

// A flat colour that is the mix of two Spectrum colours is seen as it is,
// within a level, undithered and diffused. (The ordered dither's map is
// scaled for photos, and dots even a colour the mixes hold.)
TEST(Gigascreen, AFlatMixIsSeenWithinALevel) {
  struct TMixCase {
    int a;
    bool aBright;
    int b;
    bool bBright;
  };
  const TMixCase cases[] = {
      {2, false, 0, false}, {6, true, 1, false}, {7, false, 4, true}, {5, true, 3, true}};
  for (const TMixCase& c : cases) {
    const TRgb mix = GigascreenMix(c.a, c.aBright, c.b, c.bBright);
    const TBitmap picture = Flat(32, 16, mix);
    for (const TDither dither : {TDither::None, TDither::Diffusion}) {
      TScreen screen;
      ApplyGigascreen(picture, screen, 8, dither);
      ASSERT_EQ(screen.alternate.size(), 1u);
      for (int y = 0; y < 16; ++y) {
        uint8_t row[3 * 32];
        DrawGigascreenRow(screen, y, row);
        for (int x = 0; x < 32; ++x) {
          SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b) + " dither " +
                       std::to_string(int(dither)));
          ASSERT_LE(std::abs(row[3 * x] - mix.blue), 1);
          ASSERT_LE(std::abs(row[3 * x + 1] - mix.green), 1);
          ASSERT_LE(std::abs(row[3 * x + 2] - mix.red), 1);
        }
      }
    }
  }
  // The mix is the mean in linear light, not of the bytes: red and black.
  const TRgb half = GigascreenMix(2, true, 0, false);
  EXPECT_EQ(half.red, 0xBC);
  EXPECT_EQ(half.green, 0);
}

// Both screens of a gigascreen are Spectrum screens as a standard one is,
// and the bytes of both makers never depend on the threads.
TEST(MoreColours, ScreensKeepTheirRulesOnAnyThreads) {
  const TBitmap picture = Noise(80, 44, 7);  // a short last row of cells
  TWorkerPool four(4);
  for (const TDither dither : kDithers) {
    for (const bool brightOnly : {false, true}) {
      TScreen one, pooled;
      ApplyGigascreen(picture, one, 8, dither, brightOnly);
      ApplyGigascreen(picture, pooled, 8, dither, brightOnly, &four);
      ASSERT_EQ(one.alternate.size(), 1u);
      ExpectSpectrumScreenRules(one, brightOnly);
      ExpectSpectrumScreenRules(one.alternate[0], brightOnly);
      EXPECT_EQ(one.pixels, pooled.pixels);
      EXPECT_EQ(one.cells, pooled.cells);
      EXPECT_EQ(one.alternate[0].pixels, pooled.alternate[0].pixels);
      EXPECT_EQ(one.alternate[0].cells, pooled.alternate[0].cells);
    }
    TScreen one, pooled;
    ApplyUlaPlusScreen(picture, one, 8, dither);
    ApplyUlaPlusScreen(picture, pooled, 8, dither, &four);
    EXPECT_EQ(one.ulaPalette, pooled.ulaPalette);
    EXPECT_EQ(one.pixels, pooled.pixels);
    EXPECT_EQ(one.cells, pooled.cells);
    for (int y = 0; y < one.height; ++y) {
      for (int x = 0; x < one.width; ++x) {
        const TCellAttribute& cell = one.Cell(x, y);
        ASSERT_TRUE(one.Pixel(x, y) == cell.ink || one.Pixel(x, y) == cell.paper);
        ASSERT_LT(cell.ink, 8);
        ASSERT_GE(cell.paper, 8);
        ASSERT_LT(cell.paper, 16);
      }
    }
  }
}
