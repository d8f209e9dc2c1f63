// The picture adjustments on small fixtures: what each promises, and that
// neutral values leave every byte.
#include "convert/Pictures.h"
#include "platform/WorkerPool.h"
#include "screen/Adjust.h"
#include "screen/Sharpen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TAdjustments With(int saturation, int gamma, int hue, int sharpen) {
  TAdjustments a;
  a.saturation = saturation;
  a.gamma = gamma;
  a.hue = hue;
  a.sharpen = sharpen;
  return a;
}

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) return false;
  }
  return true;
}

TEST(Adjust, SaturationMinus100LeavesTheGrayOnAllChannels) {
  const TBitmap picture = RandomColour(33, 9, 4);
  TBitmap out;
  ApplyAdjustments(picture, out, With(-100, kGammaNeutral, 0, 0), nullptr);
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      const uint8_t* p = out.ScanLine(y) + 3 * x;
      const uint8_t* in = picture.ScanLine(y) + 3 * x;
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << ", " << y;
      // The gray formula's gray (2 blue + 4 green + red) / 7, within rounding.
      EXPECT_NEAR(p[0], (2 * in[0] + 4 * in[1] + in[2]) / 7.0, 1.0) << x << ", " << y;
    }
  }
}

TEST(Adjust, HueTurnsTheColoursAboutTheGrayAxis) {
  // Blue, green, red bytes: red, green, blue, gray.
  const TBitmap picture = ColourRow({{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {90, 90, 90}});
  TBitmap out;
  ApplyAdjustments(picture, out, With(0, kGammaNeutral, 120, 0), nullptr);
  const uint8_t* p = out.ScanLine(0);
  const uint8_t expected[] = {0, 255, 0, 255, 0, 0, 0, 0, 255, 90, 90, 90};  // green, blue, red, gray
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], expected[i]) << i;
  // A turn and its opposite give the colours back, within rounding.
  const TBitmap noise = RandomColour(16, 4, 8);
  TBitmap there, back;
  ApplyAdjustments(noise, there, With(0, kGammaNeutral, 40, 0), nullptr);
  ApplyAdjustments(there, back, With(0, kGammaNeutral, -40, 0), nullptr);
  int far = 0;
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < 48; ++i) far += std::abs(back.ScanLine(y)[i] - noise.ScanLine(y)[i]) > 1;
  }
  // Only colours the turn took out of the cube (clamped) come back changed.
  EXPECT_LT(far, 48 * 4 / 3);
}

TEST(Adjust, GammaBrightensTheMidTonesAboveOne) {
  const TColourTransform up = MakeColourTransform(With(0, 200, 0, 0));
  const TColourTransform down = MakeColourTransform(With(0, 50, 0, 0));
  EXPECT_EQ(up.gamma[0], 0);
  EXPECT_EQ(up.gamma[255], 255);
  EXPECT_EQ(up.gamma[64], 128);    // sqrt(64 / 255) x 255 = 127.75
  EXPECT_EQ(down.gamma[128], 64);  // (128 / 255)^2 x 255 = 64.25
  for (int v = 1; v < 255; ++v) {
    EXPECT_GT(up.gamma[v], v - 1) << v;
    EXPECT_LE(down.gamma[v], v) << v;
    EXPECT_LE(up.gamma[v - 1], up.gamma[v]) << v;
  }
}

TEST(Adjust, SharpenLeavesAFlatAreaAndSteepensAnEdge) {
  TBitmap flat = Flat(20, 6, TColour{40, 120, 200});
  TBitmap out;
  ApplySharpen(flat, out, 100, nullptr);
  EXPECT_TRUE(SameBytes(flat, out));
  // A step from 80 to 160 between columns 9 and 10.
  TBitmap edge(20, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 20; ++x) std::fill_n(edge.ScanLine(y) + 3 * x, 3, uint8_t(x < 10 ? 80 : 160));
  }
  ApplySharpen(edge, out, 100, nullptr);
  const uint8_t* row = out.ScanLine(3);
  EXPECT_EQ(row[3 * 0], 80);    // far from the edge: as it was
  EXPECT_LT(row[3 * 9], 80);    // the dark side darker
  EXPECT_GT(row[3 * 10], 160);  // the bright side brighter
  // Amount 50 moves half as far (truncated towards the value).
  TBitmap half;
  ApplySharpen(edge, half, 50, nullptr);
  EXPECT_EQ(80 - half.ScanLine(3)[27], (80 - row[27]) / 2);
}

// Neutral values write today's bytes; every adjustment's bytes are the same
// on any threads.
TEST(Adjust, NeutralIsTheIdentityAndThreadsChangeNothing) {
  const TBitmap picture = RandomColour(70, 150, 12);
  EXPECT_TRUE(TAdjustments{}.Neutral());
  const TColourTransform neutral = MakeColourTransform(TAdjustments{});
  EXPECT_TRUE(neutral.identity);
  TBitmap out;
  ApplyColourTransform(picture, out, neutral, nullptr);
  EXPECT_TRUE(SameBytes(picture, out));
  TWorkerPool one(1), four(4);
  for (const TAdjustments& a :
       {With(30, 140, -50, 0), With(0, kGammaNeutral, 0, 60), With(-20, 80, 10, 25)}) {
    TBitmap x, y;
    ApplyAdjustments(picture, x, a, &one);
    ApplyAdjustments(picture, y, a, &four);
    EXPECT_TRUE(SameBytes(x, y)) << a.saturation << " " << a.gamma << " " << a.hue << " " << a.sharpen;
    EXPECT_FALSE(SameBytes(x, picture));
  }
}

}  // namespace

namespace {
// FNV-1a over the picture's rows.
uint64_t Hash(const TBitmap& picture) {
  uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int i = 0; i < 3 * picture.Width(); ++i) hash = (hash ^ picture.ScanLine(y)[i]) * 1099511628211ull;
  }
  return hash;
}
}  // namespace

// The vector paths give the plain code's bytes at every width (the rows'
// ends below 8 pixels too), in place as well, and the bytes are these on
// every system.
KERNEL_TEST(AdjustKernels, EveryAdjustmentGivesThePlainBytesAndTheGoldenHashes) {
  const struct {
    TAdjustments adjust;
    uint64_t golden;  // of the 61 x 23 picture
  } rows[] = {
      {With(30, 140, 20, 0), 2651123490483204772ull},
      {With(-70, 60, -150, 0), 12421318546793585951ull},
      {With(100, kGammaNeutral, 180, 0), 2965339106821514191ull},
      {With(0, 250, 0, 0), 10498120475693552059ull},
      {With(0, kGammaNeutral, 0, 100), 8608385262797391240ull},
      {With(0, kGammaNeutral, 0, 7), 11373410202387617381ull},
      {With(-20, 80, 10, 55), 1203232984741251728ull},
  };
  for (const auto& row : rows) {
    const TAdjustments& a = row.adjust;
    SCOPED_TRACE(std::to_string(a.saturation) + " " + std::to_string(a.gamma) + " " + std::to_string(a.hue) +
                 " " + std::to_string(a.sharpen));
    for (const int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 61}) {
      const TBitmap picture = RandomColour(width, 23, uint32_t(width));
      TBitmap out, plain;
      ApplyAdjustments(picture, out, a, nullptr);
      const TVectorCode widest = VectorCode();
      LimitVectorCodeForTesting(TVectorCode::Plain);
      ApplyAdjustments(picture, plain, a, nullptr);
      LimitVectorCodeForTesting(widest);  // the test's limit again
      ASSERT_TRUE(SameBytes(out, plain)) << width;
      if (a.sharpen == 0) {
        TBitmap inPlace = picture;
        ApplyColourTransform(inPlace, inPlace, MakeColourTransform(a), nullptr);
        EXPECT_TRUE(SameBytes(inPlace, plain)) << width;
      }
      if (width == 61) {
        EXPECT_EQ(Hash(out), row.golden);
      }
    }
  }
}
