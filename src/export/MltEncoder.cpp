// The MLT file: 8 x 1 multicolour screen data, no header. With W x H pixels
// and C = floor(W / 8) whole cells per row (the W mod 8 pixels right of the
// last cell are not written):
//
//   offset     size    content
//   0          H * C   bitmap bytes, row 0 cells 0..C-1, then row 1, ...
//   H * C      H * C   attribute bytes, same order
//
// A cell's value is the first (blue) byte of each pixel (a one-byte preview's
// byte); m and M are the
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
#include <array>
#include <cstring>
#include <vector>

namespace {

// The cell of 8 pixels of kStep bytes (3: 24-bit, 1: one byte) at p.
template <int kStep>
void EncodeCell(const uint8_t* p, uint8_t bright, uint8_t* bitmap, uint8_t* attribute) {
  uint8_t low = p[0];
  uint8_t high = p[0];
  for (int k = 1; k < 8; ++k) {
    low = std::min(low, p[kStep * k]);
    high = std::max(high, p[kStep * k]);
  }
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) bits |= unsigned(p[kStep * k] == high) << (7 - k);
  *bitmap = uint8_t(bits);
  *attribute = uint8_t((low >> 5) | ((high >> 5) << 3) | bright);
}

template <int kStep>
void EncodeRowPlain(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                    uint8_t* attributes) {
  for (size_t c = 0; c < cells; ++c) {
    EncodeCell<kStep>(pixels + 8 * kStep * c, bright, bitmap + c, attributes + c);
  }
}

#ifdef VELMORA_SSSE3
// Shuffle controls within each 8-byte half (one cell each): the half's bytes
// in reverse order, and rotated by 1, 2 and 4 places.
constexpr std::array<int8_t, 16> LaneControl(int rotate, bool reverse) {
  std::array<int8_t, 16> control{};
  for (int i = 0; i < 16; ++i) {
    const int lane = i / 8 * 8;
    const int j = reverse ? 7 - i % 8 : (i % 8 + rotate) % 8;
    control[size_t(i)] = int8_t(lane + j);
  }
  return control;
}

// The gray values of the 16 pixels at p, each cell's 8 in reverse order: then
// movemask gives bit 7 for the leftmost pixel, as the file wants it.
template <int kStep>
VELMORA_TARGET_SSSE3 inline __m128i GatherCellsReversed(const uint8_t* p) {
  static constexpr std::array<int8_t, 16> reverse = LaneControl(0, true);
  return _mm_shuffle_epi8(LoadSixteenGray<kStep>(p), LoadControl(reverse));
}

// Every byte of each 8-byte half becomes that half's maximum (or minimum).
VELMORA_TARGET_SSSE3 inline __m128i LaneMax(__m128i v) {
  static constexpr std::array<int8_t, 16> r1 = LaneControl(1, false), r2 = LaneControl(2, false),
                                          r4 = LaneControl(4, false);
  v = _mm_max_epu8(v, _mm_shuffle_epi8(v, LoadControl(r1)));
  v = _mm_max_epu8(v, _mm_shuffle_epi8(v, LoadControl(r2)));
  return _mm_max_epu8(v, _mm_shuffle_epi8(v, LoadControl(r4)));
}
VELMORA_TARGET_SSSE3 inline __m128i LaneMin(__m128i v) {
  static constexpr std::array<int8_t, 16> r1 = LaneControl(1, false), r2 = LaneControl(2, false),
                                          r4 = LaneControl(4, false);
  v = _mm_min_epu8(v, _mm_shuffle_epi8(v, LoadControl(r1)));
  v = _mm_min_epu8(v, _mm_shuffle_epi8(v, LoadControl(r2)));
  return _mm_min_epu8(v, _mm_shuffle_epi8(v, LoadControl(r4)));
}

// Two cells from the 48 bytes of their 16 pixels: returns their bitmap bytes
// (cell c in the low byte); attribute gets each cell's attribute in every
// byte of its half.
template <int kStep>
VELMORA_TARGET_SSSE3 inline unsigned EncodeTwo(const uint8_t* pixels, __m128i brights, __m128i& attribute) {
  const __m128i v = GatherCellsReversed<kStep>(pixels);
  const __m128i high = LaneMax(v);
  const __m128i low = LaneMin(v);
  // Per byte (m >> 5) | (M >> 5) << 3: the 16-bit shifts move bits across
  // bytes, which the masks clear.
  attribute = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(low, 5), _mm_set1_epi8(0x07)),
                                        _mm_and_si128(_mm_srli_epi16(high, 2), _mm_set1_epi8(0x38))),
                           brights);
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, high)));
}

// Byte 0 and byte 8 of v at bytes 2k and 2k + 1.
template <int kPair>
VELMORA_TARGET_SSSE3 inline __m128i PickPair(__m128i v) {
  static constexpr std::array<int8_t, 16> control = [] {
    std::array<int8_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[size_t(i)] = -1;
    c[size_t(2 * kPair)] = 0;
    c[size_t(2 * kPair + 1)] = 8;
    return c;
  }();
  return _mm_shuffle_epi8(v, LoadControl(control));
}

// Eight cells a step (their bytes stored 8 at a time), then two.
template <int kStep>
VELMORA_TARGET_SSSE3 void EncodeRowSsse3(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                                         uint8_t* attributes) {
  constexpr size_t kTwo = 16 * kStep;  // the bytes of two cells
  const __m128i brights = _mm_set1_epi8(char(bright));
  size_t c = 0;
  for (; c + 8 <= cells; c += 8) {
    const uint8_t* p = pixels + 8 * kStep * c;
    __m128i a0, a1, a2, a3;
    const uint64_t masks = uint64_t(EncodeTwo<kStep>(p, brights, a0)) |
                           uint64_t(EncodeTwo<kStep>(p + kTwo, brights, a1)) << 16 |
                           uint64_t(EncodeTwo<kStep>(p + 2 * kTwo, brights, a2)) << 32 |
                           uint64_t(EncodeTwo<kStep>(p + 3 * kTwo, brights, a3)) << 48;
    std::memcpy(bitmap + c, &masks, 8);  // x86: little-endian, cell c in the low byte
    const __m128i packed = _mm_or_si128(_mm_or_si128(PickPair<0>(a0), PickPair<1>(a1)),
                                        _mm_or_si128(PickPair<2>(a2), PickPair<3>(a3)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(attributes + c), packed);
  }
  for (; c + 2 <= cells; c += 2) {
    __m128i attribute;
    const unsigned mask = EncodeTwo<kStep>(pixels + 8 * kStep * c, brights, attribute);
    bitmap[c] = uint8_t(mask);
    bitmap[c + 1] = uint8_t(mask >> 8);
    attributes[c] = uint8_t(_mm_cvtsi128_si32(attribute));
    attributes[c + 1] = uint8_t(_mm_extract_epi16(attribute, 4));
  }
  EncodeRowPlain<kStep>(pixels + 8 * kStep * c, cells - c, bright, bitmap + c, attributes + c);
}
#endif

using TEncodeRow = void (*)(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                            uint8_t* attributes);

template <int kStep>
TEncodeRow RowFunction(bool vector) {
#ifdef VELMORA_SSSE3
  if (vector) return EncodeRowSsse3<kStep>;
#else
  (void)vector;
#endif
  return EncodeRowPlain<kStep>;
}

}  // namespace

void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const int width = preview.Width();
  const int height = preview.Height();
  const size_t cells = width >= 8 ? size_t(width / 8) : 0;
  if (cells == 0 || height <= 0) return;
  const uint8_t bright = brightBit ? 0x40 : 0x00;
  const bool vector = UseSsse3();
  const TEncodeRow encodeRow =
      preview.PixelFormat() == TPixelFormat::pf8bit ? RowFunction<1>(vector) : RowFunction<3>(vector);
  std::vector<uint8_t> row(cells);
  std::vector<uint8_t> attributes(cells * size_t(height));
  for (int y = 0; y < height; ++y) {
    encodeRow(preview.ScanLine(y), cells, bright, row.data(), attributes.data() + size_t(y) * cells);
    sink.Write(row.data(), row.size());
  }
  sink.Write(attributes.data(), attributes.size());
}
