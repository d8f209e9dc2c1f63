#include "widgets/DisplayPixels.h"

#include "platform/Simd.h"

#include <algorithm>
#include <cassert>

namespace {

void ToDisplayPixelsPlain(const uint8_t* from, uint32_t* to, int count) {
  for (int x = 0; x < count; ++x, from += 3) {
    to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
  }
}

#ifdef VELMORA_SSSE3
// The 4 pixels at p (12 bytes; 16 are read) as 4 words.
VELMORA_TARGET_SSSE3 inline __m128i WidenFour(const uint8_t* p) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread), opaque);
}

// 16 pixels a step. The last load of a step reads 4 bytes past its 48, so the
// steps stop while 18 pixels are left and the plain loop ends the row.
VELMORA_TARGET_SSSE3 void ToDisplayPixelsSsse3(const uint8_t* from, uint32_t* to, int count) {
  int x = 0;
  for (; x + 18 <= count; x += 16) {
    const uint8_t* in = from + 3 * x;
    __m128i* out = reinterpret_cast<__m128i*>(to + x);
    _mm_storeu_si128(out, WidenFour(in));
    _mm_storeu_si128(out + 1, WidenFour(in + 12));
    _mm_storeu_si128(out + 2, WidenFour(in + 24));
    _mm_storeu_si128(out + 3, WidenFour(in + 36));
  }
  ToDisplayPixelsPlain(from + 3 * x, to + x, count - x);
}
#endif

void GrayToDisplayPixelsPlain(const uint8_t* from, uint32_t* to, int count) {
  for (int x = 0; x < count; ++x) {
    to[x] = 0xFF000000u | uint32_t(from[x]) * 0x010101u;
  }
}

#ifdef VELMORA_SSSE3
// 16 gray bytes a step into 16 words.
VELMORA_TARGET_SSSE3 void GrayToDisplayPixelsSsse3(const uint8_t* from, uint32_t* to, int count) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    __m128i* out = reinterpret_cast<__m128i*>(to + x);
    for (int k = 0; k < 4; ++k) {
      const __m128i spread =
          _mm_add_epi8(_mm_setr_epi8(0, 0, 0, -128, 1, 1, 1, -128, 2, 2, 2, -128, 3, 3, 3, -128),
                       _mm_set1_epi32(0x00040404 * k));
      _mm_storeu_si128(out + k, _mm_or_si128(_mm_shuffle_epi8(v, spread), opaque));
    }
  }
  GrayToDisplayPixelsPlain(from + x, to + x, count - x);
}
#endif

}  // namespace

void GrayToDisplayPixels(const uint8_t* from, uint32_t* to, int count) {
#ifdef VELMORA_SSSE3
  if (UseSsse3()) {
    GrayToDisplayPixelsSsse3(from, to, count);
    return;
  }
#endif
  GrayToDisplayPixelsPlain(from, to, count);
}

void ToDisplayPixels(const uint8_t* from, uint32_t* to, int count) {
#ifdef VELMORA_SSSE3
  if (UseSsse3()) {
    ToDisplayPixelsSsse3(from, to, count);
    return;
  }
#endif
  ToDisplayPixelsPlain(from, to, count);
}

void TDisplayPixels::Update(const TBitmap& bitmap, int width, int height) {
  assert(width <= bitmap.Width() && height <= bitmap.Height());
  width_ = width;
  height_ = height;
  pixels_.resize(size_t(width) * size_t(height));
  const auto convert = bitmap.PixelFormat() == TPixelFormat::pf8bit ? GrayToDisplayPixels : ToDisplayPixels;
  for (int y = 0; y < height; ++y) {
    convert(bitmap.ScanLine(y), pixels_.data() + size_t(y) * size_t(width), width);
  }
}

void TDisplayPixels::Update(const TBitmap& bitmap, int left, int top, int zoom, int width, int height,
                            const uint32_t* colours) {
  if (zoom == 1 && left == 0 && top == 0 && colours == nullptr) {
    Update(bitmap, width, height);
    return;
  }
  const int columns = (width + zoom - 1) / zoom;  // bitmap pixels a row shows, the last perhaps in part
  assert(left + columns <= bitmap.Width() && top + (height + zoom - 1) / zoom <= bitmap.Height());
  width_ = width;
  height_ = height;
  pixels_.resize(size_t(width) * size_t(height));
  std::vector<uint32_t> row(static_cast<size_t>(columns));
  const bool gray = bitmap.PixelFormat() == TPixelFormat::pf8bit;
  const size_t step = gray ? 1 : 3;
  const auto convert = gray ? GrayToDisplayPixels : ToDisplayPixels;
  for (int y = 0; y < height; ++y) {
    uint32_t* to = pixels_.data() + size_t(y) * size_t(width);
    if (y % zoom != 0) {
      // Every row of a square is its first row again.
      std::copy_n(to - size_t(width), size_t(width), to);
      continue;
    }
    const uint8_t* from = bitmap.ScanLine(top + y / zoom) + step * size_t(left);
    if (colours != nullptr) {
      for (int x = 0; x < columns; ++x) row[size_t(x)] = colours[from[step * size_t(x)]];
    } else {
      convert(from, row.data(), columns);
    }
    for (int x = 0; x < width; ++x) to[x] = row[size_t(x / zoom)];
  }
}
