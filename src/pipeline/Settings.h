// The conversion's settings: one value that the window and the command line
// hand to the same entry. Offsets are the value labels' figures. The defaults
// are the window's conversion as it always was: the whole picture, eight gray
// levels, 8 x 1 cells, no dithering.
#pragma once

#include "convert/Kernels.h"
#include "screen/Adjust.h"
#include "screen/CellMethods.h"
#include "screen/Fit.h"
#include "screen/Layout.h"
#include "screen/Screen.h"

// The colours a cell's pair is taken from: the eight gray levels, or the
// Spectrum's 15 colours (two of one half per cell); or more than a pair: a
// gigascreen (two screens' pairs mixed, screen/Gigascreen.h) or ULAplus (a
// palette of 64 chosen for the picture, screen/UlaPlus.h), both of 8 x 8
// cells.
enum class TPaletteKind { Gray, Spectrum, Gigascreen, UlaPlus };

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
  // The part of the screen to make (the window's boxes first); the rest of a
  // result made with a part is unfinished, never shown beyond it nor saved.
  TScreenPart part;
  // Hue, saturation, gamma and sharpening after the fit, before the stage;
  // neutral by default (screen/Adjust.h).
  TAdjustments adjust;
  // The colours no cell takes (TExcluded); with the gray palette the levels
  // of the half its cells show (the bright one with brightBit).
  TExcluded excluded = 0;
};
