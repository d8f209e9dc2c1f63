// The Spectrum-ready exports, read back by decoders written here from the file
// layouts (display-file order as thirds, character-row lines and character
// rows), not from the encoders' code.
#include "convert/Kernels.h"
#include "export/Encoders.h"
#include "pipeline/ConvertPicture.h"
#include "screen/Screen.h"
#include "screen/ScreenMaker.h"
#include "screen/ZxScreen.h"
#include "support/TempDirectory.h"

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

constexpr int kWidth = 256;
constexpr int kHeight = 192;

// Line y of a display-file plane: third y / 64 at 2048 bytes each, pixel line
// y % 8 of the character row at 256 bytes each, character row y % 64 / 8 at 32.
size_t DisplayOffset(int y) { return size_t(y / 64 * 2048 + y % 8 * 256 + y % 64 / 8 * 32); }

void SetGray(TBitmap& bitmap, int x, int y, uint8_t value) {
  uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  p[0] = p[1] = p[2] = value;
}

TBytes ZxMlt(const TBitmap& preview, bool bright) {
  TVectorSink sink;
  EncodeZxMlt(preview, bright, sink);
  return sink.bytes;
}

TBytes TimexScr(const TBitmap& preview, bool bright) {
  TVectorSink sink;
  EncodeTimexScr(preview, bright, sink);
  return sink.bytes;
}

TBytes Tap(const TBitmap& preview, bool bright, const std::string& name) {
  TVectorSink sink;
  EncodeTap(preview, bright, name, sink);
  return sink.bytes;
}

// What a screen shows: the colour of every pixel, and every cell's attribute.
struct TShown {
  std::vector<uint8_t> colours = std::vector<uint8_t>(size_t(kWidth) * kHeight);
  std::vector<uint8_t> attributes = std::vector<uint8_t>(size_t(kWidth / 8) * kHeight);
};

// bitmap: 6144 bytes in display-file order; attributeOf(y, cell) the byte that
// colours that cell.
template <class AttributeOf>
TShown Show(const uint8_t* bitmap, AttributeOf attributeOf) {
  TShown shown;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool set = (bitmap[DisplayOffset(y) + size_t(x / 8)] >> (7 - x % 8)) & 1;
      const uint8_t attribute = attributeOf(y, x / 8);
      shown.colours[size_t(y * kWidth + x)] = set ? attribute & 7 : (attribute >> 3) & 7;
      shown.attributes[size_t(y * kWidth / 8 + x / 8)] = attribute;
    }
  }
  return shown;
}

TShown ShowZxMlt(const TBytes& file) {
  EXPECT_EQ(file.size(), 12288u);
  if (file.size() != 12288) return {};
  return Show(file.data(), [&](int y, int cell) { return file[size_t(6144 + 32 * y + cell)]; });
}

// The Timex hi-colour mode: bitmap at 0x4000, attributes at 0x6000, both in
// display-file order.
TShown ShowHiColour(const uint8_t* at4000, const uint8_t* at6000) {
  return Show(at4000, [&](int y, int cell) { return at6000[DisplayOffset(y) + size_t(cell)]; });
}

TShown ShowTimexScr(const TBytes& file) {
  EXPECT_EQ(file.size(), 12288u);
  if (file.size() != 12288) return {};
  return ShowHiColour(file.data(), file.data() + 6144);
}

// A tape read block by block: every block's size, flag and checksum checked,
// every header followed by its data, CODE blocks loaded into a 64 KiB memory at
// their headers' addresses.
struct TTape {
  std::vector<std::string> headers;  // type, name, size, parameters of each header
  TBytes program;
  std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
  bool valid = false;
};

unsigned Word(const uint8_t* p) { return unsigned(p[0] | p[1] << 8); }

TTape ReadTape(const TBytes& file) {
  TTape tape;
  size_t at = 0;
  const uint8_t* header = nullptr;
  while (at < file.size()) {
    if (at + 2 > file.size()) return tape;
    const size_t size = Word(&file[at]);
    if (size < 2 || at + 2 + size > file.size()) return tape;
    const uint8_t* block = &file[at + 2];
    uint8_t checksum = 0;
    for (size_t i = 0; i + 1 < size; ++i) checksum ^= block[i];
    EXPECT_EQ(checksum, block[size - 1]) << "block at " << at;
    const uint8_t* bytes = block + 1;
    const size_t count = size - 2;
    if (header == nullptr) {
      if (block[0] != 0x00 || count != 17) return tape;
      header = bytes;
      tape.headers.push_back(std::to_string(header[0]) + " '" + std::string(header + 1, header + 11) + "' " +
                             std::to_string(Word(header + 11)) + " " + std::to_string(Word(header + 13)) +
                             " " + std::to_string(Word(header + 15)));
    } else {
      if (block[0] != 0xFF || count != Word(header + 11)) return tape;
      if (header[0] == 0) tape.program.assign(bytes, bytes + count);
      if (header[0] == 3) {
        const unsigned address = Word(header + 13);
        if (address + count > tape.memory.size()) return tape;
        std::copy_n(bytes, count, tape.memory.begin() + address);
      }
      header = nullptr;
    }
    at += 2 + size;
  }
  tape.valid = header == nullptr;
  return tape;
}

TShown ShowTap(const TBytes& file) {
  const TTape tape = ReadTape(file);
  EXPECT_TRUE(tape.valid);
  return ShowHiColour(&tape.memory[0x4000], &tape.memory[0x6000]);
}

// The standard screen: the bitmap in display-file order, then one attribute per
// 8 x 8 cell, row by row.
TShown ShowScr(const uint8_t* at4000) {
  return Show(at4000, [&](int y, int cell) { return at4000[size_t(6144 + 32 * (y / 8) + cell)]; });
}

// A converted screen as the program makes one, for the files that read cells.
TScreen SpectrumScreen(int cellHeight, unsigned seed, int width = kWidth, int height = kHeight) {
  std::mt19937 rng(seed);
  TBitmap source(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = source.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x + rng() % 32), p[1] = uint8_t(y * 255 / height),
      p[2] = uint8_t(rng() % 2 ? 255 - x : x);
    }
  }
  TScreen screen;
  ApplySpectrumScreen(source, screen, cellHeight, TDither::Diffusion);
  return screen;
}

TBytes StandardTap(const TScreen& screen) {
  TVectorSink sink;
  EncodeTap(MakeZxScreen(screen, false), TTapeKind::kStandard, "castle", sink);
  return sink.bytes;
}

// What a converted screen should show at (x, y): its colour and its cell's
// BRIGHT bit; white paper off the picture.
void ExpectShowsScreen(const TShown& shown, const TScreen& screen, bool brightBit, const std::string& what) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x < screen.width && y < screen.height;
      const uint8_t colour = inside ? screen.Pixel(x, y) : 7;
      const bool bright = brightBit || (inside && screen.Cell(x, y).bright);
      ASSERT_EQ(shown.colours[size_t(y * kWidth + x)], colour) << what << " at " << x << "," << y;
      ASSERT_EQ(shown.attributes[size_t(y * kWidth / 8 + x / 8)] & 0xC0, bright ? 0x40 : 0x00)
          << what << " at " << x << "," << y;
    }
  }
}

// The colours a preview should show: each pixel's level, white off the picture.
std::vector<uint8_t> ExpectedColours(const TBitmap& preview) {
  std::vector<uint8_t> colours(size_t(kWidth) * kHeight, 7);
  for (int y = 0; y < std::min(kHeight, preview.Height()); ++y) {
    for (int x = 0; x < std::min(kWidth, preview.Width()); ++x)
      colours[size_t(y * kWidth + x)] = preview.ScanLine(y)[3 * x] >> 5;
  }
  return colours;
}

// A preview as the program makes one: a colour picture through the grayscale
// stage and a cell conversion, the ragged right columns white.
TBitmap Preview(int width, int height, bool dominant, unsigned seed) {
  std::mt19937 rng(seed);
  TBitmap source(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = source.ScanLine(y) + 3 * x;
      // Broad gradients with noise: cells of one level and of two.
      p[0] = uint8_t((x * 3 + y) % 256);
      p[1] = uint8_t(rng() % 4 == 0 ? rng() : unsigned(y * 255 / height));
      p[2] = uint8_t(x * 255 / width);
    }
  }
  TBitmap gray(width, height);
  TBitmap preview(width, height);
  ApplyGrayscale(source, gray, 250, 250);
  if (dominant) {
    ApplyDominant(gray, preview);
  } else {
    ApplyMeanSplit(gray, preview);
  }
  return preview;
}

TEST(ZxScreen, LineOffsets) {
  const std::vector<std::pair<int, size_t>> cases = {{0, 0},      {1, 256},   {7, 1792},   {8, 32},
                                                     {63, 2016},  {64, 2048}, {191, 6112}, {65, 2304},
                                                     {127, 4064}, {128, 4096}};
  for (const auto& [y, offset] : cases) EXPECT_EQ(ZxLineOffset(y), offset) << "line " << y;
  std::set<size_t> starts;
  for (int y = 0; y < kHeight; ++y) starts.insert(ZxLineOffset(y));
  EXPECT_EQ(starts.size(), size_t(kHeight));
  EXPECT_EQ(*starts.rbegin(), 6144u - 32);
}

// One picture cell at the top left: its bitmap byte and attribute in both
// screen files, and the white cell beside it.
TEST(ZxScreen, CellInkAndPaper) {
  struct TCase {
    std::vector<uint8_t> grays;  // the picture's one row
    uint8_t bitmap, attribute;
  };
  const std::vector<TCase> cases = {
      {{15, 15, 239, 239, 15, 239, 15, 15}, 0x34, 0x07},       // white ink, black paper
      {{79, 175, 79, 79, 79, 79, 79, 79}, 0x40, 0x15},         // cyan ink, red paper
      {{111, 111, 111, 111, 111, 111, 111, 111}, 0xFF, 0x1B},  // one level: magenta in both
      {{0, 31, 32, 63, 0, 31, 32, 63}, 0x33, 0x01},            // levels are gray >> 5
      {{15, 15, 15, 15}, 0x0F, 0x07},                          // a ragged cell is white on the right
      {{255, 255, 255}, 0xFF, 0x3F},                           // ... also when the picture is white
  };
  for (const TCase& c : cases) {
    TBitmap preview(int(c.grays.size()), 1);
    for (size_t x = 0; x < c.grays.size(); ++x) SetGray(preview, int(x), 0, c.grays[x]);
    for (const bool bright : {false, true}) {
      const uint8_t attribute = uint8_t(c.attribute | (bright ? 0x40 : 0));
      const uint8_t white = bright ? 0x7F : 0x3F;
      for (const TBytes& file : {ZxMlt(preview, bright), TimexScr(preview, bright)}) {
        ASSERT_EQ(file.size(), 12288u);
        EXPECT_EQ(file[0], c.bitmap) << int(c.bitmap);
        EXPECT_EQ(file[6144], attribute) << int(c.bitmap);
        EXPECT_EQ(file[1], 0x00) << int(c.bitmap);
        EXPECT_EQ(file[6145], white) << int(c.bitmap);
      }
    }
  }
}

// Every export shows the preview's level at every pixel of the screen, white
// beyond the picture, with BRIGHT as asked and never FLASH.
TEST(ZxExports, ShowThePreviewEverywhere) {
  struct TCase {
    int width, height;
    bool dominant, bright;
  };
  const std::vector<TCase> cases = {
      {256, 192, false, false},  // the whole screen
      {100, 50, true, true},     // white padding right of and below a ragged picture
      {300, 200, false, true},   // the top-left 256 x 192 of a larger one
      {250, 190, true, false},   // ragged on both sides of the screen's edge
      {7, 1, false, false},      // no whole cell
  };
  for (const TCase& c : cases) {
    const TBitmap preview = Preview(c.width, c.height, c.dominant, unsigned(c.width));
    const std::vector<uint8_t> expected = ExpectedColours(preview);
    const struct {
      const char* format;
      TShown shown;
    } exports[] = {{"zx-mlt", ShowZxMlt(ZxMlt(preview, c.bright))},
                   {"timex-scr", ShowTimexScr(TimexScr(preview, c.bright))},
                   {"tap", ShowTap(Tap(preview, c.bright, "castle"))}};
    for (const auto& [format, shown] : exports) {
      const std::string what =
          std::string(format) + " of " + std::to_string(c.width) + " x " + std::to_string(c.height);
      ASSERT_EQ(shown.colours.size(), expected.size()) << what;
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(shown.colours[i], expected[i]) << what << ", pixel " << i % kWidth << "," << i / kWidth;
      for (const uint8_t attribute : shown.attributes)
        ASSERT_EQ(attribute & 0xC0, c.bright ? 0x40 : 0x00) << what;
    }
  }
}

// From a converted screen: each file shows its colours with BRIGHT per cell;
// files of 8 x 1 cells give each line of a cell its attribute, and the
// standard screen (and its tape) one attribute per 8 x 8 cell.
TEST(ZxExports, ShowAConvertedScreen) {
  for (const int k : {1, 2, 8}) {
    for (const bool brightBit : {false, true}) {
      const TScreen screen = SpectrumScreen(k, unsigned(k), k == 2 ? 200 : kWidth, k == 2 ? 100 : kHeight);
      const TZxScreen zx = MakeZxScreen(screen, brightBit);
      const std::string what = "8 x " + std::to_string(k) + (brightBit ? ", bright" : "");
      TVectorSink mlt, timex;
      EncodeZxMlt(zx, mlt);
      EncodeTimexScr(zx, timex);
      ExpectShowsScreen(ShowZxMlt(mlt.bytes), screen, brightBit, "zx-mlt " + what);
      ExpectShowsScreen(ShowTimexScr(timex.bytes), screen, brightBit, "timex-scr " + what);
      if (k != 8) continue;
      TVectorSink scr;
      EncodeScr(zx, scr);
      ASSERT_EQ(scr.bytes.size(), 6912u);
      ExpectShowsScreen(ShowScr(scr.bytes.data()), screen, brightBit, "scr " + what);
      const TTape tape = ReadTape(StandardTap(screen));
      ASSERT_TRUE(tape.valid);
      EXPECT_EQ(tape.headers.back(), "3 'castle    ' 6912 16384 32768");
      ExpectShowsScreen(ShowScr(&tape.memory[0x4000]), screen, false, "standard tape " + what);
    }
  }
}

TEST(ZxExports, CellsOffThePictureAreWhitePaper) {
  const TBitmap preview = Preview(100, 50, false, 5);
  const TBytes file = ZxMlt(preview, false);
  ASSERT_EQ(file.size(), 12288u);
  for (int y = 0; y < kHeight; ++y) {
    for (int cell = 0; cell < 32; ++cell) {
      if (cell * 8 < 100 && y < 50) continue;
      ASSERT_EQ(file[DisplayOffset(y) + size_t(cell)], 0x00) << cell << "," << y;
      ASSERT_EQ(file[size_t(6144 + 32 * y + cell)], 0x3F) << cell << "," << y;
    }
  }
  // An empty preview is an all-white screen.
  EXPECT_EQ(ShowZxMlt(ZxMlt(TBitmap(), false)).colours, std::vector<uint8_t>(size_t(kWidth) * kHeight, 7));
}

// A picture whose height is not a multiple of 8: its short last row of 8 x 8
// cells covers lines below the picture, which the standard screen shows white
// (the cells are chosen with white there), not in the picture's colour.
TEST(ZxExports, StandardScreenOfASmallPictureIsWhiteBelowIt) {
  struct TCase {
    TPaletteKind palette;
    TDither dither;
    uint8_t blue, green, red;
    uint8_t colour;  // the picture's colour on the screen (undithered)
  };
  const TCase cases[] = {
      {TPaletteKind::Spectrum, TDither::None, 0, 0, 0xD7, 2},
      {TPaletteKind::Spectrum, TDither::None, 0, 0xD7, 0, 4},
      // Dithered: the picture's edge may take some of the white's light, but
      // below the picture is white all the same.
      {TPaletteKind::Spectrum, TDither::Diffusion, 0, 0xD7, 0, 0},
      {TPaletteKind::Gray, TDither::None, 100, 100, 100, 3},
  };
  for (const TCase& c : cases) {
    TBitmap picture(70, 50);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 70; ++x) {
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = c.blue, p[1] = c.green, p[2] = c.red;
      }
    }
    TConvertSettings settings;
    settings.palette = c.palette;
    settings.conversion = TConversion::BestPair;
    settings.dither = c.dither;
    settings.cellHeight = 8;
    const TConvertResult result = ConvertPicture(picture, settings);
    ASSERT_EQ(result.screen.height, 50);
    const TZxStandardScreen scr = MakeStandardScreen(MakeZxScreen(result.screen, false));
    const TShown shown = ShowScr(scr.data());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x < 64 && y < 50;
        if (inside && c.dither != TDither::None) continue;
        const uint8_t expected = inside ? c.colour : 7;
        ASSERT_EQ(shown.colours[size_t(y * kWidth + x)], expected)
            << "colour " << int(c.colour) << " at " << x << "," << y;
      }
    }
  }
}

TEST(TapEncoder, TapeName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"castle", "castle    "},
      {"a_very_long_name", "a_very_lon"},
      {"0123456789", "0123456789"},
      {"caf\xC3\xA9 noir", "caf_ noir "},          // one '_' for a UTF-8 character
      {"\xE6\x97\xA5\xE6\x9C\xAC", "__        "},  // three-byte characters
      {"bad\xFF\x80name", "bad__name "},           // bytes that are not UTF-8: one each
      {"tab\there~\x7F", "tab_here~_"},
      {"", "          "},
  };
  for (const auto& [picture, name] : cases) EXPECT_EQ(TapeName(picture), name) << picture;
  const TTape tape = ReadTape(Tap(TBitmap(8, 8), false, "caf\xC3\xA9"));
  ASSERT_EQ(tape.headers.size(), 3u);
  for (const std::string& header : tape.headers) EXPECT_NE(header.find("'caf_      '"), std::string::npos);
}

// The loader: autostart line 10, its size in the header, and every number's
// hidden 5-byte form equal to its digits.
TEST(TapEncoder, LoaderProgram) {
  const TTape tape = ReadTape(Tap(TBitmap(16, 16), false, "castle"));
  ASSERT_TRUE(tape.valid);
  const std::string size = std::to_string(tape.program.size());
  EXPECT_EQ(tape.headers,
            (std::vector<std::string>{"0 'castle    ' " + size + " 10 " + size,
                                      "3 'castle    ' 6144 24576 32768", "3 'castle    ' 6144 16384 32768"}));
  const TBytes& p = tape.program;
  ASSERT_GE(p.size(), 5u);
  EXPECT_EQ(p[0] << 8 | p[1], 10);  // line number, big-endian
  EXPECT_EQ(Word(&p[2]), p.size() - 4);
  EXPECT_EQ(p.back(), 0x0D);
  std::vector<unsigned> numbers;
  for (size_t i = 4; i < p.size(); ++i) {
    if (p[i] < '0' || p[i] > '9') continue;
    unsigned digits = 0;
    for (; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) digits = digits * 10 + unsigned(p[i] - '0');
    ASSERT_LE(i + 6, p.size());
    EXPECT_EQ(p[i], 0x0E);
    EXPECT_EQ(TBytes(p.begin() + long(i) + 1, p.begin() + long(i) + 6),
              (TBytes{0, 0, uint8_t(digits & 0xFF), uint8_t(digits >> 8), 0}))
        << digits;
    numbers.push_back(digits);
    i += 5;
  }
  // OUT 255,0 after the PAUSE: a key gives the normal screen back.
  EXPECT_EQ(numbers, (std::vector<unsigned>{24575, 24576, 16384, 255, 2, 0, 255, 0}));
}

// tzxlist and listbasic are Linux programs: the Windows build writes the same
// bytes (the tests above), and the Linux build has the tools read them.
#ifndef _WIN32

// The tape as the field's own tools read it: three headers, each followed by
// its data block, every checksum passing, and the BASIC listing.
TEST(TapEncoder, ReadByTzxlistAndListbasic) {
  TTempDirectory directory;
  const std::string path = directory / "castle.tap";
  const TBytes tape = Tap(Preview(256, 192, false, 3), true, "castle");
  WriteBytes(path, std::string(tape.begin(), tape.end()));

  const std::string listing = RunCommand("tzxlist '" + path + "'");
  std::vector<std::string> blocks;
  const std::regex line(R"((Program|Bytes): .*|Datablock length: \d+|Length: \d+|Checksum: .*)");
  std::string::const_iterator from = listing.begin();
  for (std::smatch m; std::regex_search(from, listing.end(), m, line); from = m.suffix().first) {
    blocks.push_back(m.str());
  }
  const std::string checksum = R"(Checksum: 0x[0-9a-f]{2} \(PASS\))";
  const std::vector<std::string> expected = {R"(Program: "castle    " LINE 10)",
                                             R"(Length: (\d+))",
                                             checksum,
                                             R"(Datablock length: (\d+))",
                                             checksum,
                                             R"(Bytes: "castle    " CODE  24576, 6144)",
                                             checksum,
                                             "Datablock length: 6144",
                                             checksum,
                                             R"(Bytes: "castle    " CODE  16384, 6144)",
                                             checksum,
                                             "Datablock length: 6144",
                                             checksum};
  ASSERT_EQ(blocks.size(), expected.size()) << listing;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::regex_match(blocks[i], std::regex(expected[i]))) << blocks[i] << "\n" << listing;
  EXPECT_EQ(blocks[1].substr(8), blocks[3].substr(18)) << "program header and block sizes differ";
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '#'), 6) << listing;  // "Block #n" six times

  const std::string basic = RunCommand("listbasic '" + path + "'");
  EXPECT_EQ(basic,
            "   10 CLEAR 24575: LOAD \"\"CODE 24576: LOAD \"\"CODE 16384: OUT 255,2: PAUSE 0: OUT 255,0\n");
}

// The standard tape: the loader and one block of the whole standard screen.
TEST(TapEncoder, TheStandardTapeReadByTzxlistAndListbasic) {
  TTempDirectory directory;
  const std::string path = directory / "castle.tap";
  const TBytes tape = StandardTap(SpectrumScreen(8, 7));
  WriteBytes(path, std::string(tape.begin(), tape.end()));
  const std::string listing = RunCommand("tzxlist '" + path + "'");
  std::vector<std::string> blocks;
  const std::regex line(R"((Program|Bytes): .*|Datablock length: \d+|Checksum: .*)");
  std::string::const_iterator from = listing.begin();
  for (std::smatch m; std::regex_search(from, listing.end(), m, line); from = m.suffix().first) {
    blocks.push_back(m.str());
  }
  const std::string checksum = R"(Checksum: 0x[0-9a-f]{2} \(PASS\))";
  const std::vector<std::string> expected = {R"(Program: "castle    " LINE 10)",
                                             checksum,
                                             R"(Datablock length: \d+)",
                                             checksum,
                                             R"(Bytes: "castle    " SCREEN\$  16384, 6912)",
                                             checksum,
                                             "Datablock length: 6912",
                                             checksum};
  ASSERT_EQ(blocks.size(), expected.size()) << listing;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::regex_match(blocks[i], std::regex(expected[i]))) << blocks[i] << "\n" << listing;
  EXPECT_EQ(RunCommand("listbasic '" + path + "'"), "   10 LOAD \"\"SCREEN$ : PAUSE 0\n");
}
#endif

}  // namespace
