// A 24-bit picture of noise, the same bytes for the same seed: pictures the
// conversions cannot take shortcuts on.
#pragma once

#include "picture/TBitmap.h"

inline TBitmap NoisePicture(int width, int height, unsigned seed) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int i = 0; i < 3 * width; ++i) {
      seed = seed * 1103515245u + 12345u;
      p[i] = uint8_t((seed >> 16) & 255);
    }
  }
  return picture;
}
