#include "export/Encoders.h"
#include "platform/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A gray picture: every pixel's three bytes equal.
void SetGray(TBitmap& bitmap, int x, int y, uint8_t value) {
  uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  p[0] = p[1] = p[2] = value;
}

TBitmap OneCell(const std::vector<uint8_t>& values) {
  TBitmap bitmap(8, 1);
  for (int x = 0; x < 8; ++x) SetGray(bitmap, x, 0, values[size_t(x)]);
  return bitmap;
}

std::vector<uint8_t> Mlt(const TBitmap& bitmap, bool bright) {
  TVectorSink sink;
  EncodeMlt(bitmap, bright, sink);
  return sink.bytes;
}

TEST(MltEncoder, CellBytes) {
  struct TCase {
    std::vector<uint8_t> values;
    uint8_t bitmapByte, attribute, brightAttribute;
  };
  const std::vector<TCase> cases = {
      {{15, 15, 239, 239, 15, 239, 15, 15}, 0x34, 0x38, 0x78},       // two levels
      {{111, 111, 111, 111, 111, 111, 111, 111}, 0xFF, 0x1B, 0x5B},  // one level
      {{47, 79, 111, 79, 47, 47, 47, 79}, 0x20, 0x19, 0x59},         // three: only the maximum is set
      {{255, 0, 0, 0, 0, 0, 0, 0}, 0x80, 0x38, 0x78},                // bit 7 is the leftmost pixel
      {{0, 0, 0, 0, 0, 0, 0, 31}, 0x01, 0x00, 0x40},                 // values reduced by >> 5
  };
  for (const TCase& c : cases) {
    const TBitmap cell = OneCell(c.values);
    EXPECT_EQ(Mlt(cell, false), (std::vector<uint8_t>{c.bitmapByte, c.attribute})) << int(c.bitmapByte);
    EXPECT_EQ(Mlt(cell, true), (std::vector<uint8_t>{c.bitmapByte, c.brightAttribute})) << int(c.bitmapByte);
  }
}

TEST(MltEncoder, ReadsOnlyTheFirstByteOfEachPixel) {
  TBitmap cell = OneCell({15, 15, 15, 15, 15, 15, 15, 239});
  for (int x = 0; x < 8; ++x) cell.ScanLine(0)[3 * x + 1] = cell.ScanLine(0)[3 * x + 2] = 255;
  EXPECT_EQ(Mlt(cell, false), (std::vector<uint8_t>{0x01, 0x38}));
}

TEST(MltEncoder, OnlyWholeCellsAreWritten) {
  TBitmap bitmap(20, 3);  // 2 cells per row; the 4 right columns (0) are left out
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) SetGray(bitmap, x, y, x >= 16 ? 0 : x >= 8 ? 111 : x == 0 ? 239 : 15);
  }
  EXPECT_EQ(Mlt(bitmap, false),
            (std::vector<uint8_t>{0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x38, 0x1B, 0x38, 0x1B, 0x38, 0x1B}));
  for (int width = 1; width <= 7; ++width) EXPECT_TRUE(Mlt(TBitmap(width, 5), true).empty()) << width;
  EXPECT_TRUE(Mlt(TBitmap(), true).empty());
}

TEST(MltEncoder, FullScreenLayout) {
  // Each cell's bitmap byte and attribute differ by cell, so a misplaced byte shows.
  const int width = 256;
  const int height = 192;
  const int cells = width / 8;
  TBitmap bitmap(width, height);
  auto low = [](int y, int c) { return uint8_t(((y + c) % 8) * 32 + 15); };
  auto high = [](int y, int c) { return uint8_t(((y + c) % 8 < 7 ? (y + c) % 8 + 1 : 7) * 32 + 15); };
  auto mask = [](int y, int c) { return uint8_t(((y * 7 + c * 13) | 0x80) & 0xFE); };  // both levels present
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < cells; ++c) {
      for (int k = 0; k < 8; ++k)
        SetGray(bitmap, c * 8 + k, y, (mask(y, c) >> (7 - k)) & 1 ? high(y, c) : low(y, c));
    }
  }
  const std::vector<uint8_t> bytes = Mlt(bitmap, true);
  ASSERT_EQ(bytes.size(), 12288u);
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < cells; ++c) {
      const uint8_t expectedMask = low(y, c) == high(y, c) ? 0xFF : mask(y, c);
      ASSERT_EQ(bytes[size_t(y * cells + c)], expectedMask) << y << "," << c;
      const uint8_t attribute = uint8_t((low(y, c) >> 5) | ((high(y, c) >> 5) << 3) | 0x40);
      ASSERT_EQ(bytes[size_t(height * cells + y * cells + c)], attribute) << y << "," << c;
    }
  }
}

// The encoder's bytes against a plain reading of the layout, on random pixels
// and on pictures of few levels, for widths with odd and even cell counts and
// a ragged right edge.
TEST(MltEncoder, MatchesPlainReference) {
  std::mt19937 rng(99);
  for (const int width : {8, 16, 24, 8 * 33 + 5, 1024}) {
    for (const int levels : {2, 3, 256}) {
      TBitmap bitmap(width, 7);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < width; ++x)
          SetGray(bitmap, x, y, uint8_t(rng() % unsigned(levels) * (255 / (levels - 1))));
      }
      std::vector<uint8_t> expected;
      for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < 7; ++y) {
          for (int x = 0; x <= width - 8; x += 8) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            int low = 255, high = 0;
            for (int k = 0; k < 8; ++k)
              low = std::min(low, int(p[3 * k])), high = std::max(high, int(p[3 * k]));
            int bits = 0;
            for (int k = 0; k < 8; ++k) bits = (bits << 1) + (p[3 * k] == high);
            expected.push_back(pass == 0 ? uint8_t(bits) : uint8_t((low >> 5) | ((high >> 5) << 3) | 0x40));
          }
        }
      }
      for (const bool plain : {false, true}) {  // the vector and the plain code
        ForcePlainCodeForTesting(plain);
        EXPECT_EQ(Mlt(bitmap, true), expected) << width << " x 7, " << levels << " levels, plain " << plain;
      }
      ForcePlainCodeForTesting(false);
    }
  }
}

TEST(RawEncoder, OneFirstByteForEveryPixelTopRowFirst) {
  TBitmap bitmap(10, 3);  // white where nothing is set, columns 8 and 9 included
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) SetGray(bitmap, x, y, uint8_t(y * 10 + x));
  }
  bitmap.ScanLine(0)[1] = 77;  // green of the top-left pixel is not written
  TVectorSink sink;
  EncodeRaw(bitmap, sink);
  std::vector<uint8_t> expected;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x) expected.push_back(x < 8 ? uint8_t(y * 10 + x) : 255);
  }
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(sink.bytes.front(), 0);  // the top-left pixel

  TBitmap screen(256, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) SetGray(screen, x, y, uint8_t(x ^ y));
  }
  for (const bool plain : {false, true}) {
    ForcePlainCodeForTesting(plain);
    TVectorSink screenSink;
    EncodeRaw(screen, screenSink);
    ASSERT_EQ(screenSink.bytes.size(), 49152u);
    EXPECT_EQ(screenSink.bytes[191 * 256 + 3], uint8_t(3 ^ 191));
    EXPECT_EQ(screenSink.bytes[100 * 256 + 250], uint8_t(250 ^ 100));
  }
  ForcePlainCodeForTesting(false);

  TVectorSink emptySink;
  EncodeRaw(TBitmap(), emptySink);
  EXPECT_TRUE(emptySink.bytes.empty());
}

}  // namespace

namespace {

// A preview held at one gray byte a pixel, as the window holds its images,
// gives every encoder the bytes of its 24-bit form, on the 256-bit, the
// 128-bit and the plain code, for widths around the vector steps and a ragged
// right edge.
TEST(Encoders, OneBytePreviewsGiveTheBytesOfTheirTwentyFourBitForm) {
  using TEncode = void (*)(const TBitmap&, TByteSink&);
  const TEncode encoders[] = {
      [](const TBitmap& p, TByteSink& s) { EncodeMlt(p, true, s); },
      [](const TBitmap& p, TByteSink& s) { EncodeRaw(p, s); },
      [](const TBitmap& p, TByteSink& s) { EncodeZxMlt(p, false, s); },
      [](const TBitmap& p, TByteSink& s) { EncodeTimexScr(p, true, s); },
      [](const TBitmap& p, TByteSink& s) { EncodeTap(p, false, "castle", s); },
  };
  std::mt19937 rng(21);
  for (const int width : {5, 8, 16, 23, 64, 72, 8 * 33 + 5, 300}) {
    TBitmap gray(width, 9, TPixelFormat::pf8bit);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < width; ++x) gray.ScanLine(y)[x] = uint8_t(rng() % 8 * 32 + 15);
    }
    TBitmap wide = gray;
    wide.SetPixelFormat(TPixelFormat::pf24bit);
    for (const bool plain : {false, true}) {
      ForcePlainCodeForTesting(plain);
      for (size_t e = 0; e < std::size(encoders); ++e) {
        TVectorSink fromGray, fromWide;
        encoders[e](gray, fromGray);
        encoders[e](wide, fromWide);
        EXPECT_EQ(fromGray.bytes, fromWide.bytes)
            << "encoder " << e << ", width " << width << ", plain " << plain;
      }
    }
    ForcePlainCodeForTesting(false);
  }
}

}  // namespace

namespace {

// A preview large enough to be encoded by several threads, bands of rows
// each, gives the bytes of a plain cell-by-cell reading, in both layouts.
TEST(MltEncoder, LargePreviewsGiveTheBytesOfAPlainReading) {
  const int width = 2048 + 13, height = 1031;  // about 265,000 cells, a ragged edge
  std::mt19937 rng(4);
  TBitmap gray(width, height, TPixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) gray.ScanLine(y)[x] = uint8_t(rng() % 5 * 60);
  }
  std::vector<uint8_t> bitmap, attributes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x + 8 <= width; x += 8) {
      const uint8_t* p = gray.ScanLine(y) + x;
      const int low = *std::min_element(p, p + 8), high = *std::max_element(p, p + 8);
      int bits = 0;
      for (int k = 0; k < 8; ++k) bits = (bits << 1) + (p[k] == high);
      bitmap.push_back(uint8_t(bits));
      attributes.push_back(uint8_t((low >> 5) | ((high >> 5) << 3)));
    }
  }
  std::vector<uint8_t> expected = bitmap;
  expected.insert(expected.end(), attributes.begin(), attributes.end());
  TBitmap wide = gray;
  wide.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(Mlt(gray, false), expected);
  EXPECT_EQ(Mlt(wide, false), expected);
}

}  // namespace
