// The JPEG reader through the loader: files written here with libjpeg, read
// back against the BMP of the same picture within the codec's tolerance, in
// every colour space and both codings; the eight EXIF orientations against
// what their names say; damaged, short and oversized files.
#include "picture/BmpRead.h"
#include "picture/JpegRead.h"
#include "picture/PictureRead.h"
#include "platform/Exception.h"
#include "platform/Memory.h"
#include "support/JpegWrite.h"
#include "support/NoisePicture.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

const std::string kNotValid = "Bitmap image is not valid";
const std::string kReadError = "Stream read error";

TBitmap LoadBytes(const std::vector<uint8_t>& bytes) {
  TMemoryInput input(bytes.data(), bytes.size());
  return LoadPicture(input);
}

std::string ErrorOf(const std::vector<uint8_t>& bytes) {
  try {
    LoadBytes(bytes);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// Smooth colours, as photos have, so that quality 95 keeps every pixel close.
TBitmap Smooth(int width, int height, bool gray) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * size_t(x);
      p[0] = uint8_t(40 + 3 * x);
      p[1] = uint8_t(30 + 2 * x + 3 * y);
      p[2] = uint8_t(220 - 4 * y);
      if (gray) p[0] = p[2] = p[1];
    }
  }
  return picture;
}

// The largest difference of one channel, and the mean.
std::pair<int, double> Difference(const TBitmap& a, const TBitmap& b) {
  int largest = 0;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int i = 0; i < a.Width() * 3; ++i) {
      const int d = std::abs(int(a.ScanLine(y)[i]) - int(b.ScanLine(y)[i]));
      largest = std::max(largest, d);
      sum += d;
    }
  }
  return {largest, sum / (double(a.Width()) * a.Height() * 3)};
}

const char* seeds = std::getenv("VELMORA_WRITE_FUZZ_SEEDS");  // a directory: also write the files there

void Seed(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (seeds != nullptr) WriteBytes(std::string(seeds) + "/" + name, std::string(bytes.begin(), bytes.end()));
}

TEST(JpegRead, EveryColourSpaceAndCodingMatchesTheBmpOfThePicture) {
  struct TCase {
    const char* name;
    TJpegKind kind;
  };
  const TCase cases[] = {{"gray", TJpegKind::Gray},
                         {"ycbcr", TJpegKind::Colour},
                         {"cmyk", TJpegKind::Cmyk},
                         {"adobe-cmyk", TJpegKind::AdobeCmyk},
                         {"adobe-ycck", TJpegKind::Ycck}};
  TTempDirectory dir;
  for (const TCase& c : cases) {
    for (bool progressive : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (progressive ? " progressive" : " baseline"));
      // Odd sizes: partial blocks at the right and the bottom.
      const TBitmap picture = Smooth(45, 29, c.kind == TJpegKind::Gray);
      picture.SaveToFile(dir / "p.bmp");
      const TBitmap bmp = LoadPicture(dir / "p.bmp");
      TJpegOptions options;
      options.kind = c.kind;
      options.progressive = progressive;
      const std::vector<uint8_t> jpeg = EncodeJpeg(picture, options);
      if (!progressive || c.kind == TJpegKind::Colour) {
        Seed(std::string(c.name) + (progressive ? "-progressive" : "") + ".jpg", jpeg);
      }
      WriteBytes(dir / "p.jpg", std::string(jpeg.begin(), jpeg.end()));
      const TBitmap fromFile = LoadPicture(dir / "p.jpg");
      ASSERT_EQ(fromFile.Width(), 45);
      ASSERT_EQ(fromFile.Height(), 29);
      EXPECT_EQ(fromFile.PixelFormat(), TPixelFormat::pf24bit);
      const auto [largest, mean] = Difference(fromFile, bmp);
      EXPECT_LE(largest, 12);
      EXPECT_LE(mean, 1.5);
      EXPECT_TRUE(LoadBytes(jpeg) == fromFile);
      const std::optional<TPictureSize> size = PictureSize(dir / "p.jpg");
      ASSERT_TRUE(size);
      EXPECT_EQ(std::pair(size->width, size->height), std::pair(45, 29));
    }
  }
}

// The CMYK formulas at their ends: pure inks and black, both storings.
TEST(JpegRead, CmykInksGiveTheirColours) {
  TBitmap picture(32, 8);
  const std::array<std::array<uint8_t, 3>, 4> colours = {
      {{0, 255, 255}, {255, 0, 255}, {0, 0, 0}, {255, 255, 255}}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) std::memcpy(picture.ScanLine(y) + 3 * x, colours[size_t(x / 8)].data(), 3);
  }
  for (TJpegKind kind : {TJpegKind::Cmyk, TJpegKind::AdobeCmyk}) {
    TJpegOptions options;
    options.kind = kind;
    options.quality = 100;
    const TBitmap read = LoadBytes(EncodeJpeg(picture, options));
    for (int block = 0; block < 4; ++block) {
      const uint8_t* p = read.ScanLine(4) + 3 * (8 * block + 4);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], colours[size_t(block)][size_t(c)], 3) << block << " " << c;
    }
  }
}

// Each orientation by the words of its definition: where the stored picture's
// first row and first column are seen.
TEST(JpegRead, EveryExifOrientationShowsThePictureAsItsNameSays) {
  enum TSide { kTop, kBottom, kLeft, kRight };
  struct TOrientation {
    int value;
    TSide row0, column0;
  };
  const TOrientation orientations[] = {{1, kTop, kLeft},     {2, kTop, kRight},  {3, kBottom, kRight},
                                       {4, kBottom, kLeft},  {5, kLeft, kTop},   {6, kRight, kTop},
                                       {7, kRight, kBottom}, {8, kLeft, kBottom}};
  // Stored 32 x 16 in four 16 x 8 quadrants: top-left red, top-right green,
  // bottom-left blue, bottom-right white (blue, green, red bytes).
  const std::array<std::array<uint8_t, 3>, 4> quadrant = {
      {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}}};
  TBitmap stored(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      std::memcpy(stored.ScanLine(y) + 3 * x, quadrant[size_t((y / 8) * 2 + x / 16)].data(), 3);
    }
  }
  const auto opposite = [](TSide s) {
    return s == kTop ? kBottom : s == kBottom ? kTop : s == kLeft ? kRight : kLeft;
  };
  TTempDirectory dir;
  for (const TOrientation& o : orientations) {
    for (bool little : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(o.value) + (little ? " II" : " MM"));
      TJpegOptions options;
      options.orientation = o.value;
      options.littleEndianExif = little;
      const std::vector<uint8_t> jpeg = EncodeJpeg(stored, options);
      if (!little) Seed("orientation" + std::to_string(o.value) + ".jpg", jpeg);
      const TBitmap shown = LoadBytes(jpeg);
      const bool turned = o.value >= 5;
      ASSERT_EQ(shown.Width(), turned ? 16 : 32);
      ASSERT_EQ(shown.Height(), turned ? 32 : 16);
      WriteBytes(dir / "o.jpg", std::string(jpeg.begin(), jpeg.end()));
      const std::optional<TPictureSize> size = PictureSize(dir / "o.jpg");
      ASSERT_TRUE(size);
      EXPECT_EQ(std::pair(size->width, size->height), std::pair(shown.Width(), shown.Height()));
      // Stored corner (row side, column side) -> the shown corner at those two sides.
      const auto corner = [&](TSide a, TSide b) {
        const bool right = a == kRight || b == kRight;
        const bool bottom = a == kBottom || b == kBottom;
        const int x = right ? shown.Width() - 3 : 2;
        const int y = bottom ? shown.Height() - 3 : 2;
        return shown.ScanLine(y) + 3 * x;
      };
      const TSide rowN = opposite(o.row0), columnN = opposite(o.column0);
      const std::array<const uint8_t*, 4> seen = {corner(o.row0, o.column0), corner(o.row0, columnN),
                                                  corner(rowN, o.column0), corner(rowN, columnN)};
      for (size_t q = 0; q < 4; ++q) {
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(seen[q][c], quadrant[q][c], 24) << "quadrant " << q;
      }
    }
  }
}

TEST(JpegRead, DamagedAndShortFilesAreNamed) {
  const std::vector<uint8_t> good = EncodeJpeg(Smooth(40, 24, false));
  // Ends in the entropy-coded data, or before the first scan.
  EXPECT_EQ(ErrorOf({good.begin(), good.begin() + long(good.size() * 2 / 3)}), kReadError);
  EXPECT_EQ(ErrorOf({good.begin(), good.begin() + 40}), kReadError);
  // A marker no decoder knows; a frame with no components.
  std::vector<uint8_t> unknownMarker = {0xFF, 0xD8, 0xFF, 0xC8, 0x00, 0x04, 0x00, 0x00};
  unknownMarker.resize(100, 0);
  EXPECT_EQ(ErrorOf(unknownMarker), kNotValid);
  std::vector<uint8_t> noComponents = good;
  for (size_t i = 2; i + 9 < noComponents.size(); ++i) {
    if (noComponents[i] == 0xFF && noComponents[i + 1] == 0xC0) {
      noComponents[i + 9] = 0;  // the component count
      break;
    }
  }
  EXPECT_EQ(ErrorOf(noComponents), kNotValid);
  // Through a file, the same message.
  TTempDirectory dir;
  WriteBytes(dir / "short.jpg", std::string(good.begin(), good.begin() + long(good.size() / 2)));
  try {
    LoadPicture(dir / "short.jpg");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kReadError);
  }
}

// bytes with comment segments of total bytes or more after SOI.
std::vector<uint8_t> WithComments(std::vector<uint8_t> bytes, size_t total) {
  std::vector<uint8_t> comments;
  while (comments.size() < total) {
    comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
    comments.resize(comments.size() + 0xFFFD, 'c');
  }
  bytes.insert(bytes.begin() + 2, comments.begin(), comments.end());
  return bytes;
}

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> bytes, int width, int height) {
  for (size_t i = 2; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = uint8_t(height >> 8);
      bytes[i + 6] = uint8_t(height);
      bytes[i + 7] = uint8_t(width >> 8);
      bytes[i + 8] = uint8_t(width);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

// Stray bytes before a marker: the decoder passes over them, and the size
// probe must tell the size it then decodes (the memory planned for a load
// comes from the probe).
TEST(JpegRead, StrayBytesBeforeAMarkerAreReadPastByTheProbeToo) {
  std::vector<uint8_t> bytes = EncodeJpeg(Smooth(40, 24, false));
  ASSERT_EQ(bytes[2], 0xFF);
  const size_t afterFirst = 4 + (size_t(bytes[4]) << 8 | bytes[5]);
  bytes.insert(bytes.begin() + long(afterFirst), {0x00, 0x17, 0x42});
  const TBitmap read = LoadBytes(bytes);
  EXPECT_EQ(std::pair(read.Width(), read.Height()), std::pair(40, 24));
  TMemoryInput input(bytes.data(), bytes.size());
  const std::optional<TPictureSize> size = PictureSize(input);
  ASSERT_TRUE(size);
  EXPECT_EQ(std::pair(size->width, size->height), std::pair(40, 24));
}

TEST(JpegRead, SizeLimitsBeforeAnyAllocation) {
  const auto limitMessage = [](int width, int height) {
    try {
      TBitmap::CheckSize(width, height);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("none");
  };
  for (bool progressive : {false, true}) {
    TJpegOptions options;
    options.progressive = progressive;
    const std::vector<uint8_t> tiny = EncodeJpeg(Smooth(8, 8, false), options);
    EXPECT_EQ(ErrorOf(WithFrameSize(tiny, 60000, 60000)), limitMessage(60000, 60000));
    // Within the limits, but more than the memory free: refused by the bitmap
    // before libjpeg asks for its buffers. (Comments make the file as long as
    // the frame's blocks need.)
    SetAvailableMemoryForTesting(uint64_t(100) << 20);
    EXPECT_EQ(ErrorOf(WithComments(WithFrameSize(tiny, 16000, 8000), 1600000)),
              "Not enough memory for a picture of 16000 x 8000 pixels");
    SetAvailableMemoryForTesting(0);
  }
}

// A progressive file's coefficients (2 bytes a sample) are held beside the
// picture: the size probe tells them, and they count in the memory check.
TEST(JpegRead, AProgressiveFilesCoefficientsCountAsItsMemory) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    TJpegOptions options;
    options.progressive = progressive;
    const std::vector<uint8_t> bytes =
        WithComments(WithFrameSize(EncodeJpeg(Smooth(8, 8, false), options), 4000, 3000), 200000);
    TMemoryInput input(bytes.data(), bytes.size());
    const std::optional<TPictureSize> size = PictureSize(input);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->readerBytes, progressive ? 4000u * 3000 * 3 * 2 : 0u);
    // 36 MB of picture fits beside what is kept to spare; 72 MB more does not.
    SetAvailableMemoryForTesting(uint64_t(150) << 20);
    EXPECT_EQ(ErrorOf(bytes),
              progressive ? "Not enough memory for a picture of 4000 x 3000 pixels" : kNotValid);
    SetAvailableMemoryForTesting(0);
  }
}

// Damaged data is refused, never shown with gray for what was lost; a frame
// that claims more than the file can hold, or a side past libjpeg's limit,
// is named before anything is decoded.
TEST(JpegRead, DamagedDataAndImpossibleFramesAreRefused) {
  const TBitmap noise = NoisePicture(256, 192, 5);
  TJpegOptions progressive;
  progressive.progressive = true;
  const std::vector<uint8_t> baselineFile = EncodeJpeg(noise);
  const std::vector<uint8_t> progressiveFile = EncodeJpeg(noise, progressive);
  const auto tenthWithEnd = [](const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 10));
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
  };
  const std::vector<uint8_t> tiny = EncodeJpeg(Smooth(8, 8, false));
  const std::vector<uint8_t> tinyProgressive = EncodeJpeg(Smooth(8, 8, false), progressive);
  const std::string tooLarge = "Picture too large: ";
  struct TCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  const TCase cases[] = {
      {"baseline cut to a tenth, an end marker appended", tenthWithEnd(baselineFile), kNotValid},
      {"progressive cut to a tenth, an end marker appended", tenthWithEnd(progressiveFile), kNotValid},
      {"a 1 KB file claiming 16384 x 8192", WithFrameSize(tiny, 16384, 8192), kReadError},
      {"the same, progressive", WithFrameSize(tinyProgressive, 16384, 8192), kReadError},
      {"65501 x 10", WithFrameSize(tiny, 65501, 10),
       tooLarge + "65501 x 10 pixels, more than the limit of 65500 pixels a side"},
      {"65535 x 65535", WithFrameSize(tiny, 65535, 65535),
       tooLarge + "65535 x 65535 pixels, more than the limit of 65500 pixels a side"},
      {"65500 x 10, libjpeg's largest side, in too few bytes", WithFrameSize(tiny, 65500, 10), kReadError},
      {"whole files read as ever", baselineFile, "no error"},
      {"", progressiveFile, "no error"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.name;
  }
}

// The orientation stored as one LONG, as some writers store it, is applied
// as viewers apply it, in both byte orders.
TEST(JpegRead, AnOrientationStoredAsALongIsApplied) {
  for (bool little : {false, true}) {
    std::vector<uint8_t> exif = ExifPayload(6, little);
    // The entry's type (at 18) becomes LONG, its value (at 24) four bytes.
    const uint8_t type[2] = {uint8_t(little ? 4 : 0), uint8_t(little ? 0 : 4)};
    const uint8_t value[4] = {uint8_t(little ? 6 : 0), 0, 0, uint8_t(little ? 0 : 6)};
    std::copy_n(type, 2, exif.begin() + 18);
    std::copy_n(value, 4, exif.begin() + 24);
    EXPECT_EQ(ExifOrientation(exif.data(), exif.size()), 6) << (little ? "II" : "MM");
    exif[19 - (little ? 1 : 0)] = 5;  // RATIONAL: not an orientation
    EXPECT_EQ(ExifOrientation(exif.data(), exif.size()), 1) << (little ? "II" : "MM");
  }
}

TEST(JpegRead, ExifWithoutOrientationOrBrokenLeavesThePictureAsStored) {
  const std::vector<uint8_t> exif = ExifPayload(6, false);
  EXPECT_EQ(ExifOrientation(exif.data(), exif.size()), 6);
  EXPECT_EQ(ExifOrientation(exif.data(), 18), 1);                           // IFD cut short
  EXPECT_EQ(ExifOrientation(ExifPayload(9, true).data(), exif.size()), 1);  // out of range
  const uint8_t notExif[] = "http://ns.adobe.com/xap/1.0/";
  EXPECT_EQ(ExifOrientation(notExif, sizeof notExif), 0);
}

}  // namespace
