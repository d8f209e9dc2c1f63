// Plain versions of the three kernels, written step by step from the rules with
// nothing precomputed, for the property tests to hold the optimised ones to.
#pragma once

#include "picture/TBitmap.h"

#include <cmath>
#include <cstdint>

namespace reference {

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

inline void Grayscale(const TBitmap& source, TBitmap& gray, int brightness, int contrast) {
  const int w = source.Width();
  const int h = source.Height();
  int64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = source.ScanLine(y) + 3 * x;
      const int s = 2 * p[0] + 4 * p[1] + 1 * p[2];
      int v = (s + 3) / 7;
      v = v + (brightness - 250);
      v = Clamp255(v);
      uint8_t* q = gray.ScanLine(y) + 3 * x;
      q[0] = q[1] = q[2] = uint8_t(v);
      sum += v;
    }
  }
  if (int64_t(w) * h == 0) {
    return;
  }
  const int mean = int(sum / (int64_t(w) * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* q = gray.ScanLine(y) + 3 * x;
      const int d = q[0] - mean;
      const double f = std::exp((contrast - 250) * (1.0 / 75));
      const int t = int(f * d);
      const int v = Clamp255(t + mean);
      q[0] = q[1] = q[2] = uint8_t(v);
    }
  }
}

inline void MeanSplit(const TBitmap& gray, TBitmap& preview) {
  const int w = gray.Width();
  for (int y = 0; y < gray.Height(); ++y) {
    const uint8_t* in = gray.ScanLine(y);
    uint8_t* out = preview.ScanLine(y);
    for (int x = 0; x <= w - 8; x += 8) {
      int g[8];
      int m = 255, big = 0, s = 0;
      for (int i = 0; i < 8; ++i) {
        g[i] = in[3 * (x + i)];
        if (g[i] < m) m = g[i];
        if (g[i] > big) big = g[i];
        s += g[i];
      }
      const int t = s / 8;
      const int ld = (m >> 5) * 32 + 15;
      const int lb = (big >> 5) * 32 + 15;
      for (int i = 0; i < 8; ++i) {
        const int v = g[i] <= t ? ld : lb;
        uint8_t* q = out + 3 * (x + i);
        q[0] = q[1] = q[2] = uint8_t(v);
      }
    }
  }
}

inline void Dominant(const TBitmap& gray, TBitmap& preview) {
  const int w = gray.Width();
  for (int y = 0; y < gray.Height(); ++y) {
    const uint8_t* in = gray.ScanLine(y);
    uint8_t* out = preview.ScanLine(y);
    for (int x = 0; x <= w - 8; x += 8) {
      int count[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      int lmax = 0, lmin = 255;
      int l[8];
      for (int i = 0; i < 8; ++i) {
        l[i] = (in[3 * (x + i)] >> 5) * 32 + 15;
        if (l[i] > lmax) lmax = l[i];
        if (l[i] < lmin) lmin = l[i];
        count[l[i] >> 5] += 1;
      }
      int low = lmin, high = lmax, hits = 0;
      for (int k = 0; k < 8; ++k) {
        if (count[k] >= 3) {
          if (hits == 0) {
            low = k * 32 + 15;
          } else {
            high = k * 32 + 15;
          }
          hits += 1;
        }
      }
      if (hits == 1) {
        const int d = low;
        high = d - lmin >= lmax - d ? lmin : lmax;
      }
      if (high < low) {
        const int swap = low;
        low = high;
        high = swap;
      }
      for (int i = 0; i < 8; ++i) {
        const int v = high - l[i] < l[i] - low ? high : low;
        uint8_t* q = out + 3 * (x + i);
        q[0] = q[1] = q[2] = uint8_t(v);
      }
    }
  }
}

}  // namespace reference
