// The BMP writer: an uncompressed 24-bit Windows BMP without a colour table.
// S = the row length, the smallest multiple of 4 not below 3 * W. Little-endian:
//   0   2      "BM"
//   2   4      file size: 54 + S * H
//   6   4      reserved, 0
//   10  4      offset of the pixel data: 54
//   14  4      size of the information header: 40
//   18  4      width W
//   22  4      height H, positive: rows stored bottom-up
//   26  2      planes: 1
//   28  2      bits per pixel: 24
//   30  4      compression: 0 (none)
//   34  4      size of the pixel data: S * H
//   38  8      horizontal and vertical resolution: 0
//   46  8      colours used, colours important: 0
//   54  S * H  rows H - 1 (bottom) to 0 (top), each W pixels blue, green, red, then
//              S - 3 * W zero bytes
//
// A gray (pf8bit) bitmap is written as its 24-bit form: each byte three times.
#include "picture/BmpWrite.h"

#include "picture/Bytes.h"

#include "platform/OutputFile.h"
#include "platform/Simd.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void ExpandGrayPlain(const uint8_t* gray, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = gray[x];
}

#ifdef VELMORA_SSSE3
// 16 gray bytes into the 48 bytes of their pixels a step.
VELMORA_TARGET_SSSE3 void ExpandGraySsse3(const uint8_t* gray, int width, uint8_t* out) {
  const __m128i s0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i s1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i s2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  for (; x + 16 <= width; x += 16, out += 48) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, s0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(v, s1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(v, s2));
  }
  ExpandGrayPlain(gray + x, width - x, out);
}
#endif

#ifdef VELMORA_AVX2
// 32 gray bytes into the 96 bytes of their pixels a step: each 16-byte half
// of an output register takes its pixels from one of the input's halves
// (both halves the low one, low and high, both the high one).
VELMORA_TARGET_AVX2 void ExpandGrayAvx2(const uint8_t* gray, int width, uint8_t* out) {
  const __m256i c0 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                      5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m256i c1 = _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,  //
                                      0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m256i c2 = _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,  //
                                      10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  for (; x + 32 <= width; x += 32, out += 96) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x + 16));
    const __m256i lows = _mm256_broadcastsi128_si256(low);
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i highs = _mm256_broadcastsi128_si256(high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(lows, c0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_shuffle_epi8(both, c1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_shuffle_epi8(highs, c2));
  }
  ExpandGraySsse3(gray + x, width - x, out);
}
#endif

void ExpandGray(const uint8_t* gray, int width, uint8_t* out, TVectorCode code) {
#ifdef VELMORA_AVX2
  if (code >= TVectorCode::Avx2) {
    ExpandGrayAvx2(gray, width, out);
    return;
  }
#endif
#ifdef VELMORA_SSSE3
  if (code >= TVectorCode::Ssse3) {
    ExpandGraySsse3(gray, width, out);
    return;
  }
#else
  (void)code;
#endif
  ExpandGrayPlain(gray, width, out);
}

constexpr size_t kHeaderBytes = 54;

void PutHeader(const TBitmap& bitmap, uint8_t* header) {
  const size_t stride = TBitmap::StrideFor(bitmap.Width());
  // The size limit keeps S * H far below 4 GiB.
  const uint32_t imageSize = uint32_t(stride * size_t(bitmap.Height()));
  std::memset(header, 0, kHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, uint32_t(kHeaderBytes) + imageSize);
  PutLe32(header + 10, uint32_t(kHeaderBytes));
  PutLe32(header + 14, 40);
  PutLe32(header + 18, uint32_t(bitmap.Width()));
  PutLe32(header + 22, uint32_t(bitmap.Height()));
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);
  PutLe32(header + 34, imageSize);
}

// Row y of bitmap as the file stores it: its pixels' bytes, then zeros up to
// the stride, whatever the bitmap holds past its pixels.
void PutRow(const TBitmap& bitmap, int y, TVectorCode code, uint8_t* out) {
  const size_t pixelBytes = size_t(bitmap.Width()) * 3;
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
    ExpandGray(bitmap.ScanLine(y), bitmap.Width(), out, code);
  } else if (pixelBytes > 0) {
    std::memcpy(out, bitmap.ScanLine(y), pixelBytes);
  }
  const size_t stride = TBitmap::StrideFor(bitmap.Width());
  if (stride > pixelBytes) std::memset(out + pixelBytes, 0, stride - pixelBytes);
}

}  // namespace

void EncodeBmp(const TBitmap& bitmap, TByteSink& sink) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const size_t stride = TBitmap::StrideFor(width);
  uint8_t header[kHeaderBytes];
  PutHeader(bitmap, header);
  sink.Write(header, sizeof header);

  // Rows go out a block at a time.
  const TVectorCode code = VectorCode();
  const int rowsPerBlock = stride == 0 ? 1 : int(std::max<size_t>(1, (size_t(1) << 18) / stride));
  std::vector<uint8_t> block(stride * size_t(std::min(rowsPerBlock, std::max(height, 1))), 0);
  int y = height - 1;
  while (y >= 0) {
    size_t used = 0;
    for (int r = 0; r < rowsPerBlock && y >= 0; ++r, --y) {
      PutRow(bitmap, y, code, block.data() + used);
      used += stride;
    }
    sink.Write(block.data(), used);
  }
}

uint64_t BmpFileBytes(const TBitmap& bitmap) {
  return kHeaderBytes + uint64_t(TBitmap::StrideFor(bitmap.Width())) * uint64_t(bitmap.Height());
}

void EncodeBmpRows(const TBitmap& bitmap, int first, int last, uint8_t* file) {
  if (first == 0) PutHeader(bitmap, file);
  const size_t stride = TBitmap::StrideFor(bitmap.Width());
  const TVectorCode code = VectorCode();
  for (int y = first; y < last; ++y) {
    PutRow(bitmap, y, code, file + kHeaderBytes + size_t(bitmap.Height() - 1 - y) * stride);
  }
}

void TBitmap::SaveToFile(const std::string& path) const {
  TOutputFile file(path);
  EncodeBmp(*this, file);
  file.Commit();
}
