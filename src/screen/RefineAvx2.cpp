// The refiner's windows in AVX2, eight lanes of a window's row at a time (the
// same sums as the plain code's, so the same bytes).
#include "screen/RefineModel.h"

#ifdef VELMORA_AVX2
namespace {

// The blur's rows as vectors, three lanes of 0 after the five taps.
alignas(32) constexpr int32_t kTapRows[5][8] = {
    {16, 60, 104, 60, 16, 0, 0, 0},   {60, 225, 390, 225, 60, 0, 0, 0}, {104, 390, 676, 390, 104, 0, 0, 0},
    {60, 225, 390, 225, 60, 0, 0, 0}, {16, 60, 104, 60, 16, 0, 0, 0},
};
static_assert(kTapRows[1][2] == kTaps[1] * kTaps[2] && kTapRows[2][2] == kTaps[2] * kTaps[2]);

// The curve's entries at Bs + v (lanes of 32 bits; each gather reads two
// bytes past the entry, inside the curve's tables).
VELMORA_TARGET_AVX2 inline __m256i CurveAt(const uint16_t* table, __m256i blurred) {
  __m256i index = _mm256_srai_epi32(blurred, kCurveShift);
  index =
      _mm256_min_epi32(_mm256_max_epi32(index, _mm256_setzero_si256()), _mm256_set1_epi32(kCurveEntries - 1));
  return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2),
                          _mm256_set1_epi32(0xFFFF));
}

// The window's lanes that count: the five of a row, inside the picture.
VELMORA_TARGET_AVX2 inline __m256i Counted(const uint8_t* inside) {
  const __m256i five = _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0);
  const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inside)));
  return _mm256_and_si256(_mm256_cmpgt_epi32(in, _mm256_setzero_si256()), five);
}

}  // namespace

// J's change over one channel's 5 x 5 window (rows kRegion apart) if its
// centre's light changed by d: as TTileState::Gain summed, 32-bit lanes (each
// at most 2^24, 25 of them).
VELMORA_TARGET_AVX2 int64_t WindowGainAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                           const uint8_t* inside, int32_t d, const TCurve& curve) {
  const __m256i dd = _mm256_set1_epi32(d);
  __m256i acc = _mm256_setzero_si256();
  for (int dy = 0; dy < 5; ++dy) {
    const size_t row = size_t(dy) * kRegion;
    const __m256i v =
        _mm256_mullo_epi32(dd, _mm256_load_si256(reinterpret_cast<const __m256i*>(kTapRows[dy])));
    const __m256i blurred =
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bs + row)), v);
    const __m256i after = _mm256_sub_epi32(CurveAt(curve.value, blurred),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fo + row)));
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + row));
    const __m256i gain = _mm256_sub_epi32(_mm256_mullo_epi32(after, after), _mm256_mullo_epi32(now, now));
    acc = _mm256_add_epi32(acc, _mm256_and_si256(gain, Counted(inside + row)));
  }
  __m128i h = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xB1));
  return _mm_cvtsi128_si32(h);
}

// The sum of a vector's lanes.
VELMORA_TARGET_AVX2 static inline int64_t LaneSum(__m256i acc) {
  __m128i h = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xB1));
  return _mm_cvtsi128_si32(h);
}

// As WindowGainAvx2 for two changes d1 and d2 of the centre at once, the
// window read once.
VELMORA_TARGET_AVX2 void WindowGainsAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                         const uint8_t* inside, int32_t d1, int32_t d2, const TCurve& curve,
                                         int64_t& gain1, int64_t& gain2) {
  const __m256i dd1 = _mm256_set1_epi32(d1);
  const __m256i dd2 = _mm256_set1_epi32(d2);
  __m256i acc1 = _mm256_setzero_si256();
  __m256i acc2 = _mm256_setzero_si256();
  for (int dy = 0; dy < 5; ++dy) {
    const size_t row = size_t(dy) * kRegion;
    const __m256i tap = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTapRows[dy]));
    const __m256i base = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bs + row));
    const __m256i original = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fo + row));
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + row));
    const __m256i nowSquare = _mm256_mullo_epi32(now, now);
    const __m256i counted = Counted(inside + row);
    const __m256i after1 = _mm256_sub_epi32(
        CurveAt(curve.value, _mm256_add_epi32(base, _mm256_mullo_epi32(dd1, tap))), original);
    const __m256i after2 = _mm256_sub_epi32(
        CurveAt(curve.value, _mm256_add_epi32(base, _mm256_mullo_epi32(dd2, tap))), original);
    acc1 = _mm256_add_epi32(
        acc1, _mm256_and_si256(_mm256_sub_epi32(_mm256_mullo_epi32(after1, after1), nowSquare), counted));
    acc2 = _mm256_add_epi32(
        acc2, _mm256_and_si256(_mm256_sub_epi32(_mm256_mullo_epi32(after2, after2), nowSquare), counted));
  }
  gain1 = LaneSum(acc1);
  gain2 = LaneSum(acc2);
}

// The sum over n (a multiple of 4) of the lesser of a[i] and b[i].
VELMORA_TARGET_AVX2 int64_t MinSumAvx2(const int64_t* a, const int64_t* b, int n) {
  __m256i acc = _mm256_setzero_si256();
  for (int i = 0; i < n; i += 4) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    acc = _mm256_add_epi64(acc, _mm256_blendv_epi8(va, vb, _mm256_cmpgt_epi64(va, vb)));
  }
  // Through memory: the 32-bit build has no 64-bit lane extracts.
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// J's change over the 6 x 6 window of two neighbouring pixels' changes,
// their blurs db (rows of 8, the last two 0): as TTileState::Gain summed.
VELMORA_TARGET_AVX2 int64_t PairGainAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                         const uint8_t* inside, const int32_t (*db)[8], const TCurve& curve) {
  const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  __m256i acc = _mm256_setzero_si256();
  for (int y = 0; y < 2 * kRadius + 2; ++y) {
    const size_t row = size_t(y) * kRegion;
    const __m256i blurred = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bs + row)),
                                             _mm256_load_si256(reinterpret_cast<const __m256i*>(db[y])));
    const __m256i after = _mm256_sub_epi32(CurveAt(curve.value, blurred),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fo + row)));
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + row));
    const __m256i gain = _mm256_sub_epi32(_mm256_mullo_epi32(after, after), _mm256_mullo_epi32(now, now));
    const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inside + row)));
    const __m256i counted = _mm256_and_si256(_mm256_cmpgt_epi32(in, _mm256_setzero_si256()), six);
    acc = _mm256_add_epi32(acc, _mm256_and_si256(gain, counted));
  }
  return LaneSum(acc);
}

// The window's Bs moved by d's blur, r after it where counted.
VELMORA_TARGET_AVX2 void WindowApplyAvx2(int32_t* bs, const int32_t* fo, int32_t* r, const uint8_t* inside,
                                         int32_t d, const TCurve& curve) {
  const __m256i dd = _mm256_set1_epi32(d);
  for (int dy = 0; dy < 5; ++dy) {
    const size_t row = size_t(dy) * kRegion;
    const __m256i v =
        _mm256_mullo_epi32(dd, _mm256_load_si256(reinterpret_cast<const __m256i*>(kTapRows[dy])));
    const __m256i blurred =
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bs + row)), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bs + row), blurred);
    const __m256i counted = Counted(inside + row);
    const __m256i newR = _mm256_sub_epi32(CurveAt(curve.value, blurred),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fo + row)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(r + row),
        _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + row)), newR, counted));
  }
}
#endif
