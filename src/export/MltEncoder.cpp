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
// is 1 where the pixel equals M. Attribute byte: bits 0-2 m >> 5 (the paper,
// the darker level), bits 3-5 M >> 5 (the ink, the brighter level, shown for
// a 1), bit 6 the bright bit, bit 7 0. The fields sit the other way round from
// the Spectrum's attribute byte (ZxScreen.cpp), which has the ink in bits 0-2.
//
// From a converted screen (EncodeMlt of a TScreen) the same layout: a cell of
// 8 x k pixels gives its ink (bits 3-5, shown for a 1) and paper (bits 0-2) to
// each of its rows, gray levels or Spectrum colour numbers, and bit 6 is set
// for a bright cell too.
//
// One pass over the preview, eight cells a step (a one-byte preview on 256-bit
// vectors where the processor has them; a large one by a few threads, bands
// of rows each), into the whole file in memory, which goes to the sink in one
// write.
#include "export/Encoders.h"
#include "platform/Simd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Previews of at least this many cells are encoded on several threads, at
// most kMaxThreads.
constexpr size_t kThreadedBytes = size_t(1) << 18;
constexpr unsigned kMaxThreads = 8;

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

#ifdef VELMORA_AVX2
// Eight cells of one-byte pixels a step, four in each 256-bit register, one
// cell a 64-bit quarter: the maximum and the minimum reach byte 0 of each
// quarter by three shift-and-compare rounds, the maximum is broadcast back
// for the comparison, and the attributes are gathered from the byte 0s.
VELMORA_TARGET_AVX2 inline __m256i QuarterMax(__m256i v) {
  v = _mm256_max_epu8(v, _mm256_srli_epi64(v, 8));
  v = _mm256_max_epu8(v, _mm256_srli_epi64(v, 16));
  return _mm256_max_epu8(v, _mm256_srli_epi64(v, 32));
}
VELMORA_TARGET_AVX2 inline __m256i QuarterMin(__m256i v) {
  v = _mm256_min_epu8(v, _mm256_srli_epi64(v, 8));
  v = _mm256_min_epu8(v, _mm256_srli_epi64(v, 16));
  return _mm256_min_epu8(v, _mm256_srli_epi64(v, 32));
}

// Four cells: returns their bitmap bytes (cell c in byte c); attribute gets
// each cell's attribute in byte 0 of its quarter.
VELMORA_TARGET_AVX2 inline uint32_t EncodeFour(const uint8_t* pixels, __m256i brights, __m256i& attribute) {
  static constexpr std::array<int8_t, 16> reverse = LaneControl(0, true);
  const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)),
                                        LoadControl2(reverse));
  const __m256i high = QuarterMax(v);
  const __m256i low = QuarterMin(v);
  const __m256i broadcast = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0,
                                             0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
  attribute =
      _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(low, 5), _mm256_set1_epi8(0x07)),
                                      _mm256_and_si256(_mm256_srli_epi16(high, 2), _mm256_set1_epi8(0x38))),
                      brights);
  return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(high, broadcast))));
}

VELMORA_TARGET_AVX2 void EncodeRowAvx2(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                                       uint8_t* attributes) {
  const __m256i brights = _mm256_set1_epi8(char(bright));
  // Byte 0 of each quarter to its cell's place: cells 0, 1 | 2, 3 from the
  // first register, 4, 5 | 6, 7 from the second.
  const __m256i firstPlaces = _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i secondPlaces = _mm256_setr_epi8(-1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1);
  size_t c = 0;
  for (; c + 8 <= cells; c += 8) {
    __m256i a0, a1;
    const uint64_t masks = uint64_t(EncodeFour(pixels + 8 * c, brights, a0)) |
                           uint64_t(EncodeFour(pixels + 8 * c + 32, brights, a1)) << 32;
    std::memcpy(bitmap + c, &masks, 8);  // x86: little-endian, cell c in the low byte
    const __m256i placed =
        _mm256_or_si256(_mm256_shuffle_epi8(a0, firstPlaces), _mm256_shuffle_epi8(a1, secondPlaces));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(attributes + c),
                     _mm_or_si128(_mm256_castsi256_si128(placed), _mm256_extracti128_si256(placed, 1)));
  }
  EncodeRowSsse3<1>(pixels + 8 * c, cells - c, bright, bitmap + c, attributes + c);
}
#endif

using TEncodeRow = void (*)(const uint8_t* pixels, size_t cells, uint8_t bright, uint8_t* bitmap,
                            uint8_t* attributes);

template <int kStep>
TEncodeRow RowFunction(TVectorCode code) {
#ifdef VELMORA_AVX2
  if constexpr (kStep == 1) {
    if (code >= TVectorCode::Avx2) return EncodeRowAvx2;
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) return EncodeRowSsse3<kStep>;
#else
  (void)code;
#endif
  return EncodeRowPlain<kStep>;
}

}  // namespace

uint64_t MltFileBytes(const TBitmap& preview) {
  const uint64_t cells = preview.Width() >= 8 ? uint64_t(preview.Width() / 8) : 0;
  return 2 * cells * uint64_t(std::max(preview.Height(), 0));
}

TRowsBytes MltRowsBytes(const TBitmap& preview, int first, int last) {
  const uint64_t cells = preview.Width() >= 8 ? uint64_t(preview.Width() / 8) : 0;
  const uint64_t half = MltFileBytes(preview) / 2;
  return {{{uint64_t(first) * cells, uint64_t(last) * cells},
           {half + uint64_t(first) * cells, half + uint64_t(last) * cells}}};
}

void EncodeMltRows(const TBitmap& preview, bool brightBit, int first, int last, uint8_t* file) {
  const size_t cells = preview.Width() >= 8 ? size_t(preview.Width() / 8) : 0;
  if (cells == 0) return;
  const uint8_t bright = brightBit ? 0x40 : 0x00;
  const TVectorCode code = VectorCode();
  const TEncodeRow encodeRow =
      preview.PixelFormat() == TPixelFormat::pf8bit ? RowFunction<1>(code) : RowFunction<3>(code);
  const size_t half = cells * size_t(preview.Height());
  for (int y = first; y < last; ++y) {
    encodeRow(preview.ScanLine(y), cells, bright, file + size_t(y) * cells, file + half + size_t(y) * cells);
  }
}

void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const int height = preview.Height();
  const size_t bytes = size_t(MltFileBytes(preview));
  if (bytes == 0) return;
  // The whole file is made in memory (1/12 of a one-byte preview's bytes
  // beside it), then handed to the sink in one write, which a file takes
  // without copying it through its buffer.
  const size_t half = bytes / 2;
  std::unique_ptr<uint8_t[]> file(new uint8_t[bytes]);
  const auto encodeRows = [&](int first, int last) {
    EncodeMltRows(preview, brightBit, first, last, file.get());
  };
  // Reading the preview is most of the work: a large one is read by a few
  // threads side by side, bands of rows each. A thread that cannot be
  // started leaves its band to this one.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int parts =
      half >= kThreadedBytes ? int(std::min<unsigned>({cores, kMaxThreads, unsigned(height)})) : 1;
  std::vector<std::thread> helpers;
  std::vector<int> leftOver;
  const auto bandStart = [&](int part) { return int(int64_t(part) * height / parts); };
  for (int part = 1; part < parts; ++part) {
    try {
      helpers.emplace_back(encodeRows, bandStart(part), bandStart(part + 1));
    } catch (const std::system_error&) {
      leftOver.push_back(part);
    }
  }
  encodeRows(0, bandStart(1));
  for (int part : leftOver) encodeRows(bandStart(part), bandStart(part + 1));
  for (std::thread& helper : helpers) helper.join();
  sink.Write(file.get(), bytes);
}

void EncodeMlt(const TScreen& screen, bool brightBit, TByteSink& sink) {
  const int cells = screen.CellColumns();
  if (cells <= 0 || screen.height <= 0) return;
  const size_t plane = size_t(cells) * size_t(screen.height);
  std::vector<uint8_t> file(2 * plane);
  for (int y = 0; y < screen.height; ++y) {
    for (int c = 0; c < cells; ++c) {
      const TCellAttribute& cell = screen.Cell(8 * c, y);
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k) bits |= unsigned(screen.Pixel(8 * c + k, y) == cell.ink) << (7 - k);
      const size_t at = size_t(y) * size_t(cells) + size_t(c);
      file[at] = uint8_t(bits);
      file[plane + at] = uint8_t(cell.paper | cell.ink << 3 | (brightBit || cell.bright ? 0x40 : 0x00));
    }
  }
  sink.Write(file.data(), file.size());
}
