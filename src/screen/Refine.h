// Refinement of a dithered screen against what the eye sees, in the manner of
// direct binary search.
//
// The objective J: both the picture and the screen blurred in linear light by
// a small integer Gaussian of sigma about 1 px (as light mixes in the eye),
// then the squared difference of their sRGB values summed over the pixels
// and channels; plus a term of each 16 x 16 block's mean light, so an area
// keeps its mean. Outside the picture nothing counts.
//
// Moves, each kept only when J, measured exactly, falls: a cell's pair
// changed (the few pairs that look best for its pixels, each with its pixels'
// members chosen one by one), a pixel flipped to the other member of its
// cell's pair, and two neighbouring pixels trading their members where both
// cells' pairs allow it. The picture is worked in fixed tiles of 32 x 32
// pixels in four phases, so tiles that run side by side never read what
// another writes: the result is the same for any thread count. Integer
// arithmetic throughout, so the same on every system.
//
// Every rule of a screen holds after it: each pixel is its cell's ink or
// paper, a cell's pair is from one half (BRIGHT or not, black in both),
// brightOnly cells from the BRIGHT half, and the attributes as the dithering
// stores them.
#pragma once

#include "picture/TBitmap.h"
#include "screen/PairSearch.h"
#include "screen/Screen.h"

#include <cstdint>

class TWorkerPool;

struct TRefineSettings {
  // Passes over the whole picture; 0 leaves the screen as it is.
  int sweeps = 2;
  // Pairs tried for a cell in each pass.
  int candidates = 4;
  // Neighbouring pixels trading their members.
  bool swaps = true;
};

// The settings the dithering uses (benchmarks change them to weigh quality
// against time; nothing else does).
const TRefineSettings& RefineSettings();
void SetRefineSettings(const TRefineSettings& settings);

// colour: the 24-bit picture the screen was made from (after fit and
// adjustment); screen: a spectrum screen of it, refined in place. Of a part
// (screen.part), only the tiles whose results reach its rectangle are
// refined: each phase reads the tiles beside it, so the reach grows by about
// a tile a phase, and the rectangle then holds the whole refinement's bytes.
// The screen must hold the dithering's bytes over RefineReach.
// pairs (null: every pair of SpectrumPairs(brightOnly)) are those a cell may
// take.
void RefineSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TWorkerPool* pool,
                          const TRefineSettings& settings, const std::vector<TEntryPair>* pairs = nullptr);

// The rectangle (as a part) whose dithering the refinement of screen.part reads.
TScreenPart RefineReach(const TScreen& screen, const TRefineSettings& settings);

// J of a screen against its picture, for tests.
uint64_t SpectrumObjective(const TBitmap& colour, const TScreen& screen);
