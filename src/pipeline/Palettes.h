// The palettes a screen takes its colours from, one row each: the name the
// command line takes, and the stage that makes the screen from the (fitted)
// picture. A new palette is a row of this table, its stage, and its screen
// maker in screen/.
#pragma once

#include "picture/TBitmap.h"
#include "pipeline/Settings.h"

class TWorkerPool;
struct TConvertResult;

// Fills out.stage (what the cells are chosen from, of picture's size) and
// out.screen, cells of 8 x cellHeight.
using TPaletteStage = void (*)(const TBitmap& picture, const TConvertSettings& settings, int cellHeight,
                               TWorkerPool* pool, TConvertResult& out);

// The gray stage from the one formula, then the cell method (best pair,
// mean-split or dominant).
void GrayPaletteStage(const TBitmap& picture, const TConvertSettings& settings, int cellHeight,
                      TWorkerPool* pool, TConvertResult& out);
// The colour adjustment, then the best pair of the Spectrum's colours.
void SpectrumPaletteStage(const TBitmap& picture, const TConvertSettings& settings, int cellHeight,
                          TWorkerPool* pool, TConvertResult& out);

struct TPaletteRow {
  TPaletteKind id;
  const char* name;
  bool colour;  // the screen's pixels are colour numbers, shown in the palette's RGB
  TPaletteStage stage;
};

// Every palette, in TPaletteKind's order (the first is the default).
inline constexpr TPaletteRow kPaletteTable[] = {
    {TPaletteKind::Gray, "gray", false, GrayPaletteStage},
    {TPaletteKind::Spectrum, "spectrum", true, SpectrumPaletteStage},
};

const TPaletteRow& PaletteRowOf(TPaletteKind palette);
