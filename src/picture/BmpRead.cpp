// The BMP reader: Windows and OS/2 bitmap files into a 24-bit TBitmap.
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
#include "picture/TBitmap.h"
#include "platform/DirectorySearch.h"
#include "platform/Exception.h"
#include "platform/Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void NotValid() { throw Exception("Bitmap image is not valid"); }
[[noreturn]] void ReadError() { throw Exception("Stream read error"); }

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Where the bytes come from: a file read as it goes, or bytes in memory. Every read
// that the source cannot satisfy is a file that ends early.
class TBmpInput {
 public:
  virtual ~TBmpInput() = default;
  uint64_t Size() const { return size_; }
  uint64_t Position() const { return position_; }
  void Read(uint8_t* target, size_t count) {
    if (count > size_ - position_) ReadError();
    DoRead(target, count);
    position_ += count;
  }
  void Seek(uint64_t position) {
    if (position > size_) ReadError();
    DoSeek(position);
    position_ = position;
  }
  // The next count bytes: in place for memory, read into storage for a file.
  virtual const uint8_t* Take(size_t count, std::vector<uint8_t>& storage) = 0;

 protected:
  virtual void DoRead(uint8_t* target, size_t count) = 0;
  virtual void DoSeek(uint64_t position) = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

class TMemoryInput : public TBmpInput {
 public:
  TMemoryInput(const uint8_t* data, size_t size) : data_(data) { size_ = size; }
  const uint8_t* Take(size_t count, std::vector<uint8_t>&) override {
    if (count > size_ - position_) ReadError();
    const uint8_t* p = data_ + position_;
    position_ += count;
    return p;
  }

 protected:
  void DoRead(uint8_t* target, size_t count) override {
    if (count > 0) std::memcpy(target, data_ + position_, count);
  }
  void DoSeek(uint64_t) override {}

 private:
  const uint8_t* data_;
};

class TFileInput : public TBmpInput {
 public:
  explicit TFileInput(const std::string& path) {
    // Only a regular file (links followed) is opened: a directory, a FIFO or a
    // device put in a listed file's place would fail or block forever.
    // The check goes through the system's own calls with the name's bytes (on
    // Windows the ANSI ones), as the open below does.
    if (!IsRegularFile(path)) {
      throw Exception("Cannot open file " + path);
    }
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) throw Exception("Cannot open file " + path);
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    if (!file_ || end < 0) ReadError();
    file_.seekg(0, std::ios::beg);
    size_ = uint64_t(end);
  }
  const uint8_t* Take(size_t count, std::vector<uint8_t>& storage) override {
    if (storage.size() < count) storage.resize(count);
    Read(storage.data(), count);
    return storage.data();
  }

 protected:
  void DoRead(uint8_t* target, size_t count) override {
    file_.read(reinterpret_cast<char*>(target), std::streamsize(count));
    if (size_t(file_.gcount()) != count) ReadError();  // the file shrank under us
  }
  void DoSeek(uint64_t position) override {
    file_.seekg(std::streamoff(position), std::ios::beg);
    if (!file_) ReadError();
  }

 private:
  std::ifstream file_;
};

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

struct THeader {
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

// Writes one pixel's three bytes; Put4 may also write the byte after them, which
// the caller overwrites with the next pixel.
inline void Put3(uint8_t* target, uint32_t colour) {
  target[0] = uint8_t(colour);
  target[1] = uint8_t(colour >> 8);
  target[2] = uint8_t(colour >> 16);
}
inline void Put4(uint8_t* target, uint32_t colour) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(target, &colour, 4);
  } else {
    Put3(target, colour);
  }
}

// count pixels of one colour, count > 0; writes nothing past them.
inline void Fill(uint8_t* target, int count, uint32_t colour) {
  for (int i = 0; i < count - 1; ++i) Put4(target + 3 * size_t(i), colour);
  Put3(target + 3 * size_t(count - 1), colour);
}

// Four pixels a, b, c, d (blue, green, red in the low bytes) as the three
// little-endian words of their 12 bytes.
struct TFourPixels {
  TFourPixels(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
      : w0(a | b << 24), w1(b >> 8 | c << 16), w2(c >> 16 | d << 8) {}
  uint32_t w0, w1, w2;
};

// The RLE codes' pixels where the row has room past them: the four-pixel
// pattern repeated over count pixels rounded up to a whole step (4 pixels, or
// 16 on the vector path), so that a run costs a step or two rather than a
// loop of unpredictable length. What lands past the run is overwritten by
// the codes that follow: the cursor only moves forward and every pixel of a
// row is written before the row ends.
inline void PutWords(uint8_t* target, const TFourPixels& four) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(target, &four.w0, 4);
    std::memcpy(target + 4, &four.w1, 4);
    std::memcpy(target + 8, &four.w2, 4);
  } else {
    for (int k = 0; k < 4; ++k) target[k] = uint8_t(four.w0 >> (8 * k));
    for (int k = 0; k < 4; ++k) target[4 + k] = uint8_t(four.w1 >> (8 * k));
    for (int k = 0; k < 4; ++k) target[8 + k] = uint8_t(four.w2 >> (8 * k));
  }
}

inline void RepeatPlain(uint8_t* target, int count, const TFourPixels& four) {
  for (int i = 0; i < count; i += 4) PutWords(target + 3 * size_t(i), four);
}

#ifdef VELMORA_SSSE3
VELMORA_TARGET_SSSE3 void RepeatSsse3(uint8_t* target, int count, const TFourPixels& four) {
  const int w0 = int(four.w0), w1 = int(four.w1), w2 = int(four.w2);
  const __m128i v0 = _mm_setr_epi32(w0, w1, w2, w0);
  const __m128i v1 = _mm_setr_epi32(w1, w2, w0, w1);
  const __m128i v2 = _mm_setr_epi32(w2, w0, w1, w2);
  for (int i = 0; i < count; i += 16) {
    uint8_t* out = target + 3 * size_t(i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), v2);
  }
}
#endif

// Palette formats, one row: indexes of `bits` bits from source into 24-bit pixels.
void ExpandIndexedRow(const uint8_t* source, uint8_t* target, int width, uint32_t bits,
                      const TPalette& palette) {
  uint32_t seen = 0;
  if (bits == 8) {
    const int last = width - 1;
    for (int x = 0; x < last; ++x) {
      const uint32_t colour = palette[source[x]];
      seen |= colour;
      Put4(target + 3 * size_t(x), colour);
    }
    const uint32_t colour = palette[source[last]];
    seen |= colour;
    Put3(target + 3 * size_t(last), colour);
  } else if (bits == 4) {
    for (int x = 0; x < width; ++x) {
      const uint8_t byte = source[x >> 1];
      const uint32_t colour = palette[(x & 1) ? (byte & 15) : (byte >> 4)];
      seen |= colour;
      Put3(target + 3 * size_t(x), colour);
    }
  } else {  // 1 bit
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = palette[(source[x >> 3] >> (7 - (x & 7))) & 1];
      seen |= colour;
      Put3(target + 3 * size_t(x), colour);
    }
  }
  if (seen & kBadIndex) NotValid();
}

// 1-bit rows through a table: each byte of the file gives the 24 bytes of its
// 8 pixels at once. Only made when both palette entries exist; a one-colour
// table goes through ExpandIndexedRow, which refuses the missing index.
class TOneBitRows {
 public:
  explicit TOneBitRows(const TPalette& palette) {
    for (int byte = 0; byte < 256; ++byte) {
      uint8_t* pixels = table_[size_t(byte)].data();
      for (int k = 0; k < 8; ++k) Put3(pixels + 3 * k, palette[size_t((byte >> (7 - k)) & 1)]);
    }
  }
  void Expand(const uint8_t* source, uint8_t* target, int width) const {
    const int whole = width / 8;
    for (int i = 0; i < whole; ++i) std::memcpy(target + 24 * size_t(i), table_[source[i]].data(), 24);
    if (width % 8 != 0) {
      std::memcpy(target + 24 * size_t(whole), table_[source[whole]].data(), 3 * size_t(width % 8));
    }
  }

 private:
  std::array<std::array<uint8_t, 24>, 256> table_;
};

// 32-bit pixels blue, green, red, unused into 24-bit ones: the first three
// bytes of each.
void CopyStandard32Plain(const uint8_t* source, uint8_t* target, int width) {
  for (int x = 0; x + 1 < width; ++x) std::memcpy(target + 3 * size_t(x), source + 4 * size_t(x), 4);
  std::memcpy(target + 3 * size_t(width - 1), source + 4 * size_t(width - 1), 3);
}

#ifdef VELMORA_SSSE3
// The first three bytes of each of the 4 pixels at p, in the low 12 bytes.
VELMORA_TARGET_SSSE3 inline __m128i PackFour(const uint8_t* p) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pack);
}

// 16 pixels a step: four shuffles pack 64 bytes into 48.
VELMORA_TARGET_SSSE3 void CopyStandard32Ssse3(const uint8_t* source, uint8_t* target, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8_t* in = source + 4 * size_t(x);
    const __m128i a = PackFour(in), b = PackFour(in + 16), c = PackFour(in + 32), d = PackFour(in + 48);
    uint8_t* out = target + 3 * size_t(x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                     _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  if (x < width) CopyStandard32Plain(source + 4 * size_t(x), target + 3 * size_t(x), width - x);
}
#endif

void CopyStandard32(const uint8_t* source, uint8_t* target, int width) {
#ifdef VELMORA_SSSE3
  if (UseSsse3()) {
    CopyStandard32Ssse3(source, target, width);
    return;
  }
#endif
  CopyStandard32Plain(source, target, width);
}

// One channel of a bit-field pixel, widened to 8 bits.
class TChannel {
 public:
  explicit TChannel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const uint64_t max = (uint64_t(1) << width) - 1;
    if (width <= 16) {
      table_.resize(size_t(max) + 1);
      for (uint64_t v = 0; v <= max; ++v) table_[v] = Widen(v, max);
    } else {
      max_ = max;
    }
  }
  uint8_t Get(uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Widen(v, max_) : table_[v];
  }

 private:
  // round(v * 255 / max); max is odd, so there is never a tie.
  static uint8_t Widen(uint64_t v, uint64_t max) { return uint8_t((v * 510 + max) / (2 * max)); }
  uint32_t mask_;
  int shift_ = 0;
  uint64_t max_ = 1;
  std::vector<uint8_t> table_;
};

bool IsOneRun(uint32_t mask) {
  if (mask == 0) return true;
  const uint64_t run = uint64_t(mask) >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

void CheckMasks(const std::array<uint32_t, 3>& masks, uint32_t bits) {
  const uint32_t all = masks[0] | masks[1] | masks[2];
  if (all == 0) NotValid();
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) NotValid();
  if (bits == 16 && (all & 0xFFFF0000u)) NotValid();
  for (uint32_t mask : masks) {
    if (!IsOneRun(mask)) NotValid();
  }
}

THeader ReadHeader(TBmpInput& in, TPalette& palette) {
  THeader header;
  uint8_t file[14];
  if (in.Size() < 2) NotValid();
  in.Read(file, 2);
  if (file[0] != 'B' || file[1] != 'M') NotValid();
  in.Read(file + 2, 12);
  header.dataOffset = Le32(file + 10);

  uint8_t info[124] = {};
  in.Read(info, 4);
  header.headerSize = Le32(info);
  switch (header.headerSize) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      NotValid();
  }
  in.Read(info + 4, header.headerSize - 4);
  const bool os2v1 = header.headerSize == 12;
  const bool os2v2 = header.headerSize == 16 || header.headerSize == 64;

  int64_t width;
  int64_t height;
  uint32_t planes;
  uint32_t colorsUsed = 0;
  if (os2v1) {
    width = Le16(info + 4);
    height = Le16(info + 6);
    planes = Le16(info + 8);
    header.bits = Le16(info + 10);
  } else {
    width = int32_t(Le32(info + 4));
    height = int32_t(Le32(info + 8));
    planes = Le16(info + 12);
    header.bits = Le16(info + 14);
    header.compression = Le32(info + 16);  // zero in a 16-byte header
    colorsUsed = Le32(info + 32);
  }
  if (planes != 1 || width <= 0 || height == 0) NotValid();
  header.topDown = height < 0;
  height = height < 0 ? -height : height;

  const uint32_t bits = header.bits;
  const bool rle = header.compression == kBiRle8 || header.compression == kBiRle4;
  switch (header.compression) {
    case kBiRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) NotValid();
      break;
    case kBiRle8:
      if (bits != 8) NotValid();
      break;
    case kBiRle4:
      if (bits != 4) NotValid();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (os2v2 || (bits != 16 && bits != 32)) NotValid();  // OS/2: Huffman 1D
      break;
    default:
      NotValid();  // JPEG, PNG, OS/2 RLE24, unknown
  }
  if (rle && header.topDown) NotValid();

  TBitmap::CheckSize(width, height);  // 64 bits: a height of -2^31 is named as it is
  header.width = int(width);
  header.height = int(height);

  if (header.compression == kBiBitfields || header.compression == kBiAlphaBitfields) {
    if (header.headerSize == 40) {
      uint8_t masks[16];
      in.Read(masks, header.compression == kBiBitfields ? 12 : 16);
      for (int i = 0; i < 3; ++i) header.masks[i] = Le32(masks + 4 * i);
    } else {
      for (int i = 0; i < 3; ++i) header.masks[i] = Le32(info + 40 + 4 * i);
    }
    CheckMasks(header.masks, bits);
  } else if (bits == 16) {
    header.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (bits == 32) {
    header.masks = {0xFF0000, 0xFF00, 0xFF};
  }
  if (header.dataOffset < in.Position()) NotValid();

  if (bits <= 8) {
    const uint32_t entrySize = os2v1 ? 3 : 4;
    uint64_t entries = colorsUsed != 0 ? colorsUsed : (uint64_t(1) << bits);
    if (entries > (uint64_t(1) << bits)) NotValid();
    if (os2v1 || header.headerSize == 16) {
      // No count in these headers: the table ends where the pixels begin.
      const uint64_t room = (header.dataOffset - in.Position()) / entrySize;
      entries = std::min(entries, room);
      if (entries == 0) NotValid();
    }
    uint8_t table[256 * 4];
    in.Read(table, size_t(entries * entrySize));
    palette.fill(kBadIndex);
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* entry = table + i * entrySize;
      palette[i] = uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16);
    }
  }
  in.Seek(header.dataOffset);
  return header;
}

TBitmap ReadUncompressed(TBmpInput& in, const THeader& header, const TPalette& palette) {
  const int width = header.width;
  const int height = header.height;
  const uint64_t rowBytes = ((uint64_t(width) * header.bits + 31) / 32) * 4;
  if (rowBytes * uint64_t(height) > in.Size() - in.Position()) ReadError();  // before allocating

  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  const size_t pixelBytes = size_t(width) * 3;
  const auto rowAt = [&](int i) { return bitmap.ScanLine(header.topDown ? i : height - 1 - i); };

  if (header.bits == 24) {
    // The stored row is the bitmap's row, padding included: read straight into it.
    if (header.topDown) {
      in.Read(bitmap.ScanLine(0), size_t(rowBytes) * size_t(height));
    } else {
      for (int i = 0; i < height; ++i) in.Read(rowAt(i), size_t(rowBytes));
    }
    if (bitmap.Stride() != pixelBytes) {
      for (int y = 0; y < height; ++y) {
        std::memset(bitmap.ScanLine(y) + pixelBytes, 0, bitmap.Stride() - pixelBytes);
      }
    }
    return bitmap;
  }

  // Other depths: read blocks of whole rows and convert each.
  std::vector<uint8_t> storage;
  // 1-bit through a table where both colours exist.
  std::unique_ptr<TOneBitRows> oneBit;
  if (header.bits == 1 && !(palette[0] & kBadIndex) && !(palette[1] & kBadIndex)) {
    oneBit = std::make_unique<TOneBitRows>(palette);
  }
  // 32 bits whose masks are whole bytes (the standard blue, green, red and
  // their like) are byte copies: the byte of each channel, no widening.
  std::array<int, 3> byteOf{-1, -1, -1};  // blue, green, red
  bool wholeBytes = header.bits == 32;
  for (int c = 0; c < 3 && wholeBytes; ++c) {
    const uint32_t mask = header.masks[size_t(2 - c)];
    const int shift = mask == 0 ? 0 : std::countr_zero(mask);
    wholeBytes = mask != 0 && shift % 8 == 0 && mask == (0xFFu << shift);
    byteOf[size_t(c)] = shift / 8;
  }
  const bool standard32 = wholeBytes && byteOf == std::array<int, 3>{0, 1, 2};
  const int rowsPerBlock = int(std::clamp<uint64_t>((uint64_t(1) << 20) / rowBytes, 1, uint64_t(height)));
  std::array<TChannel, 3> channels{TChannel(header.masks[2]), TChannel(header.masks[1]),
                                   TChannel(header.masks[0])};  // blue, green, red
  for (int first = 0; first < height; first += rowsPerBlock) {
    const int rows = std::min(rowsPerBlock, height - first);
    const uint8_t* block = in.Take(size_t(rowBytes) * size_t(rows), storage);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* source = block + size_t(r) * size_t(rowBytes);
      uint8_t* target = rowAt(first + r);
      if (oneBit != nullptr) {
        oneBit->Expand(source, target, width);
      } else if (header.bits <= 8) {
        ExpandIndexedRow(source, target, width, header.bits, palette);
      } else if (standard32) {
        CopyStandard32(source, target, width);
      } else if (wholeBytes) {
        for (int x = 0; x < width; ++x) {
          const uint8_t* pixel = source + 4 * size_t(x);
          for (int c = 0; c < 3; ++c) target[3 * size_t(x) + size_t(c)] = pixel[byteOf[size_t(c)]];
        }
      } else if (header.bits == 16) {
        for (int x = 0; x < width; ++x) {
          const uint32_t pixel = Le16(source + 2 * size_t(x));
          for (int c = 0; c < 3; ++c) target[3 * size_t(x) + size_t(c)] = channels[size_t(c)].Get(pixel);
        }
      } else {
        for (int x = 0; x < width; ++x) {
          const uint32_t pixel = Le32(source + 4 * size_t(x));
          for (int c = 0; c < 3; ++c) target[3 * size_t(x) + size_t(c)] = channels[size_t(c)].Get(pixel);
        }
      }
    }
  }
  return bitmap;
}

TBitmap ReadRle(TBmpInput& in, const THeader& header, const TPalette& palette) {
  const int width = header.width;
  const int height = header.height;
  const size_t size = size_t(in.Size() - in.Position());
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels > std::max<uint64_t>(uint64_t(1) << 20, 256 * uint64_t(size))) NotValid();
  std::vector<uint8_t> storage;
  const uint8_t* stream = in.Take(size, storage);

  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  const bool rle4 = header.compression == kBiRle4;
  // With every index of the format in the table, no index needs checking, and
  // whole steps of pixels may be written from indexes read past a run's end.
  bool fullTable = true;
  for (int i = 0; i < (rle4 ? 16 : 256); ++i) fullTable = fullTable && !(palette[size_t(i)] & kBadIndex);
  const bool vector = UseSsse3();
  const int step = vector ? 16 : 4;
  const auto colour = [&](uint32_t index) {
    const uint32_t c = palette[index];
    if (c & kBadIndex) NotValid();
    return c;
  };
  // The cursor only moves forward (rows from the bottom, left to right), so the
  // pixels a code skips are never written later: they get index 0 (which always
  // exists) as they are skipped, and every pixel is written exactly once.
  int x = 0;
  int y = 0;  // counted from the bottom row
  const auto target = [&] { return bitmap.ScanLine(height - 1 - y) + 3 * size_t(x); };
  // count pixels at the cursor from a four-pixel pattern; a whole number of
  // steps where the row has room, exactly count pixels otherwise.
  const auto repeat = [&](uint8_t* out, int count, const TFourPixels& four, uint32_t first, uint32_t second) {
    if (x + (count + step - 1) / step * step <= width) {
#ifdef VELMORA_SSSE3
      if (vector) {
        RepeatSsse3(out, count, four);
        return;
      }
#endif
      RepeatPlain(out, count, four);
      return;
    }
    for (int i = 0; i < count - 1; ++i) Put4(out + 3 * size_t(i), (i & 1) ? second : first);
    Put3(out + 3 * size_t(count - 1), ((count - 1) & 1) ? second : first);
  };
  const auto skipTo = [&](int toX, int toY) {
    for (int row = y; row <= toY && row < height; ++row) {
      const int from = row == y ? x : 0;
      const int to = row == toY ? toX : width;
      if (to > from) Fill(bitmap.ScanLine(height - 1 - row) + 3 * size_t(from), to - from, palette[0]);
    }
    x = toX;
    y = toY;
  };
  size_t p = 0;
  for (;;) {
    if (size - p < 2) {
      if (y >= height) break;  // every row ended; the end-of-picture code is missing
      ReadError();
    }
    const int count = stream[p];
    const uint8_t value = stream[p + 1];
    p += 2;
    if (count > 0) {
      if (y >= height) NotValid();
      const int kept = std::min(count, width - x);  // the rest passes the row end: dropped
      if (kept > 0) {
        uint8_t* out = target();
        if (rle4) {
          const uint32_t a = colour(value >> 4), b = kept > 1 ? colour(value & 15) : a;
          repeat(out, kept, TFourPixels(a, b, a, b), a, b);
        } else {
          const uint32_t c = colour(value);
          repeat(out, kept, TFourPixels(c, c, c, c), c, c);
        }
        x += kept;
      }
    } else if (value == 0) {  // end of line
      if (y >= height) NotValid();
      skipTo(0, y + 1);
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta
      if (size - p < 2) ReadError();
      const int toX = x + stream[p];
      const int toY = y + stream[p + 1];
      p += 2;
      if (toY > height) NotValid();
      // Past the row end: the rest of that row is dropped.
      skipTo(std::min(toX, width), toY);
    } else {  // absolute run
      const int run = value;
      const size_t bytes = rle4 ? size_t(run + 1) / 2 : size_t(run);
      if (size - p < bytes) ReadError();
      if (y >= height) NotValid();
      const int kept = std::min(run, width - x);  // as for a run: past the row end is dropped
      if (kept > 0) {
        // Each pixel's 4-byte store reaches into the next, which overwrites it;
        // the last one is 3 bytes. An index beyond the table is refused once the
        // run is written (the bitmap is dropped then).
        uint8_t* out = target();
        const uint8_t* indexes = stream + p;
        uint32_t seen = 0;
        const int whole = (kept + 3) / 4 * 4;  // pixels in steps of 4
        const size_t read = rle4 ? size_t(whole) / 2 : size_t(whole);
        if (fullTable && x + whole < width && read <= size - p) {
          // Steps of 4 pixels of 4-byte stores: the last reaches one byte into
          // the pixel after the step, which the row still has.
          for (int i = 0; i < whole; i += 4) {
            uint32_t c[4];
            for (int k = 0; k < 4; ++k) {
              c[k] = rle4 ? palette[((i + k) & 1) ? (indexes[(i + k) / 2] & 15) : (indexes[(i + k) / 2] >> 4)]
                          : palette[indexes[i + k]];
            }
            PutWords(out + 3 * size_t(i), TFourPixels(c[0], c[1], c[2], c[3]));
          }
        } else if (rle4) {
          for (int i = 0; i < kept - 1; ++i) {
            const uint32_t c = palette[(i & 1) ? (indexes[i / 2] & 15) : (indexes[i / 2] >> 4)];
            seen |= c;
            Put4(out + 3 * size_t(i), c);
          }
          const int i = kept - 1;
          const uint32_t c = palette[(i & 1) ? (indexes[i / 2] & 15) : (indexes[i / 2] >> 4)];
          seen |= c;
          Put3(out + 3 * size_t(i), c);
        } else {
          for (int i = 0; i < kept - 1; ++i) {
            const uint32_t c = palette[indexes[i]];
            seen |= c;
            Put4(out + 3 * size_t(i), c);
          }
          const uint32_t c = palette[indexes[kept - 1]];
          seen |= c;
          Put3(out + 3 * size_t(kept - 1), c);
        }
        if (seen & kBadIndex) NotValid();
      }
      x += kept;
      p += std::min(bytes + (bytes & 1), size - p);
    }
  }
  skipTo(0, height);  // the rest of the picture
  return bitmap;
}

TBitmap Decode(TBmpInput& in) {
  TPalette palette;
  const THeader header = ReadHeader(in, palette);
  if (header.compression == kBiRle8 || header.compression == kBiRle4) return ReadRle(in, header, palette);
  return ReadUncompressed(in, header, palette);
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& path) {
  TFileInput in(path);
  *this = Decode(in);
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
  TMemoryInput in(data, size);
  *this = Decode(in);
}
