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
// Rows go to the sink one at a time, in plain top-to-bottom order.
#include "export/Encoders.h"
#include "export/GrayValues.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_MLT_SSE2 1
#endif

namespace {

// Bit-reversed bytes: SSE2's movemask puts the leftmost pixel in bit 0, the
// file wants it in bit 7.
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

#ifdef VELMORA_MLT_SSE2
// Every byte of each 8-byte half becomes that half's maximum (or minimum):
// three rotate-and-combine steps within the 64-bit lanes.
inline __m128i LaneMax(__m128i v) {
  v = _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 8), _mm_slli_epi64(v, 56)));
  v = _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 16), _mm_slli_epi64(v, 48)));
  return _mm_max_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 32), _mm_slli_epi64(v, 32)));
}
inline __m128i LaneMin(__m128i v) {
  v = _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 8), _mm_slli_epi64(v, 56)));
  v = _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 16), _mm_slli_epi64(v, 48)));
  return _mm_min_epu8(v, _mm_or_si128(_mm_srli_epi64(v, 32), _mm_slli_epi64(v, 32)));
}
#endif

uint8_t CellBitmap(const uint8_t* v) {
  uint8_t high = v[0];
  for (int k = 1; k < 8; ++k) high = std::max(high, v[k]);
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) bits |= unsigned(v[k] == high) << (7 - k);
  return uint8_t(bits);
}

uint8_t CellAttribute(const uint8_t* v, uint8_t bright) {
  uint8_t low = v[0];
  uint8_t high = v[0];
  for (int k = 1; k < 8; ++k) {
    low = std::min(low, v[k]);
    high = std::max(high, v[k]);
  }
  return uint8_t((low >> 5) | ((high >> 5) << 3) | bright);
}

void BitmapBytes(const uint8_t* values, size_t cells, uint8_t* out) {
  size_t c = 0;
#ifdef VELMORA_MLT_SSE2
  for (; c + 2 <= cells; c += 2) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * c));
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, LaneMax(v))));
    out[c] = kReversed.table[mask & 0xFF];
    out[c + 1] = kReversed.table[mask >> 8];
  }
#endif
  for (; c < cells; ++c) out[c] = CellBitmap(values + 8 * c);
}

void AttributeBytes(const uint8_t* values, size_t cells, uint8_t bright, uint8_t* out) {
  size_t c = 0;
#ifdef VELMORA_MLT_SSE2
  for (; c + 2 <= cells; c += 2) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * c));
    alignas(16) uint8_t low[16];
    alignas(16) uint8_t high[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(low), LaneMin(v));
    _mm_store_si128(reinterpret_cast<__m128i*>(high), LaneMax(v));
    out[c] = uint8_t((low[0] >> 5) | ((high[0] >> 5) << 3) | bright);
    out[c + 1] = uint8_t((low[8] >> 5) | ((high[8] >> 5) << 3) | bright);
  }
#endif
  for (; c < cells; ++c) out[c] = CellAttribute(values + 8 * c, bright);
}

}  // namespace

void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const int width = preview.Width();
  const int height = preview.Height();
  const size_t cells = width >= 8 ? size_t(width / 8) : 0;
  if (cells == 0 || height <= 0) return;
  // Gray values packed: a cell is 8 adjacent bytes, two cells one vector.
  std::vector<uint8_t> values(8 * cells);
  std::vector<uint8_t> row(cells);
  for (int y = 0; y < height; ++y) {
    CopyGrayValues(preview.ScanLine(y), values.size(), values.data());
    BitmapBytes(values.data(), cells, row.data());
    sink.Write(row.data(), row.size());
  }
  const uint8_t bright = brightBit ? 0x40 : 0x00;
  for (int y = 0; y < height; ++y) {
    CopyGrayValues(preview.ScanLine(y), values.size(), values.data());
    AttributeBytes(values.data(), cells, bright, row.data());
    sink.Write(row.data(), row.size());
  }
}
