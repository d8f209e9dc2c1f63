// The BMP reader: Windows and OS/2 bitmap files into a 24-bit TBitmap. The
// header is parsed, then validated against the limits passed in, then its
// tables are read (BmpHeader.cpp); the pixel decoders are in BmpRead.cpp.
//
// All fields little-endian. File header, at 0:
//   0   2  "BM"
//   2   4  file size        ignored (often wrong in real files)
//   6   4  reserved         ignored
//   10  4  offset of the pixel data from the start of the file
// Information header, at 14; its first field is its size, which names the kind:
//   12        OS/2 1.x: +4 width u16, +6 height u16, +8 planes u16, +10 bits u16
//   16, 64    OS/2 2.x: the 40-byte layout (a 16-byte one ends after the bit count);
//             compressions 3 and 4 mean Huffman 1D and RLE24 here
//   40        +4 width i32, +8 height i32 (negative: rows stored top-down), +12 planes u16,
//             +14 bits u16, +16 compression u32, +20 image size (ignored), +24/+28 resolution
//             (ignored), +32 colours used, +36 colours important (ignored)
//   52, 56    40 + masks red, green, blue at +40, +44, +48 (+ alpha at +52)
//   108, 124  V4 / V5: 40 + the four masks, then colour space and profile (ignored)
// Masks of BI_BITFIELDS (3) and BI_ALPHABITFIELDS (6) under a 40-byte header: three or
// four u32 (red, green, blue, alpha) right after it. Masks are read only with those
// compressions; otherwise 16 bits are 5-5-5 and 32 bits are blue, green, red, unused.
// Colour table (1, 4, 8 bits), after the header and masks: "colours used" entries, or
// 2^bits when that is 0; 4 bytes each (blue, green, red, unused), 3 bytes under a
// 12-byte header. Headers without that field (12, 16) hold 2^bits entries, fewer when
// the pixel offset says the table ends earlier.
// Pixel rows: at the offset; bottom row first unless the height is negative; each row
// padded to a multiple of 4 bytes; pixels fill bytes from the most significant bit.
// RLE8 / RLE4 stream, byte pairs (n, v): n > 0 is a run of n pixels of index v (RLE4:
// the two nibbles of v alternately); n = 0 is an escape: v = 0 end of line, 1 end of
// picture, 2 delta (two bytes dx, dy follow: move right and up), v >= 3 an absolute run
// of v indexes (RLE4: nibbles), padded to an even number of bytes.
//
// Decisions (the format leaves these open):
// - A palette index beyond the colour table is refused ("Bitmap image is not valid"):
//   the file names no colour for it, and readers that accept it disagree on one.
// - Pixels an RLE stream never writes (skipped by a delta, an early end of line or of
//   picture) are palette index 0, as other readers give and the references show.
// - An RLE run or absolute run that passes its row end keeps the pixels inside the row
//   and drops the rest: a widely used image tool pads every row's stream that way when
//   the width is not a multiple of 4, and common readers accept it. A delta that passes
//   the row end is cut there the same way: what follows on that row is dropped, never
//   wrapped into the next. Still refused: a run or end of line after the last row, a
//   delta below the last row (it leaves the picture), and RLE with rows top-down; the
//   format allows none of them.
// - An RLE stream that ends before every row has ended is a file that ends early.
// - Memory: an uncompressed picture must have all its rows in the file before its
//   pixels are allocated. An RLE stream of n bytes is accepted for at most
//   max(2^20, 256 n) pixels: its densest code writes 255 pixels with 2 bytes, so this
//   leaves room for skipped areas while a tiny file can never claim a huge picture.
// - Refused as not valid: headers of other sizes, planes other than 1, zero or negative
//   width, zero height, 2 or 64 bits, JPEG or PNG inside, OS/2 Huffman and RLE24, RLE
//   with the wrong bit count, a colours-used count above 2^bits, a pixel offset inside
//   the headers, colour masks that are not one run of bits each, overlap each other,
//   are all three zero, or reach beyond 16 bits in a 16-bit picture. One zero colour
//   mask gives that channel 0 (the file says it has none); the alpha mask is ignored.
// - Limits: TBitmap's size limit is checked before anything is allocated, with its
//   own message.
// - Channels of n bits are widened to round(v * 255 / (2^n - 1)), so full scale is 255.
// - The file size field and the image size field are ignored; the real file size counts.
#pragma once

#include "picture/Format.h"
#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// The headers' fields as the file holds them, nothing checked but the kind.
struct TBmpFields {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows top-down
  uint32_t planes = 0;
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  std::array<uint32_t, 3> headerMasks{};  // red, green, blue inside headers of 52 bytes and more
};

// A header that passed validation.
struct TBmpHeader {
  uint32_t headerSize = 0;
  uint32_t dataOffset = 0;
  int width = 0;
  int height = 0;  // rows, positive
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  std::array<uint32_t, 3> masks{};  // red, green, blue
};

// Palette as a lookup: blue, green, red in the low three bytes; kBadIndex marks an
// index beyond the colour table.
constexpr uint32_t kBadIndex = 0x01000000;
using TPalette = std::array<uint32_t, 256>;

// The file header and the information header, from the start; "Bitmap image is
// not valid" for a signature or a header size that is not BMP's.
TBmpFields ParseBmpHeader(TPictureInput& in);
// Every rule of the format on the fields, and the size limits.
TBmpHeader ValidateBmpHeader(const TBmpFields& fields, const TPictureLimits& limits);
// The colour masks and the colour table after the headers; leaves the input at
// the pixel data.
void ReadBmpTables(TPictureInput& in, const TBmpFields& fields, TBmpHeader& header, TPalette& palette);

bool IsBmpSignature(const uint8_t* start, size_t size);
std::optional<TPictureSize> BmpSize(TPictureInput& in);
TBitmap ReadBmp(TPictureInput& in);
