// The gigascreen and ULAplus files read back by decoders written here from
// the layouts (display-file order, the attribute bits, the palette byte), and
// their tapes through tzxlist and listbasic, their code read for what it
// copies and writes to the ports.
#include "export/Formats.h"
#include "pipeline/ConvertPicture.h"
#include "screen/Palette.h"
#include "support/TempDirectory.h"

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

size_t DisplayOffset(int y) { return size_t(y / 64 * 2048 + y % 8 * 256 + y % 64 / 8 * 32); }

TBitmap Photo() {
  TBitmap picture(256, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x), p[1] = uint8_t(y + (x * y) % 37), p[2] = uint8_t(255 - x / 2 + y / 3);
    }
  }
  return picture;
}

struct TFiles {
  TConvertResult result;
  std::map<std::string, TBytes> bytes;  // by extension
};

TFiles Write(TPaletteKind palette, const std::vector<TFormatId>& formats) {
  TTempDirectory dir;
  TConvertSettings settings;
  settings.palette = palette;
  settings.conversion = TConversion::BestPair;
  settings.cellHeight = 8;
  settings.dither = TDither::Diffusion;
  TFiles files{ConvertPicture(Photo(), settings), {}};
  for (const TFormatId id : formats) {
    WriteOutput(files.result, settings, FormatOf(id), dir / "photo.png");
    const std::string bytes = ReadBytes(OutputFor(dir / "photo.png", FormatOf(id)));
    files.bytes[FormatOf(id).extension] = TBytes(bytes.begin(), bytes.end());
  }
  return files;
}

// A standard screen's pixel: its colour number and BRIGHT, and the attribute.
struct TPixel {
  int colour;
  bool bright;
  uint8_t attribute;
  bool ink;
};
TPixel PixelOf(const uint8_t* scr, int x, int y) {
  const uint8_t attribute = scr[6144 + y / 8 * 32 + x / 8];
  const bool ink = (scr[DisplayOffset(y) + size_t(x / 8)] >> (7 - x % 8)) & 1;
  return TPixel{ink ? attribute & 7 : attribute >> 3 & 7, (attribute & 0x40) != 0, attribute, ink};
}

// The Spectrum's colour as the preview shows it, 0xD7 normal and 0xFF bright.
uint8_t Component(int colour, int bit, bool bright) { return colour & bit ? (bright ? 0xFF : 0xD7) : 0; }

// The sRGB byte of the mean light of two.
uint8_t Mixed(uint8_t a, uint8_t b) {
  const int32_t light = (int32_t(kLinearLight[a]) + kLinearLight[b] + 1) / 2;
  int best = 0;
  for (int v = 1; v < 256; ++v) {
    if (std::abs(kLinearLight[v] - light) < std::abs(kLinearLight[best] - light)) best = v;
  }
  return uint8_t(best);
}

// A ULAplus palette byte: GGGRRRBB, levels of 3 bits repeated into 8, blue's
// low bit the OR of its two.
uint8_t Level(int level) { return uint8_t(level << 5 | level << 2 | level >> 1); }
void UlaColour(uint8_t entry, uint8_t rgb[3]) {
  const int blue = entry & 3;
  rgb[0] = Level(entry >> 2 & 7);
  rgb[1] = Level(entry >> 5);
  rgb[2] = Level(blue << 1 | (blue >> 1 | (blue & 1)));
}

// The tapes are read by the field's tools, which only the Linux build runs.
#ifndef _WIN32

// A tape's CODE blocks loaded at their headers' addresses.
std::vector<uint8_t> Load(const TBytes& tape, unsigned& codeSize) {
  std::vector<uint8_t> memory(65536, 0);
  size_t at = 0;
  unsigned address = 0, type = 0;
  while (at + 2 <= tape.size()) {
    const size_t size = size_t(tape[at] | tape[at + 1] << 8);
    const uint8_t* block = &tape[at + 2];
    if (block[0] == 0x00) {
      type = block[1];
      address = unsigned(block[14] | block[15] << 8);
    } else if (type == 3) {
      std::copy(block + 1, block + size - 1, memory.begin() + address);
      codeSize = unsigned(size - 2);
    }
    at += 2 + size;
  }
  return memory;
}

// Where the code copies from with LD HL,nn / LD DE,to / LD BC,6912 / LDIR.
unsigned CopySource(const std::vector<uint8_t>& memory, unsigned code, unsigned to) {
  for (unsigned a = code; a + 11 < code + 400; ++a) {
    const uint8_t* p = &memory[a];
    if (p[0] == 0x21 && p[3] == 0x11 && unsigned(p[4] | p[5] << 8) == to && p[6] == 0x01 && p[7] == 0x00 &&
        p[8] == 0x1B && p[9] == 0xED && p[10] == 0xB0)
      return unsigned(p[1] | p[2] << 8);
  }
  return 0;
}

// Every LD BC,port / LD A,n / OUT (C),A of the code, in order: (port, value);
// LD B,0xFF / LD A,n / OUT (C),A after one as (port | 0xFF00, value).
std::vector<std::pair<unsigned, unsigned>> Outs(const std::vector<uint8_t>& memory, unsigned code,
                                                unsigned end) {
  std::vector<std::pair<unsigned, unsigned>> outs;
  for (unsigned a = code; a + 7 <= end; ++a) {
    const uint8_t* p = &memory[a];
    if (p[0] == 0x01 && p[3] == 0x3E && p[5] == 0xED && p[6] == 0x79) {
      outs.emplace_back(unsigned(p[1] | p[2] << 8), p[4]);
    } else if (p[0] == 0x06 && p[1] == 0xFF && p[2] == 0x3E && p[4] == 0xED && p[5] == 0x79 &&
               !outs.empty()) {
      outs.emplace_back(outs.back().first | 0xFF00, p[3]);
    }
  }
  return outs;
}
#endif

}  // namespace

// img: screen one, then screen two, each a standard screen; what the eye sees
// of each pixel (both colours mixed in linear light) is the preview.
TEST(ColourScreens, ImgHoldsBothScreensTheEyeMixes) {
  const TFiles files = Write(TPaletteKind::Gigascreen, {TFormatId::Img});
  const TBytes& img = files.bytes.at("img");
  ASSERT_EQ(img.size(), 13824u);
  const TBitmap& preview = files.result.preview;
  int differ = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const TPixel a = PixelOf(img.data(), x, y), b = PixelOf(img.data() + 6912, x, y);
      const uint8_t* shown = preview.ScanLine(y) + 3 * x;
      ASSERT_EQ(shown[0], Mixed(Component(a.colour, 1, a.bright), Component(b.colour, 1, b.bright)));
      ASSERT_EQ(shown[1], Mixed(Component(a.colour, 4, a.bright), Component(b.colour, 4, b.bright)));
      ASSERT_EQ(shown[2], Mixed(Component(a.colour, 2, a.bright), Component(b.colour, 2, b.bright)));
      ASSERT_EQ(a.attribute & 0x80, 0);
      differ += a.colour != b.colour || a.bright != b.bright;
    }
  }
  EXPECT_GT(differ, 256 * 192 / 10);  // two screens, not one twice
}

// scr with ULAplus: the standard screen, then 64 palette bytes; a pixel
// shows entry group x 16 + INK, or + 8 + PAPER, group = FLASH x 2 + BRIGHT.
TEST(ColourScreens, UlaPlusScrHoldsTheScreenAndItsPalette) {
  const TFiles files = Write(TPaletteKind::UlaPlus, {TFormatId::Scr});
  const TBytes& scr = files.bytes.at("scr");
  ASSERT_EQ(scr.size(), 6976u);
  const TBitmap& preview = files.result.preview;
  std::set<int> groups;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const TPixel p = PixelOf(scr.data(), x, y);
      const int group = (p.attribute >> 7) * 2 + (p.attribute >> 6 & 1);
      groups.insert(group);
      const int entry = 16 * group + (p.ink ? p.attribute & 7 : 8 + (p.attribute >> 3 & 7));
      uint8_t rgb[3];
      UlaColour(scr[6912 + size_t(entry)], rgb);
      const uint8_t* shown = preview.ScanLine(y) + 3 * x;
      ASSERT_EQ(shown[2], rgb[0]) << x << "," << y;
      ASSERT_EQ(shown[1], rgb[1]);
      ASSERT_EQ(shown[0], rgb[2]);
    }
  }
  EXPECT_EQ(groups.size(), 4u);  // the photo uses every group
}

#ifndef _WIN32
// Both tapes as tzxlist and listbasic read them, and their code: the
// gigascreen's copies both screens into banks 5 and 7 and flips bit 3 of
// 0x7FFD; the ULAplus one copies the screen, writes every entry of the
// palette, turns ULAplus on and, after the key, off.
TEST(ColourScreens, TheTapesAsTheFieldsToolsReadThem) {
  const TFiles giga = Write(TPaletteKind::Gigascreen, {TFormatId::Img, TFormatId::Tap});
  const TFiles ula = Write(TPaletteKind::UlaPlus, {TFormatId::Scr, TFormatId::Tap});
  TTempDirectory dir;
  for (const TFiles* files : {&giga, &ula}) {
    const std::string path = dir / "photo.tap";
    const TBytes& tape = files->bytes.at("tap");
    WriteBytes(path, std::string(tape.begin(), tape.end()));
    const std::string listing = RunCommand("tzxlist '" + path + "'");
    EXPECT_NE(listing.find("Program: \"photo     \" LINE 10"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Bytes: \"photo     \" CODE  32768,"), std::string::npos) << listing;
    size_t passes = 0;
    for (size_t at = 0; (at = listing.find("(PASS)", at)) != std::string::npos; ++at) ++passes;
    EXPECT_EQ(passes, 4u) << listing;
    EXPECT_EQ(RunCommand("listbasic '" + path + "'"),
              "   10 CLEAR 32767: LOAD \"\"CODE : RANDOMIZE USR 32768\n");
  }

  unsigned size = 0;
  const std::vector<uint8_t> memory = Load(giga.bytes.at("tap"), size);
  const TBytes& img = giga.bytes.at("img");
  const unsigned one = CopySource(memory, 32768, 0x4000), two = CopySource(memory, 32768, 0xC000);
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  EXPECT_TRUE(std::equal(img.begin(), img.begin() + 6912, memory.begin() + one));
  EXPECT_TRUE(std::equal(img.begin() + 6912, img.end(), memory.begin() + two));
  EXPECT_EQ(Outs(memory, 32768, std::min(one, two)),
            (std::vector<std::pair<unsigned, unsigned>>{
                {0x7FFD, 0x17}, {0x7FFD, 0x1F}, {0x7FFD, 0x17}, {0x7FFD, 0x10}}));

  const std::vector<uint8_t> ulaMemory = Load(ula.bytes.at("tap"), size);
  const TBytes& scr = ula.bytes.at("scr");
  const unsigned screen = CopySource(ulaMemory, 32768, 0x4000);
  ASSERT_NE(screen, 0u);
  EXPECT_TRUE(std::equal(scr.begin(), scr.begin() + 6912, ulaMemory.begin() + screen));
  std::vector<std::pair<unsigned, unsigned>> expected;
  for (unsigned i = 0; i < 64; ++i) {
    expected.emplace_back(0xBF3B, i);
    expected.emplace_back(0xFF3B, scr[6912 + i]);
  }
  for (const unsigned on : {1u, 0u}) {
    expected.emplace_back(0xBF3B, 0x40);
    expected.emplace_back(0xFF3B, on);
  }
  const auto outs = Outs(ulaMemory, 32768, screen);
  EXPECT_EQ(ulaMemory[screen - 1], 0xC9);  // RET, then the screen
  EXPECT_EQ(outs, expected);
}
#endif
