// The window's two cell methods, mean-split and dominant-level, on cells of
// 8 x k pixels and with dithering, for the gray palette:
//
//   mean-split  the cell's darkest and brightest level; a value above the
//               cell's integer mean (sum / pixels) takes the brighter.
//   dominant    a level that at least 3/8 of the cell's pixels share is
//               dominant (at most two can be); two dominant levels are the
//               pair, one is paired with the cell's extreme level farther
//               from it (the lower on a tie), none leaves the lowest and
//               highest level; each value takes the nearer level of the pair,
//               the lower on a tie.
//
// On 8 x 1 cells without dithering these are ApplyMeanSplit and ApplyDominant.
// ordered and blue-noise: each value is first moved by the map's threshold
// (OrderedGrayMove) and the method runs on the moved values. diffusion and
// the kernels: serpentine error diffusion in linear light (diffusion by
// Floyd-Steinberg's weights, the others by their own, KernelDiffusion.h),
// with the method choosing the cell's pair from its values as they stand,
// error included; each pixel then takes the nearer member of the pair and
// passes its error on. Excluded levels: each member of the method's pair is
// the nearest level not excluded (the lower on a tie).
#pragma once

#include "screen/Screen.h"

// The cell methods: the window's two, and the best pair (Screen.h).
enum class TConversion { MeanSplit, Dominant, BestPair };

// method is MeanSplit or Dominant; cellHeight satisfies ValidCellHeight.
void ApplyMethodScreen(const TGrayPlane& gray, TScreen& screen, int cellHeight, TDither dither,
                       TConversion method, TExcluded excluded = 0);
