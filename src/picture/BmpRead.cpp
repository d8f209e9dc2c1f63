// The BMP reader's pixel decoders: uncompressed rows of every depth and the RLE
// streams (the format and the decisions in BmpRead.h).
#include "picture/BmpRead.h"
#include "picture/Bytes.h"
#include "platform/Simd.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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
  if (seen & kBadIndex) ThrowNotValid();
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

// A 24-bit picture of at least this many bytes of rows is read by the input's
// pool, in bands of about kBandBytes.
constexpr uint64_t kPoolReadBytes = uint64_t(8) << 20;
constexpr size_t kBandBytes = size_t(1) << 20;

// The stored rows (padding included) straight into the bitmap's rows, band by
// band on the input's pool, so that each band's pages are first touched (and
// made by the system) on the thread that fills them. False, having read
// nothing, when there is no pool or the rows are few: the caller reads them.
bool ReadRowsOnPool(TPictureInput& in, TBitmap& bitmap, size_t rowBytes, bool topDown) {
  const int height = bitmap.Height();
  const uint64_t bytes = uint64_t(rowBytes) * uint64_t(height);
  if (!in.pool || bytes < kPoolReadBytes) return false;
  TWorkerPool* pool = in.pool();
  if (pool == nullptr || pool->Threads() < 2) return false;
  const uint64_t start = in.Position();
  const int rowsPerBand = int(std::max<size_t>(1, kBandBytes / rowBytes));
  const int bands = int((int64_t(height) + rowsPerBand - 1) / rowsPerBand);
  std::atomic<bool> failed{false};
  auto band = [&](int b) {
    const int first = b * rowsPerBand;
    const int last = std::min(height, first + rowsPerBand);
    const uint64_t at = start + uint64_t(first) * rowBytes;
    const size_t rows = size_t(last - first);
    const bool read = topDown ? in.ReadAt(at, bitmap.ScanLine(first), rows * rowBytes)
                              : in.ReadRowsAt(at, rowBytes, bitmap.ScanLine(height - 1 - first),
                                              -ptrdiff_t(bitmap.Stride()), rows);
    if (!read) failed = true;
  };
  pool->Run(bands, band);
  if (failed) ThrowReadError();  // the file shrank under us
  in.Seek(start + bytes);
  return true;
}

TBitmap ReadUncompressed(TPictureInput& in, const TBmpHeader& header, const TPalette& palette) {
  const int width = header.width;
  const int height = header.height;
  const uint64_t rowBytes = ((uint64_t(width) * header.bits + 31) / 32) * 4;
  if (rowBytes * uint64_t(height) > in.Size() - in.Position()) ThrowReadError();  // before allocating

  // 24-bit rows are read whole, padding and all, and their padding zeroed
  // after: no page of the bitmap is touched before its row is read.
  TBitmap bitmap = header.bits == 24 ? TBitmap::ForOverwriteWithPadding(width, height)
                                     : TBitmap::ForOverwrite(width, height);
  const size_t pixelBytes = size_t(width) * 3;
  const auto rowAt = [&](int i) { return bitmap.ScanLine(header.topDown ? i : height - 1 - i); };

  if (header.bits == 24) {
    // The stored row is the bitmap's row, padding included: read straight into it.
    if (!ReadRowsOnPool(in, bitmap, size_t(rowBytes), header.topDown)) {
      if (header.topDown) {
        in.Read(bitmap.ScanLine(0), size_t(rowBytes) * size_t(height));
      } else {
        in.ReadRows(size_t(rowBytes), rowAt(0), -ptrdiff_t(bitmap.Stride()), size_t(height));
      }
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

TBitmap ReadRle(TPictureInput& in, const TBmpHeader& header, const TPalette& palette) {
  const int width = header.width;
  const int height = header.height;
  const size_t size = size_t(in.Size() - in.Position());
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels > std::max<uint64_t>(uint64_t(1) << 20, 256 * uint64_t(size))) ThrowNotValid();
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
    if (c & kBadIndex) ThrowNotValid();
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
      ThrowReadError();
    }
    const int count = stream[p];
    const uint8_t value = stream[p + 1];
    p += 2;
    if (count > 0) {
      if (y >= height) ThrowNotValid();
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
      if (y >= height) ThrowNotValid();
      skipTo(0, y + 1);
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta
      if (size - p < 2) ThrowReadError();
      const int toX = x + stream[p];
      const int toY = y + stream[p + 1];
      p += 2;
      if (toY > height) ThrowNotValid();
      // Past the row end: the rest of that row is dropped.
      skipTo(std::min(toX, width), toY);
    } else {  // absolute run
      const int run = value;
      const size_t bytes = rle4 ? size_t(run + 1) / 2 : size_t(run);
      if (size - p < bytes) ThrowReadError();
      if (y >= height) ThrowNotValid();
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
        if (seen & kBadIndex) ThrowNotValid();
      }
      x += kept;
      p += std::min(bytes + (bytes & 1), size - p);
    }
  }
  skipTo(0, height);  // the rest of the picture
  return bitmap;
}
}  // namespace

TBitmap ReadBmp(TPictureInput& in) {
  const TBmpFields fields = ParseBmpHeader(in);
  TBmpHeader header = ValidateBmpHeader(fields, TPictureLimits{});
  TPalette palette;
  ReadBmpTables(in, fields, header, palette);
  if (header.compression == kBiRle8 || header.compression == kBiRle4) return ReadRle(in, header, palette);
  return ReadUncompressed(in, header, palette);
}

void TBitmap::LoadFromFile(const std::string& path) {
  TFileInput in(path);
  *this = ReadBmp(in);
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
  TMemoryInput in(data, size);
  *this = ReadBmp(in);
}
