// A BMP writer of the tests' own: it builds the bytes of every variant the reader
// knows from a known picture, and gives the 24-bit pixels a reader must produce.
#pragma once

#include "picture/TBitmap.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct TBmpVariant {
  std::string name;
  int headerSize = 40;  // 12, 16, 40, 52, 56, 64, 108, 124
  int bits = 24;        // 1, 4, 8, 16, 24, 32
  uint32_t compression = kRgb;
  bool topDown = false;
  // Red, green, blue, alpha. For kBitfields / kAlphaBitfields these are the masks
  // the file declares; with kRgb and a header that has mask fields they are written
  // there too (the reader must ignore them). Zero: the default layout.
  std::array<uint32_t, 4> masks{};
  int paletteEntries = 0;     // written colour table; 0: 2^bits
  bool countInHeader = true;  // "colours used" field set to paletteEntries (else 0)
  int gap = 0;                // unused bytes between colour table and pixels
  int width = 13;
  int height = 7;
};

struct TBmpFixture {
  std::vector<uint8_t> bytes;
  TBitmap expected;
  uint32_t dataOffset = 0;
};

TBmpFixture MakeBmp(const TBmpVariant& variant);

// A palette file (8 bits with kRle8, 4 with kRle4, else bits) whose pixel data is
// exactly `data`; colour i of the table is PaletteColour(i).
std::vector<uint8_t> MakeBmpWithData(int width, int height, int bits, uint32_t compression,
                                     int paletteEntries, const std::vector<uint8_t>& data);

// Blue, green, red of the fixtures' colour table entry i.
std::array<uint8_t, 3> PaletteColour(int index);

void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// A picture of the given size where pixel (x, y) is (blue, green, red) of colours[...]:
// helper for tests that state their expected pixels as a list of palette indexes.
TBitmap PictureOfIndexes(int width, int height, const std::vector<int>& indexesTopDown);
