// The BMP reader against files whose pixels are known: every variant from the
// fixture writer, hand-made RLE streams, and every kind of bad file, each read
// from memory and from a file.
#include "picture/BmpFixture.h"
#include "picture/PictureRead.h"
#include "picture/TBitmap.h"
#include "platform/Exception.h"
#include "platform/Simd.h"
#include "platform/WorkerPool.h"
#include "support/NoisePicture.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// The two texts divide the failures: the first is for content that breaks the format, the second
// for bytes that run out. Cases expect one of them exactly, so a change in which check comes first
// can fail a test.
const std::string kNotValid = "Bitmap image is not valid";
const std::string kReadError = "Stream read error";

// Takes the expected text from TBitmap::CheckSize itself, so the tests hold no second copy of the
// limit or its wording. If the size is allowed after all, the fallback text comes back and will
// not match the reader's message.
std::string SizeLimitMessage(int64_t width, int64_t height) {
  try {
    TBitmap::CheckSize(width, height);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no size-limit error";
}

// Loads bytes through both entry points; returns the error text or nothing.
struct TLoaded {
  // Empty when the load returned normally. A throw of a type other than Exception is not caught by
  // the loaders and ends the test.
  std::optional<std::string> error;
  TBitmap bitmap;
};

// Loads over a copy of before instead of a fresh bitmap, so the result shows whether a good load
// replaced the old picture and whether a failed one left it alone.
TLoaded LoadBytes(const std::vector<uint8_t>& bytes, const TBitmap& before) {
  TLoaded loaded{std::nullopt, before};
  try {
    loaded.bitmap.LoadFromBytes(bytes.data(), bytes.size());
  } catch (const Exception& e) {
    loaded.error = e.what();
  }
  return loaded;
}

// Goes through a real file with the same bytes. The string is built from iterators, so zero bytes
// inside the picture are kept, and dir lives until the function returns, after the load is done.
TLoaded LoadFile(const std::vector<uint8_t>& bytes, const TBitmap& before) {
  TTempDirectory dir;
  const std::string path = dir / "picture.bmp";
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
  TLoaded loaded{std::nullopt, before};
  try {
    loaded.bitmap.LoadFromFile(path);
  } catch (const Exception& e) {
    loaded.error = e.what();
  }
  return loaded;
}

// A picture that no decoded file equals, to see that a failed load kept it.
TBitmap Earlier() {
  TBitmap bitmap(5, 4);
  for (int y = 0; y < 4; ++y) bitmap.ScanLine(y)[0] = uint8_t(10 * y + 1);
  return bitmap;
}

// The fatal assertion leaves this helper but not the test that called it, so a table of cases goes
// on after one fails. It has to be fatal, as the lines after it would compare a bitmap that was
// not decoded.
void ExpectDecodes(const std::vector<uint8_t>& bytes, const TBitmap& expected, const std::string& what) {
  for (const auto& load : {LoadBytes, LoadFile}) {
    const TLoaded loaded = load(bytes, Earlier());
    ASSERT_FALSE(loaded.error) << what << ": " << *loaded.error;
    EXPECT_EQ(loaded.bitmap.Width(), expected.Width()) << what;
    EXPECT_EQ(loaded.bitmap.Height(), expected.Height()) << what;
    EXPECT_TRUE(loaded.bitmap == expected) << what;
    EXPECT_EQ(loaded.bitmap.PixelFormat(), TPixelFormat::pf24bit) << what;
  }
}

// The message must match to the letter, and the target must keep its old pixels and width: a
// reader that resized or filled the bitmap before finding the error would fail here.
void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& message, const std::string& what) {
  const TBitmap earlier = Earlier();
  for (const auto& load : {LoadBytes, LoadFile}) {
    const TLoaded loaded = load(bytes, earlier);
    ASSERT_TRUE(loaded.error) << what << ": decoded";
    EXPECT_EQ(*loaded.error, message) << what;
    EXPECT_TRUE(loaded.bitmap == earlier) << what << ": the bitmap changed";
    EXPECT_EQ(loaded.bitmap.Width(), 5) << what;
  }
}

// Other fields keep the defaults of TBmpVariant, so a case made by this alone is 13 x 7, bottom-up
// and with a full colour table. At 24 bits such a row has 39 bytes and one byte of padding.
TBmpVariant V(std::string name, int headerSize, int bits, uint32_t compression = kRgb) {
  TBmpVariant v;
  v.name = std::move(name);
  v.headerSize = headerSize;
  v.bits = bits;
  v.compression = compression;
  return v;
}

template <class F>
TBmpVariant With(TBmpVariant v, F change) {
  change(v);
  return v;
}

std::vector<TBmpVariant> Variants() {
  using M = std::array<uint32_t, 4>;
  // These return a function for With. The inner lambda captures by value because the outer one's
  // parameter is gone by the time it runs.
  const auto masks = [](M m) { return [m](TBmpVariant& v) { v.masks = m; }; };
  const auto entries = [](int n) { return [n](TBmpVariant& v) { v.paletteEntries = n; }; };
  const auto topDown = [](TBmpVariant& v) { v.topDown = true; };
  return {
      V("1 bit", 40, 1),
      With(V("1 bit, one colour", 40, 1), entries(1)),
      With(V("1 bit top-down", 40, 1), topDown),
      V("4 bits", 40, 4),
      With(V("4 bits, 12 colours", 40, 4), entries(12)),
      V("8 bits", 40, 8),
      With(V("8 bits, 252 colours", 40, 8), entries(252)),
      With(V("8 bits, colours used 0", 40, 8), [](TBmpVariant& v) { v.countInHeader = false; }),
      With(V("8 bits top-down", 40, 8), topDown),
      With(V("8 bits, gap before the pixels", 40, 8), [](TBmpVariant& v) { v.gap = 100; }),
      V("8 bits, OS/2 1.x header", 12, 8),
      With(V("8 bits, OS/2 1.x header, short table", 12, 8), entries(200)),
      V("1 bit, OS/2 1.x header", 12, 1),
      V("24 bits, OS/2 1.x header", 12, 24),
      V("8 bits, OS/2 2.x 16-byte header", 16, 8),
      With(V("4 bits, OS/2 2.x 16-byte header, short table", 16, 4), entries(9)),
      V("8 bits, OS/2 2.x 64-byte header", 64, 8),
      V("8 bits, 52-byte header", 52, 8),
      V("8 bits, 56-byte header", 56, 8),
      V("8 bits, V4 header", 108, 8),
      V("8 bits, V5 header", 124, 8),
      V("RLE8", 40, 8, kRle8),
      With(V("RLE8, 20 colours, wide", 40, 8, kRle8),
           [](TBmpVariant& v) {
             // The left 150 pixels of a row give runs of four and a last run of two. The right 150
             // step by 7 modulo 20, so no neighbours are equal and they form one absolute run of
             // 150.
             v.paletteEntries = 20;
             v.width = 300;
           }),
      V("RLE8, OS/2 2.x 64-byte header", 64, 8, kRle8),
      V("RLE8, V5 header", 124, 8, kRle8),
      V("RLE4", 40, 4, kRle4),
      With(V("RLE4, 13 colours, odd absolute runs", 40, 4, kRle4),
           [](TBmpVariant& v) {
             // Pixel 12 stands alone between the runs and the changing half, so a row ends in an
             // absolute run of 15 pixels: eight bytes, of which the last low nibble is filler the
             // reader must skip.
             v.paletteEntries = 13;
             v.width = 27;
           }),
      V("16 bits 5-5-5", 40, 16),
      With(V("16 bits top-down", 40, 16), topDown),
      With(V("16 bits bit fields 5-6-5", 40, 16, kBitfields), masks({0xF800, 0x07E0, 0x001F, 0})),
      With(V("16 bits bit fields 5-5-5", 40, 16, kBitfields), masks({0x7C00, 0x03E0, 0x001F, 0})),
      With(V("16 bits bit fields 2-3-1", 40, 16, kBitfields), masks({0x30, 0x0E, 0x01, 0})),
      With(V("16 bits bit fields 3-10-3", 40, 16, kBitfields), masks({0x38, 0xFFC0, 0x07, 0})),
      With(V("16 bits bit fields, blue mask zero", 40, 16, kBitfields), masks({0xFF00, 0x00FF, 0, 0})),
      With(V("16 bits 4-4-4-4, V5 header", 124, 16, kBitfields), masks({0x0F00, 0x00F0, 0x000F, 0xF000})),
      With(V("16 bits 1-5-5-5 alpha bit fields", 40, 16, kAlphaBitfields),
           masks({0x7C00, 0x03E0, 0x1F, 0x8000})),
      V("24 bits", 40, 24),
      With(V("24 bits top-down", 40, 24), topDown),
      V("24 bits, V5 header", 124, 24),
      V("32 bits", 40, 32),
      With(V("32 bits top-down", 40, 32), topDown),
      With(V("32 bits bit fields, reordered", 40, 32, kBitfields), masks({0xFF000000, 0xFF00, 0xFF, 0})),
      With(V("32 bits bit fields 11-11-10", 40, 32, kBitfields), masks({0xFFE00000, 0x001FFC00, 0x3FF, 0})),
      With(V("32 bits bit fields 7-18-7", 40, 32, kBitfields), masks({0xFE000000, 0x01FFFF80, 0x7F, 0})),
      With(V("32 bits, 52-byte header", 52, 32, kBitfields), masks({0xFF000000, 0xFF00, 0xFF, 0})),
      With(V("32 bits, 56-byte header with alpha", 56, 32, kBitfields),
           masks({0xFF000000, 0xFF00, 0xFF, 0xFF0000})),
      With(V("32 bits, V4 header, alpha", 108, 32, kBitfields), masks({0xFF0000, 0xFF00, 0xFF, 0xFF000000})),
      With(V("32 bits, alpha bit fields", 40, 32, kAlphaBitfields),
           masks({0xFF000000, 0xFF00, 0xFF, 0xFF0000})),
      // Masks in a V5 header count only with BI_BITFIELDS.
      With(V("32 bits, V5 header, masks without BI_BITFIELDS", 124, 32), masks({0xFF, 0xFF00, 0xFF0000, 0})),
  };
}

TEST(BmpRead, DecodesEveryVariant) {
  const char* seeds = std::getenv("VELMORA_WRITE_FUZZ_SEEDS");  // a directory: also write each file there
  int n = 0;
  for (const TBmpVariant& variant : Variants()) {
    const TBmpFixture fixture = MakeBmp(variant);
    ExpectDecodes(fixture.bytes, fixture.expected, variant.name);
    if (seeds != nullptr) {
      WriteBytes(std::string(seeds) + "/variant" + std::to_string(n++) + ".bmp",
                 std::string(fixture.bytes.begin(), fixture.bytes.end()));
    }
  }
}

// 6 depths, 13 widths, 3 heights and both row orders make 468 files a pass. A fatal assertion
// returns from the function it is in, so with the loops in their own function a failure still lets
// the caller turn plain code off again.
void DecodeEveryRowLength() {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    // Widths 1 to 4 give 24-bit rows of 3, 6, 9 and 12 bytes, so 1, 2, 3 and 0 bytes of padding.
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 37}) {
      for (int height : {1, 2, 3}) {
        for (bool topDown : {false, true}) {
          TBmpVariant v = V("", 40, bits);
          v.width = width;
          v.height = height;
          v.topDown = topDown;
          v.name = std::to_string(bits) + " bits " + std::to_string(width) + " x " + std::to_string(height) +
                   (topDown ? " top-down" : "") + (UseSsse3() ? "" : ", plain");
          const TBmpFixture fixture = MakeBmp(v);
          TLoaded loaded = LoadBytes(fixture.bytes, TBitmap());
          ASSERT_FALSE(loaded.error) << v.name << ": " << *loaded.error;
          EXPECT_TRUE(loaded.bitmap == fixture.expected) << v.name;
        }
      }
    }
  }
}

// Every row-padding case of every depth, bottom-up and top-down, and widths
// past the 8- and 16-pixel steps of the fast rows, on the vector and the plain
// code.
TEST(BmpRead, DecodesEveryRowLength) {
  for (const bool plain : {false, true}) {
    ForcePlainCodeForTesting(plain);
    DecodeEveryRowLength();
  }
  // The setting outlives the loop and would carry over to later tests in the same process.
  ForcePlainCodeForTesting(false);
}

// One pixel per case, stated by hand: full scale is 255 and values round to nearest.
TEST(BmpRead, WidensChannelsSoFullScaleIs255) {
  struct TCase {
    std::array<uint32_t, 3> masks;  // red, green, blue
    uint32_t pixel;
    std::array<uint8_t, 3> bgr;
  };
  // Masks are listed red first, results blue first. In the last case red 512 of 1023 gives 127.6
  // and so 128, green 3 of 7 gives 109.3 and so 109, blue 4 of 7 gives 145.7 and so 146.
  const TCase cases[] = {
      {{0x7C00, 0x03E0, 0x001F}, 0x7FFF, {255, 255, 255}},
      {{0x7C00, 0x03E0, 0x001F}, (1 << 10) | (16 << 5) | 31, {255, 132, 8}},    // 1 -> 8.2, 16 -> 131.6
      {{0xF800, 0x07E0, 0x001F}, 32 << 5, {0, 130, 0}},                         // 6 bits: 32 -> 129.5
      {{0x0001, 0x0002, 0x0004}, 0x0005, {255, 0, 255}},                        // 1-bit channels
      {{0xFFC0, 0x0038, 0x0007}, (512u << 6) | (3 << 3) | 4, {146, 109, 128}},  // 10 bits: 512 -> 127.6
  };
  for (const TCase& c : cases) {
    TBmpVariant v = V("widen", 40, 16, kBitfields);
    v.width = 1;
    v.height = 1;
    v.masks = {c.masks[0], c.masks[1], c.masks[2], 0};
    // MakeBmp supplies the headers and one pixel of its own, which is then overwritten at
    // dataOffset. Its expected picture is not used, so the check does not lean on the fixture's
    // own rounding.
    TBmpFixture fixture = MakeBmp(v);
    PutLe16(fixture.bytes, fixture.dataOffset, c.pixel);
    TBitmap expected(1, 1);
    std::copy(c.bgr.begin(), c.bgr.end(), expected.ScanLine(0));
    ExpectDecodes(fixture.bytes, expected, "pixel " + std::to_string(c.pixel));
  }
}

// RLE streams by hand, rows bottom first; expected indexes top row first.
struct TRleCase {
  std::string name;
  uint32_t compression;
  int width;
  int height;
  // Size of the colour table; a stream that uses an index from here up must be refused.
  int entries;
  std::vector<uint8_t> stream;
  std::vector<int> expected;  // empty: refused
  std::string error = "";
};

// The refusals are of two kinds: a stream that writes or moves beyond the last row or names a
// colour outside the table is not valid, while one that runs out before the picture is ended is a
// read error. Running past the side of a row is neither and still decodes. At one byte for 256
// pixels the 16384 x 8192 case would need 524288 bytes, and it has two.
std::vector<TRleCase> RleCases() {
  // In the first delta case 2 1 sets two pixels of the bottom row to 1 and leaves x at 2; 0 2 1 1
  // moves one right and one up, to x = 3; 1 2 sets that pixel to 2. Where the delta is 9 1, the
  // position becomes x = 10 in the top row of a picture 4 wide, so the four pixels that follow are
  // dropped and do not wrap into a row.
  return {
      {"encoded and absolute runs with padding",
       kRle8,
       4,
       3,
       8,
       {4, 1, 0, 0, /**/ 0, 3, 2, 3, 4, 0, 1, 5, 0, 0, /**/ 2, 6, 2, 7, 0, 1},
       {6, 6, 7, 7, /**/ 2, 3, 4, 5, /**/ 1, 1, 1, 1}},
      {"delta skips pixels: they are index 0",
       kRle8,
       4,
       3,
       8,
       {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 1},
       {0, 0, 0, 0, /**/ 0, 0, 0, 2, /**/ 1, 1, 0, 0}},
      {"early end of line and of picture: index 0",
       kRle8,
       4,
       3,
       8,
       {1, 3, 0, 0, 1, 4, 0, 1},
       {0, 0, 0, 0, /**/ 4, 0, 0, 0, /**/ 3, 0, 0, 0}},
      {"every row ended, end of picture missing",
       kRle8,
       2,
       2,
       4,
       {2, 1, 0, 0, 2, 2, 0, 0},
       {2, 2, /**/ 1, 1}},
      {"delta to the very end of the picture", kRle8, 2, 2, 4, {1, 3, 0, 2, 1, 2, 0, 1}, {0, 0, /**/ 3, 0}},
      {"RLE4 encoded run alternates its nibbles", kRle4, 5, 1, 4, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
      {"RLE4 odd absolute run with padding",
       kRle4,
       6,
       1,
       8,
       {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x60, 0, 1},
       {1, 2, 3, 4, 5, 6}},
      {"RLE4 run of one uses the high nibble", kRle4, 2, 1, 4, {1, 0x3F, 1, 0x20, 0, 1}, {3, 2}},
      // Runs past the row end keep the row's pixels and drop the rest; the stream
      // goes on after them in step.
      {"rows padded past their end, as an image tool writes them",
       kRle8,
       5,
       2,
       8,
       {5, 1, 3, 0, 0, 0, /**/ 0, 5, 2, 3, 4, 5, 6, 0, 3, 0, 0, 0, /**/ 0, 1},
       {2, 3, 4, 5, 6, /**/ 1, 1, 1, 1, 1}},
      {"run past the row end", kRle8, 4, 3, 8, {5, 1, 0, 1}, {0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 1, 1, 1, 1}},
      {"run past the row end after pixels",
       kRle8,
       4,
       3,
       8,
       {3, 1, 2, 2, 0, 0, 4, 3, 0, 1},
       {0, 0, 0, 0, /**/ 3, 3, 3, 3, /**/ 1, 1, 1, 2}},
      {"absolute run past the row end",
       kRle8,
       4,
       3,
       8,
       {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 4, 6, 0, 1},
       {0, 0, 0, 0, /**/ 6, 6, 6, 6, /**/ 1, 2, 3, 4}},
      {"RLE4 run past the row end", kRle4, 3, 1, 4, {5, 0x12, 0, 1}, {1, 2, 1}},
      {"RLE4 absolute run past the row end",
       kRle4,
       4,
       2,
       8,
       {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 4, 0x66, 0, 1},
       {6, 6, 6, 6, /**/ 1, 2, 3, 4}},
      {"delta past the row end drops the rest of the row",
       kRle8,
       4,
       3,
       8,
       {1, 1, 0, 2, 5, 0, 2, 2, 0, 0, 4, 3, 0, 1},
       {0, 0, 0, 0, /**/ 3, 3, 3, 3, /**/ 1, 0, 0, 0}},
      {"delta past the row end onto the next row",
       kRle8,
       4,
       2,
       8,
       {1, 1, 0, 2, 9, 1, 4, 2, 0, 1},
       {0, 0, 0, 0, /**/ 1, 0, 0, 0}},
      {"delta past the last row", kRle8, 4, 3, 8, {0, 2, 0, 4, 0, 1}, {}, kNotValid},
      {"run after the last row", kRle8, 2, 2, 4, {0, 0, 0, 0, 1, 1, 0, 1}, {}, kNotValid},
      {"absolute run after the last row",
       kRle8,
       2,
       2,
       4,
       {0, 0, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1},
       {},
       kNotValid},
      {"end of line after the last row", kRle8, 2, 2, 4, {0, 0, 0, 0, 0, 0, 0, 1}, {}, kNotValid},
      {"index beyond the colour table", kRle8, 4, 1, 4, {2, 9, 0, 1}, {}, kNotValid},
      {"absolute index beyond the colour table", kRle8, 4, 1, 4, {0, 3, 1, 2, 7, 0, 0, 1}, {}, kNotValid},
      {"RLE4 nibble beyond the colour table", kRle4, 4, 1, 3, {2, 0x13, 0, 1}, {}, kNotValid},
      {"stream ends inside the picture", kRle8, 4, 3, 8, {4, 1}, {}, kReadError},
      {"stream ends inside a pair", kRle8, 4, 3, 8, {4, 1, 0}, {}, kReadError},
      {"stream ends inside an absolute run", kRle8, 4, 3, 8, {0, 5, 1, 2}, {}, kReadError},
      {"stream ends inside a delta", kRle8, 4, 3, 8, {0, 2, 1}, {}, kReadError},
      {"empty stream", kRle8, 4, 3, 8, {}, {}, kReadError},
      // 16384 x 8192 pixels from two bytes: refused before allocating.
      {"tiny stream claims a huge picture", kRle8, 16384, 8192, 2, {0, 1}, {}, kNotValid},
  };
}

TEST(BmpRead, DecodesRleStreams) {
  const char* seeds = std::getenv("VELMORA_WRITE_FUZZ_SEEDS");  // the fixtures have no delta: add these
  int n = 0;
  for (const TRleCase& c : RleCases()) {
    const std::vector<uint8_t> bytes =
        MakeBmpWithData(c.width, c.height, 0, c.compression, c.entries, c.stream);
    if (seeds != nullptr && c.name.find("delta") != std::string::npos && !c.expected.empty()) {
      WriteBytes(std::string(seeds) + "/rle-delta" + std::to_string(n++) + ".bmp",
                 std::string(bytes.begin(), bytes.end()));
    }
    // An empty list is the mark for refusal, so a case that should decode must list width * height
    // indexes.
    if (c.expected.empty()) {
      ExpectRefused(bytes, c.error, c.name);
    } else {
      ExpectDecodes(bytes, PictureOfIndexes(c.width, c.height, c.expected), c.name);
    }
  }
}

// A big picture that skips most of itself is still accepted while its stream is
// long enough to justify it (one byte for every 256 pixels).
TEST(BmpRead, AcceptsLargeSparseRleWithinTheBound) {
  const int width = 2048;
  const int height = 2048;
  std::vector<uint8_t> stream;
  for (int y = 0; y < height; ++y) {
    stream.insert(stream.end(), {1, 1, 0, 0});  // one pixel, end of line
  }
  stream.insert(stream.end(), {0, 1});
  // The rows take 2048 * 4 = 8192 bytes and the end mark 2, together 8194, while the bound asks
  // for 2048 * 2048 / 256 = 16384. The resize therefore grows the stream to exactly the bound; one
  // byte fewer would fall below it.
  stream.resize(size_t(width) * height / 256, 0);  // bytes after the end of the picture
  TBitmap bitmap;
  const std::vector<uint8_t> bytes = MakeBmpWithData(width, height, 0, kRle8, 2, stream);
  bitmap.LoadFromBytes(bytes.data(), bytes.size());
  ASSERT_EQ(bitmap.Width(), width);
  const auto one = PaletteColour(1);
  const auto zero = PaletteColour(0);
  // The bottom row is stored first and the top row last, so these look at both ends of the stream.
  // The pixel three bytes in was skipped and must show colour 0 of the table, which is not black.
  EXPECT_TRUE(std::equal(one.begin(), one.end(), bitmap.ScanLine(height - 1)));
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), bitmap.ScanLine(height - 1) + 3));
  EXPECT_TRUE(std::equal(one.begin(), one.end(), bitmap.ScanLine(0)));
}

// Bad files made from a good one by one change each.
struct TBadCase {
  std::string name;
  std::function<std::vector<uint8_t>()> make;
  std::string error;
};

// 13 pixels of 8 bits make rows of 16 bytes, so the file has 14 + 40 + 1024 + 7 * 16 = 1190 bytes.
std::vector<uint8_t> Pal8() { return MakeBmp(V("pal8", 40, 8)).bytes; }
std::vector<uint8_t> Rgb24() { return MakeBmp(V("rgb24", 40, 24)).bytes; }
// Shortens the file without touching the sizes its headers state. A size beyond the end would grow
// it with zeros instead, so callers must pass less than the length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}
// Offsets count from the start of the file, so a field lies 14 further on than in the info header
// itself: width at 18, height at 22, bits at 28, compression at 30, colours used at 46.
std::vector<uint8_t> Set32(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  PutLe32(bytes, offset, value);
  return bytes;
}
std::vector<uint8_t> Set16(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  PutLe16(bytes, offset, value);
  return bytes;
}
// Encodes with good 5-5-5 masks and then overwrites the three mask words, which follow the 40-byte
// header at 14 + 40 = 54. Pixels and sizes stay right, so the masks are the one thing wrong. The
// fourth mask of the argument is not written.
std::vector<uint8_t> Bitfields16(std::array<uint32_t, 4> masks) {
  TBmpVariant v = V("", 40, 16, kBitfields);
  v.masks = {0x7C00, 0x03E0, 0x001F, 0};
  std::vector<uint8_t> bytes = MakeBmp(v).bytes;
  for (size_t i = 0; i < 3; ++i) PutLe32(bytes, 54 + 4 * i, masks[i]);
  return bytes;
}

std::vector<TBadCase> BadCases() {
  const size_t pal8Size = Pal8().size();
  const size_t pal8Data = 14 + 40 + 256 * 4;
  // The expected texts also pin the order of checks. 16384 x 8192 passes the size limit and fails
  // because rows are missing, while 20000 x 20000 in the same short file must give the size
  // message, so the limit comes before the length. A height of -2^31 has to be negated in more
  // than 32 bits, as 2^31 does not fit an int32_t.
  std::vector<TBadCase> cases = {
      {"empty file", [] { return std::vector<uint8_t>(); }, kNotValid},
      {"one byte", [] { return Cut(Pal8(), 1); }, kNotValid},
      {"signature BA",
       [] {
         auto b = Pal8();
         b[1] = 'A';
         return b;
       },
       kNotValid},
      {"signature MB",
       [] {
         auto b = Pal8();
         std::swap(b[0], b[1]);
         return b;
       },
       kNotValid},
      {"PNG signature",
       [] {
         auto b = Pal8();
         b[0] = 0x89;
         b[1] = 'P';
         return b;
       },
       kNotValid},
      {"header size 0", [] { return Set32(Pal8(), 14, 0); }, kNotValid},
      {"header size 20", [] { return Set32(Pal8(), 14, 20); }, kNotValid},
      {"header size 66", [] { return Set32(Pal8(), 14, 66); }, kNotValid},
      {"header size 4 GiB", [] { return Set32(Pal8(), 14, 0xFFFFFFFF); }, kNotValid},
      {"width 0", [] { return Set32(Pal8(), 18, 0); }, kNotValid},
      {"width negative", [] { return Set32(Pal8(), 18, uint32_t(-13)); }, kNotValid},
      {"height 0", [] { return Set32(Pal8(), 22, 0); }, kNotValid},
      {"OS/2 1.x width 0", [] { return Set16(MakeBmp(V("", 12, 8)).bytes, 18, 0); }, kNotValid},
      {"planes 0", [] { return Set16(Pal8(), 26, 0); }, kNotValid},
      {"planes 2", [] { return Set16(Pal8(), 26, 2); }, kNotValid},
      {"0 bits", [] { return Set16(Pal8(), 28, 0); }, kNotValid},
      {"2 bits", [] { return Set16(Pal8(), 28, 2); }, kNotValid},
      {"7 bits", [] { return Set16(Pal8(), 28, 7); }, kNotValid},
      {"64 bits", [] { return Set16(Rgb24(), 28, 64); }, kNotValid},
      {"30000 bits", [] { return Set16(Rgb24(), 28, 30000); }, kNotValid},
      {"JPEG inside", [] { return Set32(Rgb24(), 30, 4); }, kNotValid},
      {"PNG inside", [] { return Set32(Rgb24(), 30, 5); }, kNotValid},
      {"unknown compression", [] { return Set32(Rgb24(), 30, 7); }, kNotValid},
      {"RLE8 with 24 bits", [] { return Set32(Rgb24(), 30, kRle8); }, kNotValid},
      {"RLE4 with 8 bits", [] { return Set32(Pal8(), 30, kRle4); }, kNotValid},
      {"bit fields with 24 bits", [] { return Set32(Rgb24(), 30, kBitfields); }, kNotValid},
      {"bit fields with 8 bits", [] { return Set32(Pal8(), 30, kBitfields); }, kNotValid},
      {"OS/2 2.x Huffman 1D", [] { return Set32(Set16(MakeBmp(V("", 64, 8)).bytes, 28, 1), 30, 3); },
       kNotValid},
      {"OS/2 2.x RLE24", [] { return Set32(MakeBmp(V("", 64, 24)).bytes, 30, 4); }, kNotValid},
      {"RLE top-down", [] { return Set32(MakeBmp(V("", 40, 8, kRle8)).bytes, 22, uint32_t(-7)); }, kNotValid},
      {"mask not one run of bits",
       [] {
         // 0x0015 is 10101 in binary, so the blue mask has holes in it.
         return Bitfields16({0x7C00, 0x03E0, 0x0015, 0});
       },
       kNotValid},
      {"masks overlap",
       [] {
         // 0x7C00 and 0x07E0 share the bit 0x0400.
         return Bitfields16({0x7C00, 0x07E0, 0x001F, 0});
       },
       kNotValid},
      {"all masks zero",
       [] {
         return Bitfields16({0, 0, 0, 0});
       },
       kNotValid},
      {"16-bit mask beyond 16 bits",
       [] {
         // 0x7C000 covers bits 14 to 18, three of them above a 16-bit pixel.
         return Bitfields16({0x7C000, 0x03E0, 0x001F, 0});
       },
       kNotValid},
      {"colours used 257 for 8 bits", [] { return Set32(Pal8(), 46, 257); }, kNotValid},
      {"colours used 17 for 4 bits", [] { return Set32(MakeBmp(V("", 40, 4)).bytes, 46, 17); }, kNotValid},
      {"colours used 305402420", [] { return Set32(Pal8(), 46, 305402420); }, kNotValid},
      {"pixel offset inside the header", [] { return Set32(Pal8(), 10, 40); }, kNotValid},
      {"pixel offset beyond the file", [] { return Set32(Pal8(), 10, 100000); }, kReadError},
      {"rows beyond the file, huge picture", [] { return Set32(Set32(Rgb24(), 18, 16384), 22, 8192); },
       kReadError},
      {"one row more than the file holds", [] { return Set32(Rgb24(), 22, 8); }, kReadError},
      {"palette longer than the file", [] { return Cut(Set32(Pal8(), 46, 0), 14 + 40 + 100 * 4); },
       kReadError},
      {"index beyond the colour table",
       [] {
         auto b = MakeBmp(With(V("", 40, 8), [](TBmpVariant& v) { v.paletteEntries = 100; })).bytes;
         // Rows take 16 bytes, so byte 20 is pixel 4 of the second stored row; 200 is outside a
         // table of 100.
         b[14 + 40 + 100 * 4 + 20] = 200;
         return b;
       },
       kNotValid},
      {"4-bit index beyond the colour table",
       [] {
         auto b = MakeBmp(With(V("", 40, 4), [](TBmpVariant& v) { v.paletteEntries = 12; })).bytes;
         // The second byte holds pixels 2 and 3; its low nibble is 13, where 11 is the last index.
         b[14 + 40 + 12 * 4 + 1] = 0x0D;
         return b;
       },
       kNotValid},
      {"1-bit index beyond a one-colour table",
       [] {
         auto b = MakeBmp(With(V("", 40, 1), [](TBmpVariant& v) { v.paletteEntries = 1; })).bytes;
         // The high bit is pixel 0, which becomes index 1 in a table that has just index 0.
         b[14 + 40 + 4] = 0x80;
         return b;
       },
       kNotValid},
      {"width beyond the limit", [] { return Set32(Rgb24(), 18, TBitmap::kMaxDimension + 1); },
       SizeLimitMessage(TBitmap::kMaxDimension + 1, 7)},
      {"pixels beyond the limit", [] { return Set32(Set32(Rgb24(), 18, 20000), 22, 20000); },
       SizeLimitMessage(20000, 20000)},
      {"height -2^31", [] { return Set32(Rgb24(), 22, 0x80000000u); },
       SizeLimitMessage(13, int64_t(1) << 31)},
  };
  // Truncation anywhere after the signature is a file that ends early.
  for (size_t size : {size_t(2), size_t(10), size_t(14), size_t(17), size_t(30), size_t(53), size_t(54),
                      size_t(300), pal8Data, pal8Data + 5, pal8Size - 1}) {
    // The size is captured by value since the function runs after the loop. 300 ends inside the
    // colour table, 1078 leaves no pixel bytes, and the last size lacks one byte that is mere row
    // padding: the reader must refuse that too.
    cases.push_back(
        {"cut to " + std::to_string(size) + " bytes", [=] { return Cut(Pal8(), size); }, kReadError});
  }
  const size_t rgb24Size = Rgb24().size();
  for (size_t size : {size_t(54), size_t(100), rgb24Size - 1}) {
    cases.push_back(
        {"24 bits cut to " + std::to_string(size), [=] { return Cut(Rgb24(), size); }, kReadError});
  }
  const std::vector<uint8_t> rle = MakeBmp(V("", 40, 8, kRle8)).bytes;
  // This file too has 1078 bytes before its data. Dropping the last two bytes takes away the end
  // of picture mark. The last row then has its pixels but no end of line either, so the picture
  // counts as unfinished, unlike the hand-made stream in which both rows are ended.
  for (size_t size : {pal8Data + 1, pal8Data + 10, rle.size() - 2}) {
    cases.push_back({"RLE8 cut to " + std::to_string(size), [=] { return Cut(rle, size); }, kReadError});
  }
  return cases;
}

TEST(BmpRead, RefusesBadFilesAndKeepsTheBitmap) {
  for (const TBadCase& c : BadCases()) ExpectRefused(c.make(), c.error, c.name);
}

TEST(BmpRead, NamesAFileThatCannotBeOpened) {
  TTempDirectory dir;
  const TBitmap earlier = Earlier();
  std::vector<std::string> paths{dir / "missing.bmp", dir.Path(), dir / "no/such/dir.bmp"};
  // A pipe in a picture's place must not block the program: nobody writes it.
#ifdef _WIN32
  const std::string pipe = "\\\\.\\pipe\\velmora-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  // The server end stays open and silent for the whole loop, since the pipe would vanish with its
  // last handle.
  const HANDLE server =
      CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  paths.push_back(pipe);
  paths.push_back(UnusedDrive() + "\\picture.bmp");
#else
  // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody does
  // here, so a plain blocking open would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
  paths.push_back(dir / "fifo.bmp");
#endif
  for (const std::string& path : paths) {
    TBitmap bitmap = earlier;
    try {
      bitmap.LoadFromFile(path);
      ADD_FAILURE() << path << " loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_TRUE(bitmap == earlier);
  }
#ifdef _WIN32
  CloseHandle(server);
#endif
}

TEST(BmpRead, OpensNamesAsTheirBytes) {
  // Bytes that are no UTF-8 (on Windows, letters of the ANSI code page) are
  // passed to the system unchanged.
  TTempDirectory dir;
  const TBmpFixture fixture = MakeBmp(V("", 40, 24));
  // In UTF-8 0xE9 opens a three-byte sequence that the dot does not continue, 0xFF and 0xFE never
  // occur, and 0x80 and 0x9F cannot start a character. The last name has a space and an upper-case
  // extension.
  for (const std::string name : {"caf\xE9.bmp", "\xFF\xFE.bmp", "\x80\x9F.bmp", "two words.BMP"}) {
    WriteBytes(dir / name, std::string(fixture.bytes.begin(), fixture.bytes.end()));
    TBitmap bitmap;
    EXPECT_NO_THROW(bitmap.LoadFromFile(dir / name)) << name;
    EXPECT_TRUE(bitmap == fixture.expected) << name;
  }
}

// The same file with its rows stored top-down (a negative height).
std::string TopDown(const std::string& bottomUp) {
  std::string file = bottomUp;
  // Copies the bytes out because offsets 10, 18 and 22 are not multiples of four, so a read
  // through an int32_t pointer could be misaligned. The value comes in the host's byte order,
  // which must be little-endian to match the file.
  const auto field = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  const size_t offset = size_t(field(10));
  const int32_t width = field(18), height = field(22);
  const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
  const int32_t negative = -height;
  std::memcpy(file.data() + 22, &negative, 4);
  // Rows move whole, padding included, and are read from the untouched input: taken from file
  // itself, the second half would copy rows already replaced.
  for (int32_t i = 0; i < height; ++i) {
    std::memcpy(file.data() + offset + size_t(i) * row,
                bottomUp.data() + offset + size_t(height - 1 - i) * row, row);
  }
  return file;
}

// A big 24-bit picture's rows are read on the pool, asked for once; a small
// one never asks. Rows with padding, bottom-up and top-down: the pixels are
// the file's either way.
TEST(BmpRead, ABigPicturesRowsOnThePool) {
  TTempDirectory dir;
  TWorkerPool pool(4);
  const struct {
    int width, height;
    bool topDown;
    int asked;
  } cases[] = {
      {1601, 1800, false, 1},  // 8.6 MB of rows, 1 byte of padding each
      {1601, 1800, true, 1},
      {64, 48, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.topDown ? " top-down" : " bottom-up"));
    const TBitmap picture = NoisePicture(c.width, c.height, 5);
    const std::string path = dir / "p.bmp";
    picture.SaveToFile(path);
    std::string file = ReadBytes(path);
    // The loop expects the saved pixels to start at 54 and steps from one row's padding to the
    // next. At width 64 a row is 192 bytes with no padding, so the replacement has length 0 and
    // changes nothing.
    const size_t pixelBytes = 3 * size_t(c.width), row = (pixelBytes + 3) / 4 * 4;
    for (size_t at = 54 + pixelBytes; at < file.size(); at += row)
      file.replace(at, row - pixelBytes, row - pixelBytes, 'Z');
    WriteBytes(path,
               c.topDown ? TopDown(file) : file);  // padding of bytes not 0, which the bitmap does not keep
    int asked = 0;
    const TBitmap read = LoadPicture(path, [&] {
      ++asked;
      return &pool;
    });
    EXPECT_EQ(asked, c.asked);
    ASSERT_EQ(read.Width(), c.width);
    EXPECT_TRUE(read == picture);
    // Looks at the bitmap's memory just past the pixels of a row and is skipped if the stride
    // leaves no padding. A reader that copied whole file rows would leave a 'Z' here.
    for (int y = 0; y < read.Height() && read.Stride() > size_t(3 * c.width); ++y) {
      ASSERT_EQ(read.ScanLine(y)[3 * c.width], 0) << "padding of row " << y;
    }
  }
}

TEST(BmpRead, ReplacesAnEarlierPictureCompletely) {
  // Larger than the file's 13 x 7 both ways, so a width or height left over from before would
  // show.
  TBitmap bitmap(300, 200);
  const TBmpFixture fixture = MakeBmp(V("", 40, 24));
  bitmap.LoadFromBytes(fixture.bytes.data(), fixture.bytes.size());
  EXPECT_EQ(bitmap.Width(), 13);
  EXPECT_EQ(bitmap.Height(), 7);
  EXPECT_TRUE(bitmap == fixture.expected);
}

}  // namespace
