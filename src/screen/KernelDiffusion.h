// The classic error-diffusion kernels as tables of weights: Floyd-Steinberg,
// Atkinson, Jarvis-Judice-Ninke, Stucki and Sierra. Each diffuses as the
// project's own diffusion does (Diffusion.h): serpentine, in linear light,
// respecting the cells (when the scan enters a cell, the pair whose mixes
// come nearest its values as they stand, error included, from MixRanking),
// each pixel taking the nearer member and passing its error on by the
// kernel's weights. Without the diffusion's trials of candidates and without
// the refinement, so each keeps its own look: Atkinson passes on only 6/8 of
// the error (light texture, clipped shadows and highlights), Jarvis and
// Stucki spread it over three rows. In stripes of 48 rows, each warmed up on
// the rows above it, set by the screen alone: the same bytes on any threads.
#pragma once

#include "convert/Kernels.h"
#include "screen/Screen.h"

#include <cstdint>

class TWorkerPool;

// A share of a pixel's error: weight / divisor of it to the pixel dx along
// the scan's direction and dy rows below. Where the weights sum to the
// divisor, the last tap takes what the others' rounding left, so the whole
// error passes on.
struct TKernelTap {
  int8_t dx, dy;
  uint8_t weight;
};
struct TKernel {
  int divisor;
  int taps;
  TKernelTap tap[12];
};

inline constexpr TKernel kFloydSteinberg{16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
inline constexpr TKernel kAtkinson{8, 6, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
inline constexpr TKernel kJarvis{48,
                                 12,
                                 {{1, 0, 7},
                                  {2, 0, 5},
                                  {-2, 1, 3},
                                  {-1, 1, 5},
                                  {0, 1, 7},
                                  {1, 1, 5},
                                  {2, 1, 3},
                                  {-2, 2, 1},
                                  {-1, 2, 3},
                                  {0, 2, 5},
                                  {1, 2, 3},
                                  {2, 2, 1}}};
inline constexpr TKernel kStucki{42,
                                 12,
                                 {{1, 0, 8},
                                  {2, 0, 4},
                                  {-2, 1, 2},
                                  {-1, 1, 4},
                                  {0, 1, 8},
                                  {1, 1, 4},
                                  {2, 1, 2},
                                  {-2, 2, 1},
                                  {-1, 2, 2},
                                  {0, 2, 4},
                                  {1, 2, 2},
                                  {2, 2, 1}}};
inline constexpr TKernel kSierra{32,
                                 10,
                                 {{1, 0, 5},
                                  {2, 0, 3},
                                  {-2, 1, 2},
                                  {-1, 1, 4},
                                  {0, 1, 5},
                                  {1, 1, 4},
                                  {2, 1, 2},
                                  {-1, 2, 2},
                                  {0, 2, 3},
                                  {1, 2, 2}}};

// Rows below a pixel that a kernel reaches at most.
inline constexpr int kKernelRows = 2;

constexpr bool PassesWhole(const TKernel& kernel) {
  int sum = 0;
  for (int t = 0; t < kernel.taps; ++t) sum += kernel.tap[t].weight;
  return sum == kernel.divisor;
}

// The shares of error e, tap by tap, into share (C++ divides, towards zero).
template <const TKernel& Kernel>
inline void KernelShares(int32_t e, int32_t* share) {
  int32_t passed = 0;
  for (int t = 0; t < Kernel.taps; ++t) {
    share[t] =
        PassesWhole(Kernel) && t == Kernel.taps - 1 ? e - passed : e * Kernel.tap[t].weight / Kernel.divisor;
    passed += share[t];
  }
}

// screen is sized for the picture (ResizeScreen).
template <const TKernel& Kernel>
void KernelGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool);
template <const TKernel& Kernel>
void KernelSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                          TWorkerPool* pool);

// The rows of the source that the diffusion of screen's part reads: the
// stripes of its rows with their warm-up rows above. screen needs only its
// size, cells and part.
TRowRange KernelSourceRows(const TScreen& screen);
