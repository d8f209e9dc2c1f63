// The palettes a screen takes its colours from, one row each: the name the
// command line takes, the stage the cells are chosen from, and the screen
// maker that chooses them. A new palette is a row of this table, its stage, and its screen
// maker in screen/.
#pragma once

#include "picture/TBitmap.h"
#include "pipeline/Settings.h"
#include "screen/Gigascreen.h"
#include "screen/UlaPlus.h"

class TWorkerPool;

// What the stage's picture-wide figures come from, counted once per picture
// (ConvertPicture.h); a null one is counted from the picture.
struct TPictureCounts;

// What the cells are chosen from: rows of stage (already of picture's size,
// one byte a pixel for gray values, else 24-bit adjusted colours), bands of
// rows on pool.
using TPaletteStage = void (*)(const TBitmap& picture, const TConvertSettings& settings,
                               const TPictureCounts& counts, TRowRange rows, TWorkerPool& pool,
                               TBitmap& stage);
// The stage into screen, cells of 8 x cellHeight.
using TPaletteScreen = void (*)(const TBitmap& stage, const TConvertSettings& settings, int cellHeight,
                                TWorkerPool* pool, TScreen& screen);

// The gray stage from the one formula; the cell method (best pair,
// mean-split or dominant) on its values.
void GrayStage(const TBitmap& picture, const TConvertSettings& settings, const TPictureCounts& counts,
               TRowRange rows, TWorkerPool& pool, TBitmap& stage);
void GrayScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                TScreen& screen);
// The colour adjustment; the best pair of the Spectrum's colours.
void SpectrumStage(const TBitmap& picture, const TConvertSettings& settings, const TPictureCounts& counts,
                   TRowRange rows, TWorkerPool& pool, TBitmap& stage);
void SpectrumScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                    TScreen& screen);
// The colour adjustment's stage; both screens' pairs of every cell, mixed.
void GigascreenScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight,
                      TWorkerPool* pool, TScreen& screen);
// The colour adjustment's stage; the picture's palette, then every cell's
// group, ink and paper.
void UlaPlusScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                   TScreen& screen);

// Row y of a screen as it shows, blue, green, red a pixel; null where
// DrawScreenRow draws it.
using TPaletteDraw = void (*)(const TScreen& screen, int y, uint8_t* out);

struct TPaletteRow {
  TPaletteKind id;
  const char* name;
  bool colour;  // the screen's pixels are colour numbers, shown in the palette's RGB
  TPaletteStage stage;
  TPaletteScreen screen;
  TPaletteDraw draw;
  // Its screens' parts are made from the stage's rows around them (else the
  // screen reads the whole stage: a palette chosen for the whole picture).
  bool parts;
  // The only cell height the palette's screens have (0: any).
  int cellHeight;
  // Every row of the dither table works; else none, ordered and diffusion
  // only (the screen maker makes any other as none).
  bool everyDither;
};

// Every palette, in TPaletteKind's order (the first is the default).
inline constexpr TPaletteRow kPaletteTable[] = {
    {TPaletteKind::Gray, "gray", false, GrayStage, GrayScreen, nullptr, true, 0, true},
    {TPaletteKind::Spectrum, "spectrum", true, SpectrumStage, SpectrumScreen, nullptr, true, 0, true},
    {TPaletteKind::Gigascreen, "gigascreen", true, SpectrumStage, GigascreenScreen, DrawGigascreenRow, false,
     8, false},
    {TPaletteKind::UlaPlus, "ulaplus", true, SpectrumStage, UlaPlusScreen, DrawUlaPlusRow, false, 8, false},
};

const TPaletteRow& PaletteRowOf(TPaletteKind palette);
