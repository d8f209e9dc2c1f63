#include "screen/WorkingPalette.h"

#include "convert/Kernels.h"
#include "platform/Simd.h"
#include "screen/Palette.h"

TPalette GrayValuePalette() {
  TPalette palette;
  palette.entries = 8;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = LevelValue(32 * k);
  }
  return palette;
}

TPalette GrayLinearPalette() {
  TPalette palette;
  palette.entries = 8;
  palette.shift = kLinearShift;
  for (int k = 0; k < 8; ++k) {
    palette.value[k][0] = kLinearLight[LevelValue(32 * k)];
  }
  return palette;
}
// linear: in linear light, else the colours' bytes as they are.
TPalette SpectrumPalette(bool linear) {
  TPalette palette;
  palette.entries = kMaxEntries;
  palette.channels = 3;
  palette.shift = linear ? kLinearShift : 0;
  const auto value = [linear](uint8_t v) { return linear ? kLinearLight[v] : int32_t(v); };
  for (int e = 1; e < kMaxEntries; ++e) {
    const bool bright = e >= 8;
    const TRgb rgb = SpectrumRgb(bright ? e - 7 : e, bright);
    palette.value[e][0] = value(rgb.red);
    palette.value[e][1] = value(rgb.green);
    palette.value[e][2] = value(rgb.blue);
  }
  return palette;
}

bool UseAvx2() {
#ifdef VELMORA_SSSE3
  static const bool has = __builtin_cpu_supports("avx2");
  return has && VectorCode() >= TVectorCode::Avx2;
#else
  return false;
#endif
}
