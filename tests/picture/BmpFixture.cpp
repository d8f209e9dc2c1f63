/*
 * Builds BMP files in memory together with the picture a reader must get from them. Pixel values
 * come from formulas in the pixel's position, so one pass over the rows both encodes a pixel and
 * writes its expected colour. The pass fills one buffer for what lies between header and pixels
 * and one for the pixel data; Assemble joins them behind the headers afterwards, because the
 * offsets and sizes depend on both. MakeBmpWithData skips the encoding and sends the caller's own
 * pixel bytes down the same path.
 */
#include "picture/BmpFixture.h"

#include <bit>
#include <cmath>

// Overwrites two bytes in place and never grows the vector; at() throws if the field is not inside
// it. Bits above 15 are dropped, which PutLe32 relies on for its low half.
void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  bytes.at(offset) = uint8_t(value);
  bytes.at(offset + 1) = uint8_t(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  PutLe16(bytes, offset, value);
  PutLe16(bytes, offset + 2, value >> 16);
}

// Bytes wrap modulo 256: index 1 gives 47, 242, 100, and index 20 has green 255 - 260 = -5, stored
// as 251. The odd factors 13 and 97 keep green and red distinct over 256 indexes, so a wrong index
// shows as a wrong colour.
std::array<uint8_t, 3> PaletteColour(int index) {
  return {uint8_t(index * 40 + 7), uint8_t(255 - index * 13), uint8_t(index * 97 + 3)};
}

TBitmap PictureOfIndexes(int width, int height, const std::vector<int>& indexesTopDown) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto colour = PaletteColour(indexesTopDown.at(size_t(y * width + x)));
      std::copy(colour.begin(), colour.end(), picture.ScanLine(y) + 3 * x);
    }
  }
  return picture;
}

namespace {

// Left half in runs, right half changing every pixel, so RLE gets both kinds of run.
int IndexAt(int x, int y, int width, int entries) {
  // With width 13 and 256 entries row 0 is 0 0 0 0 1 1, then 42 49 56 and so on: a run of four, a
  // run of two and an absolute run of seven.
  return (x < width / 2 ? x / 4 + y : x * 7 + y * 3) % entries;
}

// A channel value of `max` full scale; (0, 0) is all zero and (1, 0) all full scale.
uint32_t ChannelAt(int x, int y, int channel, uint64_t max) {
  if (y == 0 && x < 2) return x == 0 ? 0 : uint32_t(max);
  const uint64_t mix = uint64_t(x * 37 + y * 91 + channel * 53 + 11) * 2654435761u;
  // max has 64 bits so that max + 1 does not wrap to 0 for a full 32-bit mask.
  return uint32_t(mix % (max + 1));
}

uint8_t Widened(uint32_t value, uint64_t max) {
  return uint8_t(std::lround(double(value) * 255.0 / double(max)));
}

void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  Append16(out, v);
  Append16(out, v >> 16);
}

// Two or more equal pixels become a run; others are gathered into an absolute run up to the next
// equal pair. In RLE8 the row 1 1 1 1 2 3 4 becomes 4 1, then 0 3 2 3 4 and a padding 0. With rle4
// the indexes must fit in four bits.
std::vector<uint8_t> EncodeRle(const std::vector<std::vector<int>>& rowsBottomUp, bool rle4) {
  std::vector<uint8_t> out;
  for (size_t r = 0; r < rowsBottomUp.size(); ++r) {
    const std::vector<int>& row = rowsBottomUp[r];
    const int width = int(row.size());
    int x = 0;
    const auto encoded = [&](int count, int index) {
      out.push_back(uint8_t(count));
      out.push_back(uint8_t(rle4 ? (index << 4) | index : index));
    };
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 255 && row[size_t(x + run)] == row[size_t(x)]) ++run;
      if (run >= 2) {
        encoded(run, row[size_t(x)]);
        x += run;
        continue;
      }
      int k = 0;
      // Stops before a pixel that equals its right neighbour, since that one starts a run. The
      // row's last pixel has no neighbour and is taken, so k is at least 1 and x moves on.
      while (x + k < width && k < 255 && !(x + k + 1 < width && row[size_t(x + k)] == row[size_t(x + k + 1)]))
        ++k;
      // After a 0 byte the counts 0, 1 and 2 mean end of line, end of picture and delta, so one or
      // two pixels must go out as runs of one.
      if (k < 3) {
        for (int i = 0; i < k; ++i) encoded(1, row[size_t(x + i)]);
      } else {
        out.push_back(0);
        out.push_back(uint8_t(k));
        size_t bytes = 0;
        if (rle4) {
          for (int i = 0; i < k; i += 2) {
            const int low = i + 1 < k ? row[size_t(x + i + 1)] : 0;
            out.push_back(uint8_t((row[size_t(x + i)] << 4) | low));
            ++bytes;
          }
        } else {
          for (int i = 0; i < k; ++i) out.push_back(uint8_t(row[size_t(x + i)]));
          bytes = size_t(k);
        }
        // Absolute data is padded to an even number of bytes, not pixels: five RLE4 pixels take
        // three bytes and one pad.
        if (bytes & 1) out.push_back(0);
      }
      x += k;
    }
    if (r + 1 < rowsBottomUp.size()) {
      out.push_back(0);
      out.push_back(0);
    }
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

struct THeaderParts {
  std::vector<uint8_t> info;
  std::vector<uint8_t> afterInfo;  // masks, colour table, gap
};

// tail is everything between the info header and the pixels, so its size is part of dataOffset:
// 256 colours behind a 40-byte header put the pixels at 14 + 40 + 1024 = 1078. Fields not set for
// a header size stay 0 from the initial fill.
std::vector<uint8_t> Assemble(const TBmpVariant& v, uint32_t colorsUsed, const std::vector<uint8_t>& tail,
                              const std::vector<uint8_t>& data, uint32_t& dataOffset) {
  std::vector<uint8_t> info(size_t(v.headerSize), 0);
  PutLe32(info, 0, uint32_t(v.headerSize));
  if (v.headerSize == 12) {
    PutLe16(info, 4, uint32_t(v.width));
    PutLe16(info, 6, uint32_t(v.height));
    PutLe16(info, 8, 1);
    PutLe16(info, 10, uint32_t(v.bits));
  } else {
    PutLe32(info, 4, uint32_t(v.width));
    PutLe32(info, 8, uint32_t(v.topDown ? -v.height : v.height));
    PutLe16(info, 12, 1);
    PutLe16(info, 14, uint32_t(v.bits));
    if (v.headerSize >= 40) {
      PutLe32(info, 16, v.compression);
      PutLe32(info, 20, uint32_t(data.size()));
      PutLe32(info, 24, 2835);
      PutLe32(info, 28, 2835);
      PutLe32(info, 32, colorsUsed);
    }
    // The 64-byte OS/2 header is longer than 52 but has other fields at these offsets, so size
    // alone does not decide whether masks are written.
    if (v.headerSize >= 52 && v.headerSize != 64) {
      for (size_t i = 0; i < 3; ++i) PutLe32(info, 40 + 4 * i, v.masks[i]);
    }
    if (v.headerSize >= 56 && v.headerSize != 64) PutLe32(info, 52, v.masks[3]);
    if (v.headerSize >= 108) PutLe32(info, 56, 0x73524742);  // colour space "sRGB"
  }
  dataOffset = uint32_t(14 + info.size() + tail.size());
  std::vector<uint8_t> bytes(14, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe32(bytes, 2, uint32_t(dataOffset + data.size()));
  PutLe32(bytes, 10, dataOffset);
  bytes.insert(bytes.end(), info.begin(), info.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

std::vector<uint8_t> ColourTable(int entries, int headerSize) {
  std::vector<uint8_t> table;
  for (int i = 0; i < entries; ++i) {
    const auto c = PaletteColour(i);
    table.insert(table.end(), c.begin(), c.end());
    if (headerSize != 12) table.push_back(0);
  }
  return table;
}

}  // namespace

TBmpFixture MakeBmp(const TBmpVariant& v) {
  TBmpFixture fixture;
  fixture.expected = TBitmap(v.width, v.height);
  // Rows are padded to four bytes: 13 pixels of 24 bits are 312 bits, 343 / 32 = 10 words, 40
  // bytes.
  const size_t rowBytes = ((size_t(v.width) * size_t(v.bits) + 31) / 32) * 4;
  // Rows as stored: top-down rows first to last, else bottom-up.
  std::vector<int> storedRows;
  for (int i = 0; i < v.height; ++i) storedRows.push_back(v.topDown ? i : v.height - 1 - i);

  std::vector<uint8_t> tail;
  std::vector<uint8_t> data;
  uint32_t colorsUsed = 0;
  if (v.bits <= 8) {
    const int entries = v.paletteEntries != 0 ? v.paletteEntries : 1 << v.bits;
    colorsUsed = v.countInHeader ? uint32_t(v.paletteEntries) : 0;
    tail = ColourTable(entries, v.headerSize);
    std::vector<std::vector<int>> indexRows;
    for (int y : storedRows) {
      std::vector<int> row;
      for (int x = 0; x < v.width; ++x) {
        const int index = IndexAt(x, y, v.width, entries);
        row.push_back(index);
        const auto c = PaletteColour(index);
        std::copy(c.begin(), c.end(), fixture.expected.ScanLine(y) + 3 * x);
      }
      indexRows.push_back(row);
    }
    if (v.compression == kRle8 || v.compression == kRle4) {
      data = EncodeRle(indexRows, v.compression == kRle4);
    } else {
      for (const std::vector<int>& row : indexRows) {
        std::vector<uint8_t> packed(rowBytes, 0);
        for (int x = 0; x < v.width; ++x) {
          // Pixels fill a byte from its high bits: at 4 bits pixel 0 shifts by 4 and pixel 1 by 0.
          const int bit = x * v.bits;
          packed[size_t(bit / 8)] |= uint8_t(row[size_t(x)] << (8 - v.bits - bit % 8));
        }
        data.insert(data.end(), packed.begin(), packed.end());
      }
    }
  } else if (v.bits == 24) {
    for (int y : storedRows) {
      std::vector<uint8_t> row(rowBytes, 0);
      for (int x = 0; x < v.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const uint8_t value = uint8_t(ChannelAt(x, y, 2 - c, 255));  // stored blue first
          row[size_t(3 * x + c)] = value;
          fixture.expected.ScanLine(y)[3 * x + c] = value;
        }
      }
      data.insert(data.end(), row.begin(), row.end());
    }
  } else {
    const bool declared = v.compression == kBitfields || v.compression == kAlphaBitfields;
    std::array<uint32_t, 4> masks = v.bits == 16 ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                                 : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
    if (declared) masks = v.masks;
    // A 40-byte header has no mask fields, so the masks follow it in front of the pixels; Assemble
    // puts them into the longer headers itself.
    if (v.headerSize == 40 && v.compression == kBitfields) {
      for (size_t i = 0; i < 3; ++i) Append32(tail, masks[i]);
    } else if (v.headerSize == 40 && v.compression == kAlphaBitfields) {
      for (size_t i = 0; i < 4; ++i) Append32(tail, masks[i]);
    }
    const uint32_t used = masks[0] | masks[1] | masks[2] | masks[3];
    for (int y : storedRows) {
      std::vector<uint8_t> row;
      for (int x = 0; x < v.width; ++x) {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
          const uint32_t mask = masks[size_t(c)];
          if (mask == 0) continue;
          // Gives the channel's largest value, provided the mask is one run of bits: 0x03E0 has
          // five zeros below it and gives 31.
          const uint64_t max = (uint64_t(mask) >> std::countr_zero(mask));
          const uint32_t value = ChannelAt(x, y, c, max);
          pixel |= uint32_t(uint64_t(value) << std::countr_zero(mask));
          if (c < 3) fixture.expected.ScanLine(y)[3 * x + (2 - c)] = Widened(value, max);
        }
        for (int c = 0; c < 3; ++c) {
          if (masks[size_t(c)] == 0) fixture.expected.ScanLine(y)[3 * x + (2 - c)] = 0;
        }
        // Bits no mask names hold junk the reader must ignore.
        const uint32_t unused = ~used & (v.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu);
        // In 5-5-5 the free bit is 0x8000, which this sets for odd x and clears for even x.
        pixel |= unused & (x % 2 ? 0xA5A5A5A5u : 0x5A5A5A5Au);
        if (v.bits == 16) {
          Append16(row, pixel);
        } else {
          Append32(row, pixel);
        }
      }
      row.resize(rowBytes, 0);
      data.insert(data.end(), row.begin(), row.end());
    }
  }
  tail.insert(tail.end(), size_t(v.gap), 0xEE);
  fixture.bytes = Assemble(v, colorsUsed, tail, data, fixture.dataOffset);
  return fixture;
}

std::vector<uint8_t> MakeBmpWithData(int width, int height, int bits, uint32_t compression,
                                     int paletteEntries, const std::vector<uint8_t>& data) {
  TBmpVariant v;
  v.width = width;
  v.height = height;
  v.bits = compression == kRle8 ? 8 : compression == kRle4 ? 4 : bits;
  v.compression = compression;
  // The table and the header's count both follow paletteEntries. Nothing compares data with the
  // size claimed, so a caller can pass a stream that is too short.
  std::vector<uint8_t> tail = ColourTable(paletteEntries, 40);
  uint32_t offset = 0;
  return Assemble(v, uint32_t(paletteEntries), tail, data, offset);
}
