#include "screen/Sharpen.h"

#include "platform/Simd.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kPartRows = 64;

// A row's horizontal sums (1 2 1), the edge pixels repeated: values x from
// first to end of a row of values.
void Across(const uint8_t* in, int32_t* out, int first, int end, int values) {
  for (int x = first; x < end; ++x) {
    const int left = x >= 3 ? x - 3 : x;
    const int right = x + 3 < values ? x + 3 : x;
    out[x] = in[left] + 2 * in[x] + in[right];
  }
}

// The mask on the values x from first on.
void Mask(const uint8_t* in, const int32_t* above, const int32_t* here, const int32_t* below, uint8_t* out,
          int first, int values, int amount) {
  for (int x = first; x < values; ++x) {
    const int32_t blur16 = above[x] + 2 * here[x] + below[x];
    const int32_t v = in[x];
    out[x] = uint8_t(std::clamp(v + (16 * v - blur16) * amount / (16 * 50), 0, 255));
  }
}

#ifdef VELMORA_AVX2
VELMORA_TARGET_AVX2 inline __m256i EightValues(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

VELMORA_TARGET_AVX2 inline __m256i Load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The plain sums 8 values at a time where both neighbours lie in the row.
VELMORA_TARGET_AVX2 void AcrossAvx2(const uint8_t* in, int32_t* out, int values) {
  const int first = std::min(3, values);
  int x = first;
  for (; x + 11 <= values; x += 8) {
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(EightValues(in + x - 3), EightValues(in + x + 3)),
                                         _mm256_slli_epi32(EightValues(in + x), 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), sum);
  }
  Across(in, out, 0, first, values);
  Across(in, out, x, values, values);
}

// The plain mask 8 values at a time. The quotient of (16 v - blur) x amount
// (at most 4080 x 100 either way) by 800 in single precision: the product
// and 800 are exact, the division rounds correctly, and a quotient that is
// not whole lies at least 1 / 800 from the next whole number, far beyond
// the rounding at these sizes; so the truncation gives the integer one.
VELMORA_TARGET_AVX2 void MaskAvx2(const uint8_t* in, const int32_t* above, const int32_t* here,
                                  const int32_t* below, uint8_t* out, int values, int amount) {
  const __m256i scale = _mm256_set1_epi32(amount);
  const __m256 divisor = _mm256_set1_ps(16 * 50);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = _mm256_set1_epi32(255);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 8 <= values; x += 8) {
    const __m256i blur16 = _mm256_add_epi32(_mm256_add_epi32(Load(above + x), Load(below + x)),
                                            _mm256_slli_epi32(Load(here + x), 1));
    const __m256i v = EightValues(in + x);
    const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_slli_epi32(v, 4), blur16), scale);
    const __m256i step = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(product), divisor));
    const __m256i result = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(v, step), zero), top);
    // 8 lanes to 8 bytes: the packs work within each 128-bit half.
    const __m256i words = _mm256_packus_epi32(result, result);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  Mask(in, above, here, below, out, x, values, amount);
}
#endif

}  // namespace

void ApplySharpen(const TBitmap& source, TBitmap& sharpened, int amount, TWorkerPool* pool) {
  const int width = source.Width();
  const int height = source.Height();
  if (sharpened.Width() != width || sharpened.Height() != height ||
      sharpened.PixelFormat() != TPixelFormat::pf24bit) {
    sharpened = TBitmap();
    sharpened = TBitmap::ForOverwrite(width, height);
  }
  if (width == 0 || height == 0) return;
  const int values = 3 * width;
  const bool avx2 = VectorCode() == TVectorCode::Avx2;
  auto part = [&](int i) {
    // The rows' horizontal sums (1 2 1), the edge pixels repeated.
    std::vector<int32_t> sums[3];
    for (auto& s : sums) s.resize(size_t(values));
    const auto across = [&](int y, std::vector<int32_t>& out) {
      const uint8_t* in = source.ScanLine(std::clamp(y, 0, height - 1));
#ifdef VELMORA_AVX2
      if (avx2) {
        AcrossAvx2(in, out.data(), values);
        return;
      }
#endif
      Across(in, out.data(), 0, values, values);
    };
    const int yFirst = i * kPartRows;
    const int yEnd = std::min(height, yFirst + kPartRows);
    across(yFirst - 1, sums[0]);
    across(yFirst, sums[1]);
    for (int y = yFirst; y < yEnd; ++y) {
      across(y + 1, sums[2]);
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = sharpened.ScanLine(y);
#ifdef VELMORA_AVX2
      if (avx2) {
        MaskAvx2(in, sums[0].data(), sums[1].data(), sums[2].data(), out, values, amount);
      } else
#endif
      {
        Mask(in, sums[0].data(), sums[1].data(), sums[2].data(), out, 0, values, amount);
      }
      std::swap(sums[0], sums[1]);
      std::swap(sums[1], sums[2]);
    }
  };
  RunParts(pool, (height + kPartRows - 1) / kPartRows, part);
}
