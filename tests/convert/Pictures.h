// Small pictures written inline, and the checks the kernel tests share.
#pragma once

#include "picture/TBitmap.h"
#include "platform/Simd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Every kernel test runs three times: as the processor chooses (the widest
// vector paths it has), as Ssse3<suite> on the 128-bit paths at most, and as
// Plain<suite> on the plain code that processors without them run.
struct TVectorLimit {
  explicit TVectorLimit(TVectorCode widest) { LimitVectorCodeForTesting(widest); }
  ~TVectorLimit() { LimitVectorCodeForTesting(TVectorCode::Avx2); }
  TVectorLimit(const TVectorLimit&) = delete;
  TVectorLimit& operator=(const TVectorLimit&) = delete;
};

#define KERNEL_TEST(suite, name)           \
  void suite##_##name##_Body();            \
  TEST(suite, name) {                      \
    TVectorLimit code(TVectorCode::Avx2);  \
    suite##_##name##_Body();               \
  }                                        \
  TEST(Ssse3##suite, name) {               \
    TVectorLimit code(TVectorCode::Ssse3); \
    suite##_##name##_Body();               \
  }                                        \
  TEST(Plain##suite, name) {               \
    TVectorLimit code(TVectorCode::Plain); \
    suite##_##name##_Body();               \
  }                                        \
  void suite##_##name##_Body()

struct TColour {
  uint8_t blue, green, red;
};

// One row of colour pixels.
inline TBitmap ColourRow(const std::vector<TColour>& pixels) {
  TBitmap bitmap = TBitmap::ForOverwrite(int(pixels.size()), 1);
  for (size_t x = 0; x < pixels.size(); ++x) {
    uint8_t* p = bitmap.ScanLine(0) + 3 * x;
    p[0] = pixels[x].blue;
    p[1] = pixels[x].green;
    p[2] = pixels[x].red;
  }
  return bitmap;
}

// A gray picture of the given width whose rows all hold grays (repeated).
inline TBitmap GrayPicture(const std::vector<int>& grays, int height = 1) {
  TBitmap bitmap = TBitmap::ForOverwrite(int(grays.size()), height);
  for (int y = 0; y < height; ++y) {
    for (size_t x = 0; x < grays.size(); ++x) {
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = uint8_t(grays[x]);
    }
  }
  return bitmap;
}

// A picture of one colour.
inline TBitmap Flat(int width, int height, TColour colour) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = colour.blue;
      p[1] = colour.green;
      p[2] = colour.red;
    }
  }
  return picture;
}

inline TBitmap Filled(int width, int height, uint8_t byte) {
  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    std::fill_n(bitmap.ScanLine(y), size_t(width) * 3, byte);
  }
  return bitmap;
}

// The gray values of row y, each checked to be the same in all three bytes.
inline std::vector<int> GrayRowOf(const TBitmap& bitmap, int y = 0) {
  std::vector<int> grays;
  for (int x = 0; x < bitmap.Width(); ++x) {
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel " << x << " of row " << y;
    grays.push_back(p[0]);
  }
  return grays;
}

// Noise of every byte: a picture of width x height from the seed, the same
// on every system (mt19937 is defined to the bit).
inline TBitmap RandomColour(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < 3 * width; ++i) picture.ScanLine(y)[i] = uint8_t(random() & 255);
  }
  return picture;
}
