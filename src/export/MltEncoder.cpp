// The MLT file: 8 x 1 multicolour screen data, no header. With W x H pixels
// and C = floor(W / 8) whole cells per row (the W mod 8 pixels right of the
// last cell are not written):
//
//   offset     size    content
//   0          H * C   bitmap bytes, row 0 cells 0..C-1, then row 1, ...
//   H * C      H * C   attribute bytes, same order
//
// A cell's value is the first (blue) byte of each pixel; m and M are the
// cell's minimum and maximum. Bitmap byte: bit 7 is the leftmost pixel, a bit
// is 1 where the pixel equals M. Attribute byte: bits 0-2 m >> 5 (ink), bits
// 3-5 M >> 5 (paper), bit 6 the bright bit, bit 7 0.
//
// One pass over the preview: the bitmap bytes go to the sink a row at a time,
// top to bottom, and the attribute half (1/24 of the preview's bytes) is held
// until the last row is read.
#include "export/Encoders.h"
#include "platform/Simd.h"

#include <algorithm>
#include <vector>

namespace {

// Bit-reversed bytes: movemask puts the leftmost pixel in bit 0, the file
// wants it in bit 7.
struct TReversed {
  uint8_t table[256];
  constexpr TReversed() : table() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int k = 0; k < 8; ++k) r |= ((i >> k) & 1) << (7 - k);
      table[i] = uint8_t(r);
    }
  }
};
constexpr TReversed kReversed;

// The cell of 8 pixels at p (24 bytes).
void EncodeCell(const uint8_t* p, uint8_t bright, uint8_t* bitmap, uint8_t* attribute) {
  uint8_t low = p[0];
  uint8_t high = p[0];
  for (int k = 1; k < 8; ++k) {
    low = std::min(low, p[3 * k]);
    high = std::max(high, p[3 * k]);
  }
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) bits |= unsigned(p[3 * k] == high) << (7 - k);
  *bitmap = uint8_t(bits);
  *attribute = uint8_t((low >> 5) | ((high >> 5) << 3) | bright);
}

void EncodeRowPlain(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                    uint8_t* attributes) {
  for (size_t c = 0; c < cells; ++c) EncodeCell(pixels + 24 * c, bright, bitmap + c, attributes + c);
}

#ifdef VELMORA_SSSE3
// Every byte of each 8-byte half becomes that half's maximum (or minimum):
// three rotate-and-combine steps within the 64-bit lanes.
VELMORA_TARGET_SSSE3 inline __m128i LaneMax(__m128i v) {
  v = _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 8), _mm_slli_epi64(v, 56)));
  v = _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 16), _mm_slli_epi64(v, 48)));
  return _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 32), _mm_slli_epi64(v, 32)));
}
VELMORA_TARGET_SSSE3 inline __m128i LaneMin(__m128i v) {
  v = _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 8), _mm_slli_epi64(v, 56)));
  v = _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 16), _mm_slli_epi64(v, 48)));
  return _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 32), _mm_slli_epi64(v, 32)));
}

// Two cells per step, straight from the 48 bytes of their 16 pixels.
VELMORA_TARGET_SSSE3 void EncodeRowSsse3(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                                         uint8_t* attributes) {
  const __m128i ink = _mm_set1_epi8(0x07);
  const __m128i paper = _mm_set1_epi8(0x38);
  const __m128i brights = _mm_set1_epi8(char(bright));
  size_t c = 0;
  for (; c + 2 <= cells; c += 2) {
    const __m128i v = GatherFirstBytes(pixels + 24 * c);
    const __m128i high = LaneMax(v);
    const __m128i low = LaneMin(v);
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, high)));
    bitmap[c] = kReversed.table[mask & 0xFF];
    bitmap[c + 1] = kReversed.table[mask >> 8];
    // Per byte (m >> 5) | (M >> 5) << 3: the 16-bit shifts move bits across
    // bytes, which the masks clear.
    const __m128i attribute = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(low, 5), ink),
                                                        _mm_and_si128(_mm_srli_epi16(high, 2), paper)),
                                           brights);
    attributes[c] = uint8_t(_mm_cvtsi128_si32(attribute));
    attributes[c + 1] = uint8_t(_mm_extract_epi16(attribute, 4));
  }
  EncodeRowPlain(pixels + 24 * c, cells - c, bright, bitmap + c, attributes + c);
}
#endif

}  // namespace

void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const int width = preview.Width();
  const int height = preview.Height();
  const size_t cells = width >= 8 ? size_t(width / 8) : 0;
  if (cells == 0 || height <= 0) return;
  const uint8_t bright = brightBit ? 0x40 : 0x00;
  const bool vector = UseSsse3();
  std::vector<uint8_t> row(cells);
  std::vector<uint8_t> attributes(cells * size_t(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* attributeRow = attributes.data() + size_t(y) * cells;
#ifdef VELMORA_SSSE3
    if (vector) {
      EncodeRowSsse3(preview.ScanLine(y), cells, bright, row.data(), attributeRow);
      sink.Write(row.data(), row.size());
      continue;
    }
#else
    (void)vector;
#endif
    EncodeRowPlain(preview.ScanLine(y), cells, bright, row.data(), attributeRow);
    sink.Write(row.data(), row.size());
  }
  sink.Write(attributes.data(), attributes.size());
}
