// The fit's geometry: where the picture lands, what pads it, what is kept.
#include "convert/Pictures.h"
#include "screen/Fit.h"

#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr TColour kOrange{30, 120, 230};

// Bitmap bytes run blue, green, red, the order of TColour's initialisers too. One level of slack
// per channel leaves room for rounding when a flat colour is resampled.
bool Near(const uint8_t* p, TColour c) {
  return std::abs(p[0] - c.blue) <= 1 && std::abs(p[1] - c.green) <= 1 && std::abs(p[2] - c.red) <= 1;
}

// The expected rectangles are worked by hand: 1024 x 200 scales by a quarter to 256 x 50, and the
// 142 rows left over put y at 71. An odd remainder rounds down, so 40 x 90 becomes 85 wide with x
// at 85, not 85.5. For 2000 x 3 the height comes to 0.384 and is held at 1.
TEST(Fit, ContainCentresAndPads) {
  struct TCase {
    int width, height;
    TFitRect rect;
  };
  const TCase cases[] = {
      {1024, 200, {0, 71, 256, 50}},   // wide
      {300, 1200, {104, 0, 48, 192}},  // tall
      {64, 48, {0, 0, 256, 192}},      // small, the screen's aspect
      {40, 90, {85, 0, 85, 192}},      // small and tall
      {2000, 3, {0, 95, 256, 1}},      // a line stays at least a pixel
  };
  for (const TCase& c : cases) {
    const TFitRect rect = ContainRect(c.width, c.height);
    EXPECT_EQ(rect.x, c.rect.x) << c.width << "x" << c.height;
    EXPECT_EQ(rect.y, c.rect.y) << c.width << "x" << c.height;
    EXPECT_EQ(rect.width, c.rect.width) << c.width << "x" << c.height;
    EXPECT_EQ(rect.height, c.rect.height) << c.width << "x" << c.height;
    for (const TPad pad : {TPad::White, TPad::Black}) {
      const TColour padColour = pad == TPad::White ? TColour{255, 255, 255} : TColour{0, 0, 0};
      TBitmap fitted;
      ApplyFit(Flat(c.width, c.height, kOrange), fitted, TFit::Contain, pad);
      ASSERT_EQ(fitted.Width(), 256);
      ASSERT_EQ(fitted.Height(), 192);
      // Counted rather than expected per pixel, so a bad fit gives one failure with its size, not
      // up to 49152.
      int wrong = 0;
      for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The far edges are exclusive. Every pixel is compared, so the picture must meet the pad
          // sharply, with no blended column or row between.
          const bool inside =
              x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
          wrong += !Near(fitted.ScanLine(y) + 3 * x, inside ? kOrange : padColour);
        }
      }
      EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " pad " << int(pad);
    }
  }
}

TEST(Fit, CoverFillsTheScreenAndKeepsTheCentre) {
  // Thirds across (wide) or down (tall): blue, then orange, then green. The
  // screen shows the middle third only.
  const TColour thirds[] = {{255, 0, 0}, kOrange, {0, 255, 0}};
  for (const bool wide : {true, false}) {
    // The wide picture is halved to 768 x 192 and the tall one doubled to 256 x 576, so both
    // shrinking and enlarging are covered. In each, the centred 256 x 192 is exactly the orange
    // third.
    const int width = wide ? 3 * 512 : 128;
    const int height = wide ? 384 : 3 * 96;
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const TColour c = thirds[wide ? x * 3 / width : y * 3 / height];
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
      }
    }
    // Cover leaves nothing to pad, so the result must be orange under either pad.
    for (const TPad pad : {TPad::White, TPad::Black}) {
      TBitmap fitted;
      ApplyFit(picture, fitted, TFit::Cover, pad);
      ASSERT_EQ(fitted.Width(), 256);
      ASSERT_EQ(fitted.Height(), 192);
      int wrong = 0;
      for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The filter reaches a few pixels past the edges of the part kept.
          const bool edge = wide ? (x < 3 || x >= 253) : (y < 3 || y >= 189);
          wrong += !edge && !Near(fitted.ScanLine(y) + 3 * x, kOrange);
        }
      }
      EXPECT_EQ(wrong, 0) << (wide ? "wide" : "tall");
    }
  }
}

TEST(Fit, NoneAndTheScreenSizeKeepThePicture) {
  TBitmap picture(300, 10);
  for (int y = 0; y < 10; ++y) {
    // Runs over the stride, not just the 900 pixel bytes, so any bytes beyond them are set too.
    for (size_t i = 0; i < picture.Stride(); ++i) {
      picture.ScanLine(y)[i] = uint8_t(i * 7 + y);
    }
  }
  TBitmap fitted;
  ApplyFit(picture, fitted, TFit::None, TPad::Black);
  EXPECT_TRUE(fitted == picture);

  TBitmap screen(256, 192);
  for (int y = 0; y < 192; ++y) {
    for (int i = 0; i < 3 * 256; ++i) {
      screen.ScanLine(y)[i] = uint8_t(i ^ y);
    }
  }
  // The comparison is exact, without Near's slack: at scale 1 neither fit may change a byte. The
  // bitmap reused here still holds the 300 x 10 result, so ApplyFit must also resize its output.
  for (const TFit fit : {TFit::Contain, TFit::Cover}) {
    ApplyFit(screen, fitted, fit, TPad::Black);
    EXPECT_TRUE(fitted == screen);
  }
}

TEST(Fit, ResamplesInLinearLightAndTheSameOnAnyThreads) {
  // A fine black and white checkerboard halved is mid-light gray: sRGB 188,
  // not the 128 of averaging the bytes.
  TBitmap board(512, 384);
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      uint8_t* p = board.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = uint8_t((x + y) % 2 ? 255 : 0);
    }
  }
  TBitmap alone, pooled;
  ApplyFit(board, alone, TFit::Contain, TPad::White);
  // The board has the screen's aspect, so this central pixel is picture, not pad. One channel is
  // enough, as all three are equal.
  EXPECT_NEAR(alone.ScanLine(96)[3 * 128], 188, 2);
  TWorkerPool pool(4);
  ApplyFit(board, pooled, TFit::Contain, TPad::White, &pool);
  EXPECT_TRUE(alone == pooled);
}

}  // namespace
