// The conversion's settings: one value that the window and the command line
// hand to the same entry. Offsets are the value labels' figures. The defaults
// are the window's conversion as it always was: the whole picture, eight gray
// levels, 8 x 1 cells, no dithering.
#pragma once

#include "convert/Fit.h"
#include "convert/Screen.h"

enum class TConversion { MeanSplit, Dominant, BestPair };

// The colours a cell's pair is taken from: the eight gray levels, or the
// Spectrum's 15 colours (two of one half per cell).
enum class TPaletteKind { Gray, Spectrum };

// The Spectrum a display routine is made for (--machine): its cells of 8 x k
// inside the columns the routine rewrites, 8 x 8 outside. None: no routine,
// the conversion as always.
enum class TMachineModel { None, Spectrum48, Spectrum128, Plus2A };

// The offsets run from -kOffsetRange to kOffsetRange; a slider's position is
// its offset plus kOffsetRange, so kOffsetRange is the neutral position.
inline constexpr int kOffsetRange = 250;

struct TConvertSettings {
  int brightness = 0;  // offset, -kOffsetRange..kOffsetRange
  int contrast = 0;
  TConversion conversion = TConversion::MeanSplit;
  // "Set BRIGHT bit"; with the Spectrum palette: bright colours only.
  bool brightBit = false;
  TFit fit = TFit::None;
  TPad pad = TPad::White;  // what contain leaves around the picture
  TPaletteKind palette = TPaletteKind::Gray;
  TDither dither = TDither::None;
  int cellHeight = 1;  // cells of 8 x cellHeight pixels: 1, 2, 4 or 8
  TMachineModel machine = TMachineModel::None;
};
