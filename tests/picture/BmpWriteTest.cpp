// The preview BMP layout, byte for byte, and save-then-load round trips.
#include "picture/BmpWrite.h"
#include "picture/TBitmap.h"
#include "platform/Exception.h"
#include "platform/Simd.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

// Synthetic pictures go through EncodeBmp into memory, and the resulting bytes are checked against
// a hand-written header, worked-out file sizes and the file SaveToFile writes, then loaded again
// for comparison. The pixel formula makes neighbouring pixels, rows and channels differ, so a
// swapped channel or a flipped row order shows up.
TBitmap Patterned(int width, int height) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The cast keeps the value modulo 256: x = 9, y = 2, c = 2 gives 489, stored as 233.
      for (int c = 0; c < 3; ++c) bitmap.ScanLine(y)[3 * x + c] = uint8_t(x * 29 + y * 13 + c * 101);
    }
  }
  return bitmap;
}

std::vector<uint8_t> Encode(const TBitmap& bitmap) {
  TVectorSink sink;
  EncodeBmp(bitmap, sink);
  return sink.bytes;
}

TEST(BmpWrite, WritesThePreviewLayout) {
  TBitmap bitmap = Patterned(10, 3);
  // Bytes past the pixels of a row are not the file's padding.
  for (int y = 0; y < 3; ++y) bitmap.ScanLine(y)[30] = bitmap.ScanLine(y)[31] = 0xAB;
  const std::vector<uint8_t> bytes = Encode(bitmap);
  // Ten pixels take 30 bytes, padded to 32, so the file has 54 + 3 * 32 = 150 bytes.
  ASSERT_EQ(bytes.size(), 150u);
  const std::vector<uint8_t> header = {
      'B', 'M', 150, 0, 0,  0, 0, 0, 0,  0, 54, 0, 0, 0,         // file header
      40,  0,   0,   0, 10, 0, 0, 0, 3,  0, 0,  0,               // size, width, height
      1,   0,   24,  0, 0,  0, 0, 0, 96, 0, 0,  0,               // planes, bits, compression, image size
      0,   0,   0,   0, 0,  0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0};  // resolution, colours
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 54), header);
  for (int i = 0; i < 3; ++i) {
    const int y = 2 - i;  // bottom row first
    const size_t row = 54 + 32 * size_t(i);
    EXPECT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + 30, bytes.begin() + long(row)))
        << "row " << y;
    // The 0xAB put after the pixels above must come out as zero.
    EXPECT_EQ(bytes[row + 30], 0);
    EXPECT_EQ(bytes[row + 31], 0);
  }
}

TEST(BmpWrite, FileSizeFollowsTheRowLength) {
  struct TCase {
    int width, height;
    size_t size;
  };
  // Each size is 54 + height * (3 * width rounded up to a multiple of 4): 3 x 2 gives 54 + 2 * 12
  // = 78.
  for (const TCase& c :
       {TCase{256, 192, 147510}, TCase{1, 1, 58}, TCase{2, 1, 62}, TCase{3, 2, 78}, TCase{4, 1, 66}}) {
    const std::vector<uint8_t> bytes = Encode(TBitmap(c.width, c.height));
    EXPECT_EQ(bytes.size(), c.size) << c.width << " x " << c.height;
    // Three little-endian bytes are enough, as the largest size, 147510, is below 2^24.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8) | (bytes[4] << 16), int(c.size));
  }
}

TEST(BmpWrite, SaveThenLoadGivesThePictureBack) {
  TTempDirectory dir;
  // These widths cover every padding length: 1, 2, 3 and 13 pixels need 1, 2, 3 and 1 bytes, 256
  // and 1000 none.
  for (auto [width, height] : {std::pair{1, 1}, {2, 3}, {3, 2}, {13, 7}, {256, 192}, {1000, 3}}) {
    const TBitmap picture = Patterned(width, height);
    const std::string path = dir / "out.bmp";
    picture.SaveToFile(path);
    const std::string written = ReadBytes(path);
    const std::vector<uint8_t> encoded = Encode(picture);
    EXPECT_EQ(written, std::string(encoded.begin(), encoded.end()));
    TBitmap loaded;
    loaded.LoadFromFile(path);
    EXPECT_TRUE(loaded == picture) << width << " x " << height;
    TBitmap fromBytes;
    fromBytes.LoadFromBytes(encoded.data(), encoded.size());
    EXPECT_TRUE(fromBytes == picture) << width << " x " << height;
  }
  // Every size was saved over the same path, and no other file may stay beside it.
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.bmp"});
}

// A one-byte gray bitmap is written as its 24-bit form, every width around
// the vector paths' 16- and 32-pixel steps, on every path.
TEST(BmpWrite, OneByteGrayWritesTheBytesOfItsTwentyFourBitForm) {
  for (const TVectorCode code : {TVectorCode::Avx2, TVectorCode::Ssse3, TVectorCode::Plain}) {
    LimitVectorCodeForTesting(code);
    for (int width = 1; width <= 70; ++width) {
      TBitmap gray(width, 3, TPixelFormat::pf8bit);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < width; ++x) gray.ScanLine(y)[x] = uint8_t(x * 37 + y * 11);
      }
      // Converting a copy keeps the one-byte picture for the comparison.
      TBitmap wide = gray;
      wide.SetPixelFormat(TPixelFormat::pf24bit);
      ASSERT_EQ(Encode(gray), Encode(wide)) << width << ", code " << int(code);
    }
  }
  ForcePlainCodeForTesting(false);
}

TEST(BmpWrite, ReportsAFileThatCannotBeCreated) {
  TTempDirectory dir;
  const TBitmap picture = Patterned(4, 4);
  // The first path is an existing directory, the second lies in a folder that does not exist.
  for (const std::string& path : {dir.Path(), dir / "missing/out.bmp"}) {
    try {
      picture.SaveToFile(path);
      ADD_FAILURE() << path << " saved";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
  }
  // A failed save must leave nothing behind, not even the missing folder.
  EXPECT_TRUE(DirectoryNames(dir.Path()).empty());
}

}  // namespace
