// What the screen makers share: a palette in the working domain (gray
// values as they are, or light in 16 bits, kLinearLight's scale), the limits
// of a cell, and the pool's parts.
//
// Every choice works on an error table: for each palette entry, each pixel's
// squared distance to it, summed over the channels. Gray values without
// dithering are compared as they are (0..255); everything else in linear light
// (0..65535), whose distances are shifted right by 4 first so a cell of 64
// pixels sums in 64 bits with room and each entry fits 32 bits.
#pragma once

#include "platform/WorkerPool.h"

#include <cstdint>
#include <cstdlib>

constexpr int kMaxCellPixels = 64;
constexpr int kMaxEntries = 15;
constexpr int kLinearShift = 4;
constexpr int32_t kLinearMax = 65535;

// part(0..parts-1), on the pool's threads where there is one; every part
// writes its own rows, so the result never depends on the threads.
template <class Part>
void RunParts(TWorkerPool* pool, int parts, Part& part) {
  if (pool != nullptr && pool->Threads() > 1 && parts > 1) {
    pool->Run(parts, part);
  } else {
    for (int i = 0; i < parts; ++i) {
      part(i);
    }
  }
}

// A palette in the working domain: entries x channels values.
struct TPalette {
  int entries = 0;
  int channels = 1;
  int shift = 0;
  int32_t value[kMaxEntries][3] = {};
};

TPalette GrayValuePalette();
TPalette GrayLinearPalette();
// Channels red, green, blue; entry 0 black, 1..7 normal, 8..14 bright.
// linear: in linear light, else the colours' bytes as they are.
TPalette SpectrumPalette(bool linear);

inline uint32_t Distance(const int32_t* x, const int32_t* entry, int channels, int shift) {
  uint32_t sum = 0;
  for (int c = 0; c < channels; ++c) {
    const uint32_t d = uint32_t(std::abs(x[c] - entry[c])) >> shift;
    sum += d * d;
  }
  return sum;
}

// The vector copy where the processor has AVX2 and the tests' limit allows
// it.
bool UseAvx2();
