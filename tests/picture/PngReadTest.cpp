// The PNG reader and the picture loader: every colour type and bit depth,
// palettes and transparency, interlaced or not, against pixels computed here
// from the samples written; the BMP and the PNG of one picture load the same;
// damaged, short and oversized files give the BMP reader's messages.
#include "picture/PictureRead.h"
#include "picture/PngRead.h"
#include "platform/Exception.h"
#include "platform/Memory.h"
#include "support/PngWrite.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Turns known samples into PNG files and checks what LoadPicture makes of them. A TCase picks
// colour type and depth; MakeFixture draws the samples, packs them into a TPngImage and works out
// the expected pixels without the reader. EncodePng then gives the bytes, which go through the
// loader from memory (LoadBytes) and often again from a temporary file. The failure tests cut or
// patch such bytes and compare the message that ErrorOf or FileErrorOf catches. One test replaces
// the free-memory figure and must put it back before it ends.
const std::string kNotValid = "Bitmap image is not valid";
// Expected when the input ends too early, while kNotValid is for bytes that are there but wrong.
const std::string kReadError = "Stream read error";

// Through the loader, from memory.
TBitmap LoadBytes(const std::vector<uint8_t>& bytes) {
  TMemoryInput input(bytes.data(), bytes.size());
  return LoadPicture(input);
}

// Samples per pixel. The default covers gray and indexed pictures, where one sample is the gray
// level or the palette index.
int Channels(int colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// transparentColour asks for a single colour that counts as fully transparent. It is set just for
// gray and truecolour cases, which have no alpha of their own.
struct TCase {
  const char* name;
  int colourType;
  int bitDepth;
  bool transparentColour = false;
};

// The samples of a test picture (pixel, channel), deterministic and varied,
// with the extremes 0 and max among them.
uint32_t Sample(int x, int y, int c, int bitDepth, int paletteSize) {
  // Indexed samples stop at the last palette entry, not at the depth's maximum: with 200 entries
  // at 8 bits they run from 0 to 199, so no pixel points outside the palette.
  const uint32_t max = paletteSize > 0 ? uint32_t(paletteSize - 1) : (1u << bitDepth) - 1;
  if ((x + y) % 5 == 0) return c == 3 ? max : 0;  // opaque black
  if ((x + y) % 5 == 1) return c == 3 ? 0 : max;  // fully transparent where there is alpha
  uint32_t v = uint32_t(x * 7919 + y * 104729 + c * 31337);
  v ^= v >> 7;
  v *= 2654435761u;
  // The low bits of a product depend only on the low bits of its factors, so the lowest 8 are
  // dropped before the value is reduced to 0..max.
  return (v >> 8) % (max + 1);
}

// A picture to encode and the 24-bit pixels that the loader must give for it.
struct TFixture {
  TPngImage image;
  TBitmap expected;
};

// Over white at the sample's own depth, then rounded to 8 bits; doubles here,
// integers in the reader.
uint8_t Expected(double c, double a, double max) {
  // Example: value 0 with alpha 32768 of 65535 gives 32767 over white, and 32767 * 255 / 65535 =
  // 127.498 rounds to 127. The two roundings must stay separate, as a single one could differ by
  // one at a boundary.
  const double over = std::round((c * a + max * (max - a)) / max);
  return uint8_t(std::lround(over * 255.0 / max));
}

// The interlaced flag goes only into the image: samples, row layout and expected pixels are the
// same either way, so both encodings of a case must load alike.
TFixture MakeFixture(const TCase& c, bool interlaced, int width = 13, int height = 7) {
  TFixture f;
  TPngImage& image = f.image;
  image.width = width;
  image.height = height;
  image.colourType = c.colourType;
  image.bitDepth = c.bitDepth;
  image.interlaced = interlaced;
  const bool indexed = c.colourType == SPNG_COLOR_TYPE_INDEXED;
  // At most 200 entries, so an 8-bit picture has a palette shorter than its depth allows.
  const int paletteSize = indexed ? std::min(1 << c.bitDepth, 200) : 0;
  // The casts wrap modulo 256. Alpha starts 0, 255, 120, so even the 1-bit palette has one
  // transparent and one opaque entry.
  for (int i = 0; i < paletteSize; ++i) {
    image.palette.push_back(
        {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 3), uint8_t(i % 3 == 1 ? 255 : i * 60)});
  }
  const int channels = Channels(c.colourType);
  const double max = double((1u << c.bitDepth) - 1);
  if (c.transparentColour) {
    // These are the samples of pixel (3, 0), so a picture wider than 3 has at least one pixel that
    // matches. There (x + y) % 5 is 3, which keeps the colour clear of the fixed black and white
    // pixels.
    for (int k = 0; k < 3; ++k) image.transparent[k] = uint16_t(Sample(3, 0, k, c.bitDepth, 0));
    image.transparentColour = true;
  }
  f.expected = TBitmap(width, height);
  // Rows are padded to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (size_t(width) * channels * c.bitDepth + 7) / 8;
  // The zero fill matters: samples below 8 bits are ORed into their byte.
  image.rows.assign(rowBytes * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.rows.data() + rowBytes * y;
    for (int x = 0; x < width; ++x) {
      uint32_t s[4];
      for (int k = 0; k < channels; ++k) {
        // The second sample of gray with alpha is asked for as channel 3, since Sample gives its
        // opaque and transparent extremes to that channel number.
        s[k] = Sample(x, y, channels == 2 && k == 1 ? 3 : k, c.bitDepth, paletteSize);
        const size_t bit = (size_t(x) * channels + k) * c.bitDepth;
        if (c.bitDepth == 16) {
          const uint16_t v = uint16_t(s[k]);
          // 16-bit samples are stored in the host's byte order.
          std::memcpy(row + bit / 8, &v, 2);
        } else if (c.bitDepth == 8) {
          row[bit / 8] = uint8_t(s[k]);
        } else {
          // The leftmost pixel takes the highest bits: at 2 bits, pixel 1 starts at bit 2 and is
          // shifted by 8 - 2 - 2 = 4.
          row[bit / 8] |= uint8_t(s[k] << (8 - c.bitDepth - bit % 8));
        }
      }
      double rgb[3];
      double alpha = max;
      double scale = max;
      if (indexed) {
        // Palette entries have 8 bits whatever the depth of the index, hence the scale of 255.
        const auto& entry = image.palette[s[0]];
        rgb[0] = entry[0], rgb[1] = entry[1], rgb[2] = entry[2], alpha = entry[3], scale = 255;
      } else if (channels <= 2) {
        rgb[0] = rgb[1] = rgb[2] = s[0];
        if (channels == 2) alpha = s[1];
        if (c.transparentColour && s[0] == image.transparent[0]) alpha = 0;
      } else {
        for (int k = 0; k < 3; ++k) rgb[k] = s[k];
        if (channels == 4) alpha = s[3];
        if (c.transparentColour && s[0] == image.transparent[0] && s[1] == image.transparent[1] &&
            s[2] == image.transparent[2]) {
          alpha = 0;
        }
      }
      // Depths below 8 are gray or indexed: scaled exactly to 8 bits first.
      if (!indexed && c.bitDepth < 8) {
        // 255 is a multiple of 1, 3 and 15, so nothing is lost: a 4-bit 5 becomes 5 * 255 / 15 =
        // 85. Alpha must be scaled along with the colour, because Expected takes one maximum for
        // both.
        for (double& v : rgb) v = v * 255 / max;
        alpha = alpha * 255 / max;
        scale = 255;
      }
      // The bitmap holds blue, green, red, the reverse of the PNG's sample order.
      uint8_t* pixel = f.expected.ScanLine(y) + 3 * x;
      pixel[0] = Expected(rgb[2], alpha, scale);
      pixel[1] = Expected(rgb[1], alpha, scale);
      pixel[2] = Expected(rgb[0], alpha, scale);
    }
  }
  return f;
}

// Other tests pick rows by index, 9 for rgb8 and 13 for rgba8, so new rows belong at the end. The
// names also become seed file names and must stay unique.
const TCase kCases[] = {
    {"gray1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
    {"gray2", SPNG_COLOR_TYPE_GRAYSCALE, 2},
    {"gray4", SPNG_COLOR_TYPE_GRAYSCALE, 4},
    {"gray8", SPNG_COLOR_TYPE_GRAYSCALE, 8},
    {"gray16", SPNG_COLOR_TYPE_GRAYSCALE, 16},
    {"gray4-trns", SPNG_COLOR_TYPE_GRAYSCALE, 4, true},
    {"gray16-trns", SPNG_COLOR_TYPE_GRAYSCALE, 16, true},
    {"gray-alpha8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
    {"gray-alpha16", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16},
    {"rgb8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
    {"rgb16", SPNG_COLOR_TYPE_TRUECOLOR, 16},
    {"rgb8-trns", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
    {"rgb16-trns", SPNG_COLOR_TYPE_TRUECOLOR, 16, true},
    {"rgba8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
    {"rgba16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16},
    {"palette1", SPNG_COLOR_TYPE_INDEXED, 1},
    {"palette2", SPNG_COLOR_TYPE_INDEXED, 2},
    {"palette4", SPNG_COLOR_TYPE_INDEXED, 4},
    {"palette8", SPNG_COLOR_TYPE_INDEXED, 8},
};

// Catches only Exception; anything else thrown leaves the function and fails the test.
std::string ErrorOf(const std::vector<uint8_t>& bytes) {
  try {
    LoadBytes(bytes);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// The same check through a file on disk, so that both ways into the loader must give the same
// message.
std::string FileErrorOf(const std::vector<uint8_t>& bytes) {
  TTempDirectory dir;
  WriteBytes(dir / "p.png", std::string(bytes.begin(), bytes.end()));
  try {
    LoadPicture(dir / "p.png");
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// Patches IHDR's width and height and gives the chunk its right CRC again.
std::vector<uint8_t> WithSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
  // Big-endian fields: width at 16, height at 20. A width of 16000 (0x3E80) is written as 00 00 3E
  // 80.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = uint8_t(width >> (24 - 8 * i));
    bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
  }
  // The CRC covers the 4 type bytes at 12 and the 13 data bytes after them, and is stored at 29.
  // With a stale one the file could be refused as damaged before its size counts.
  const uLong crc = crc32(0, bytes.data() + 12, 17);
  for (int i = 0; i < 4; ++i) bytes[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return bytes;
}

TEST(PngRead, EveryColourTypeAndDepthInterlacedOrNot) {
  const char* seeds = std::getenv("VELMORA_WRITE_FUZZ_SEEDS");  // a directory: also write each file there
  for (const TCase& c : kCases) {
    for (bool interlaced : {false, true}) {
      const TFixture f = MakeFixture(c, interlaced);
      const std::vector<uint8_t> bytes = EncodePng(f.image);
      SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
      const TBitmap fromBytes = LoadBytes(bytes);
      EXPECT_TRUE(fromBytes == f.expected);
      EXPECT_EQ(fromBytes.PixelFormat(), TPixelFormat::pf24bit);
      TTempDirectory dir;
      WriteBytes(dir / "p.png", std::string(bytes.begin(), bytes.end()));
      EXPECT_TRUE(LoadPicture(dir / "p.png") == f.expected);
      if (seeds != nullptr) {
        WriteBytes(std::string(seeds) + "/" + c.name + (interlaced ? "-adam7" : "") + ".png",
                   std::string(bytes.begin(), bytes.end()));
      }
    }
  }
}

// Adam7's passes on pictures smaller than one 8 x 8 block and with a ragged edge.
TEST(PngRead, InterlacedSmallAndOddSizes) {
  // In a 1 x 1 picture only the first of the seven passes has a pixel; in 2 x 1 the second pixel
  // comes in the sixth. Passes without pixels have no rows in the data.
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 1}, {1, 5}, {3, 3}, {9, 2}, {17, 10}}) {
    const TFixture f = MakeFixture(kCases[13], true, width, height);  // rgba8
    const std::vector<uint8_t> bytes = EncodePng(f.image);
    EXPECT_TRUE(LoadBytes(bytes) == f.expected) << width << " x " << height;
  }
}

TEST(PngRead, CompositingAndRoundingAtTheEdges) {
  // One rgba16 pixel per row: (value, alpha) and the byte the reader must give.
  struct TPixel {
    uint16_t value, alpha;
    uint8_t expected;
  };
  // With full alpha the byte is value / 257 rounded: 128 gives 0.498, so 0, and 129 gives 0.502,
  // so 1. In the last entry, 12345 at alpha 40000 becomes 33070 over white, and 33070 / 257 =
  // 128.68 gives 129.
  const TPixel pixels[] = {
      {0, 65535, 0},       {65535, 65535, 255}, {128, 65535, 0},     {129, 65535, 1},
      {32767, 65535, 127}, {32896, 65535, 128}, {0, 0, 255},         {0, 32768, 127},
      {65535, 1, 255},     {0, 65534, 0},       {12345, 40000, 129},
  };
  TPngImage image;
  image.width = 1;
  image.height = int(std::size(pixels));
  image.colourType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  image.bitDepth = 16;
  for (const TPixel& p : pixels) {
    // Equal colour samples make the three bytes of the pixel equal, so channel order plays no part
    // here.
    const uint16_t samples[4] = {p.value, p.value, p.value, p.alpha};
    const auto* b = reinterpret_cast<const uint8_t*>(samples);
    image.rows.insert(image.rows.end(), b, b + 8);
  }
  const std::vector<uint8_t> bytes = EncodePng(image);
  const TBitmap bitmap = LoadBytes(bytes);
  for (int y = 0; y < image.height; ++y) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bitmap.ScanLine(y)[k], pixels[y].expected) << "row " << y;
  }
}

TEST(PngRead, SamePictureAsBmpAndAsPngLoadsTheSame) {
  // A row has 3 * 203 = 609 bytes, not a multiple of 4, so the BMP's rows need padding that the
  // PNG's do not have.
  TBitmap picture(203, 157);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < 3 * picture.Width(); ++x)
      picture.ScanLine(y)[x] = uint8_t(x * 13 + y * 7 + (x * y) % 11);
  }
  TTempDirectory dir;
  picture.SaveToFile(dir / "a.bmp");
  const std::vector<uint8_t> png = PngOf(picture);
  WriteBytes(dir / "a.png", std::string(png.begin(), png.end()));
  // The loader goes by the first bytes, not the name.
  WriteBytes(dir / "png-named.bmp", std::string(png.begin(), png.end()));
  WriteBytes(dir / "bmp-named.png", ReadBytes(dir / "a.bmp"));
  for (const char* name : {"a.bmp", "a.png", "png-named.bmp", "bmp-named.png"}) {
    EXPECT_TRUE(LoadPicture(dir / name) == picture) << name;
  }
}

TEST(PngRead, DamagedShortAndMissingFiles) {
  // Large enough that the middle of the file, where bytes are damaged or cut below, lies inside
  // the image data.
  const TFixture f = MakeFixture(kCases[9], false, 64, 48);  // rgb8
  const std::vector<uint8_t> good = EncodePng(f.image);
  ASSERT_EQ(ErrorOf(good), "no error");

  std::vector<uint8_t> badCrc = good;
  badCrc[good.size() / 2] ^= 0x40;  // inside the image data
  std::vector<uint8_t> badHeader = good;
  badHeader[24] = 3;  // bit depth 3
  std::vector<uint8_t> badSignature = good;
  badSignature[0] = 0x88;
  struct TBad {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Bytes that are wrong give kNotValid and bytes that run out give kReadError. The last 12 bytes
  // are the whole IEND chunk; without them all the pixels are still there, so the picture loads.
  const TBad bad[] = {
      {"data damaged", badCrc, kNotValid},
      {"bad bit depth", badHeader, kNotValid},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), kReadError},
      {"ends inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 20), kReadError},
      {"ends inside the data", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size()) / 2),
       kReadError},
      {"ends before IEND", std::vector<uint8_t>(good.begin(), good.end() - 12), "no error"},
  };
  for (const TBad& b : bad) {
    EXPECT_EQ(ErrorOf(b.bytes), b.error) << b.name;
    EXPECT_EQ(FileErrorOf(b.bytes), b.error) << b.name << " (file)";
  }
  // Not a PNG at all: the BMP reader says so.
  EXPECT_EQ(FileErrorOf(badSignature), kNotValid);

  TTempDirectory dir;
  // The second path is the directory itself, which must be refused with the same message as a
  // missing file.
  for (const std::string& path : {dir / "missing.png", dir.Path()}) {
    try {
      LoadPicture(path);
      ADD_FAILURE() << path;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot open file " + path);
    }
  }
}

TEST(PngRead, SizeLimitsBeforeAnyAllocation) {
  TPngImage image;
  image.width = 1;
  image.height = 1;
  image.rows = {1, 2, 3};
  const std::vector<uint8_t> tiny = EncodePng(image);
  // Takes the expected text from CheckSize itself. If CheckSize accepts the size, the result is
  // "none", which differs from ErrorOf's "no error", so the comparison fails even when the loader
  // accepts the size too.
  const auto limitMessage = [](int width, int height) {
    try {
      TBitmap::CheckSize(width, height);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("none");
  };
  EXPECT_EQ(ErrorOf(WithSize(tiny, 20000, 20000)), limitMessage(20000, 20000));
  // Only about 2 million pixels, so it is the length of one side that is refused here, not the
  // area.
  EXPECT_EQ(ErrorOf(WithSize(tiny, 1u << 21, 1)), limitMessage(1 << 21, 1));
  EXPECT_EQ(FileErrorOf(WithSize(tiny, 20000, 20000)), limitMessage(20000, 20000));
  // PNG allows sizes from 1 to 2^31 - 1. Zero and 0x80000000 are therefore reported as an invalid
  // file, not as too large a picture.
  EXPECT_EQ(ErrorOf(WithSize(tiny, 0, 5)), kNotValid);
  EXPECT_EQ(ErrorOf(WithSize(tiny, 0x80000000u, 5)), kNotValid);
  // Within the limits, but more than a file of this length can hold: refused
  // as a short file before its 400 MB are asked for (with too little memory
  // free, asking first would say "Not enough memory").
  SetAvailableMemoryForTesting(uint64_t(100) << 20);
  EXPECT_EQ(ErrorOf(WithSize(tiny, 16000, 8000)), kReadError);
  EXPECT_EQ(FileErrorOf(WithSize(tiny, 16000, 8000)), kReadError);
  // Zero brings back the system's own figure. The checks above are EXPECT and not ASSERT, so a
  // failure still gets here; a return before this line would leave 100 MiB in force for later
  // tests.
  SetAvailableMemoryForTesting(0);
}

TEST(PictureRead, SizeFromTheHeaderAlone) {
  TTempDirectory dir;
  TBitmap(37, 11).SaveToFile(dir / "a.bmp");
  // 300 does not fit in one byte, so a size read in the wrong byte order would show.
  const std::vector<uint8_t> png = PngOf(TBitmap(5, 300));
  WriteBytes(dir / "b.png", std::string(png.begin(), png.end()));
  std::string os2 = "BM" + std::string(12, '\0');
  // Little-endian: 20 01 is 0x0120 = 288. The explicit length of 8 is needed because the text
  // contains zero bytes, where the string would otherwise end.
  os2 += std::string("\x0C\0\0\0\x20\x01\x07\0", 8);  // 12-byte header: 288 x 7
  os2 += std::string(4, '\0');
  WriteBytes(dir / "os2.bmp", os2);
  WriteBytes(dir / "text.bmp", "not a picture at all, not even close");
  struct TSizeCase {
    std::string name;
    std::optional<std::pair<int, int>> size;
  };
  for (const TSizeCase& c : {TSizeCase{"a.bmp", std::pair{37, 11}}, TSizeCase{"b.png", std::pair{5, 300}},
                             TSizeCase{"os2.bmp", std::pair{288, 7}}, TSizeCase{"text.bmp", std::nullopt},
                             TSizeCase{"missing.bmp", std::nullopt}}) {
    const std::optional<TPictureSize> size = PictureSize(dir / c.name);
    // Must be an ASSERT: it ensures that c.size holds a value before it is dereferenced below.
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.name;
    if (size) {
      EXPECT_EQ(std::pair(size->width, size->height), *c.size) << c.name;
    }
  }
}

}  // namespace
