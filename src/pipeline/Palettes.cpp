/*
 * Connects a palette choice to the two steps that turn a picture into a screen. A stage function
 * adjusts brightness and contrast into the stage bitmap for the given rows, and a screen function
 * then chooses cells from that bitmap, so the stage must be filled first. The functions are
 * reached through kPaletteTable in the header, where the three colour palettes share SpectrumStage
 * and differ only in their screen function.
 */
#include "pipeline/Palettes.h"

#include "convert/Kernels.h"
#include "pipeline/ConvertPicture.h"
#include "screen/CellMethods.h"
#include "screen/Palette.h"
#include "screen/ScreenMaker.h"

#include <cassert>
#include <iterator>

void GrayStage(const TBitmap& picture, const TConvertSettings& settings, const TPictureCounts& counts,
               TRowRange rows, TWorkerPool& pool, TBitmap& stage) {
  // The one pass's gray image alone: the bytes of ApplyGrayscale.
  ApplyConversions(picture, &stage, nullptr, nullptr, SliderPosition(settings.brightness),
                   SliderPosition(settings.contrast), pool, counts.weighted, rows);
}

// excluded keeps the normal half in its low byte and the bright half in the next one. With 0x400
// excluded and brightBit set, the shift gives 0x04, level 2; without brightBit the low byte gives
// 0.
void GrayScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                TScreen& screen) {
  const TGrayPlane plane{stage.Empty() ? nullptr : stage.ScanLine(0), stage.Width(), stage.Height(),
                         stage.Stride(), 1};
  // The levels are the colours of the half the cells show.
  const TExcluded levels =
      TExcluded((settings.brightBit ? settings.excluded >> 8 : settings.excluded) & 0xFF);
  if (settings.conversion == TConversion::BestPair) {
    // Best pair has its own routine, which also takes the pool; the other methods go by their enum
    // value and run without it.
    ApplyGrayScreen(plane, screen, cellHeight, settings.dither, pool, levels);
  } else {
    ApplyMethodScreen(plane, screen, cellHeight, settings.dither, settings.conversion, levels);
  }
}

void SpectrumStage(const TBitmap& picture, const TConvertSettings& settings, const TPictureCounts& counts,
                   TRowRange rows, TWorkerPool& pool, TBitmap& stage) {
  // The histogram is counted here only when the caller has none; otherwise the empty one is a
  // placeholder that is not read.
  const TChannelHistogram histogram =
      counts.channels != nullptr ? TChannelHistogram{} : ChannelHistogram(picture, &pool);
  // The table comes from the whole picture's counts, not from rows, so parts made separately are
  // adjusted alike.
  const TChannelTable table =
      MakeChannelTable(counts.channels != nullptr ? *counts.channels : histogram,
                       SliderPosition(settings.brightness), SliderPosition(settings.contrast));
  ApplyChannelTable(picture, stage, table, rows, &pool);
}

void SpectrumScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                    TScreen& screen) {
  ApplySpectrumScreen(stage, screen, cellHeight, settings.dither, settings.brightBit, pool,
                      settings.excluded);
}

void GigascreenScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight,
                      TWorkerPool* pool, TScreen& screen) {
  ApplyGigascreen(stage, screen, cellHeight, settings.dither, settings.brightBit, pool);
}

void UlaPlusScreen(const TBitmap& stage, const TConvertSettings& settings, int cellHeight, TWorkerPool* pool,
                   TScreen& screen) {
  ApplyUlaPlusScreen(stage, screen, cellHeight, settings.dither, pool);
}

const TPaletteRow& PaletteRowOf(TPaletteKind palette) {
  const size_t index = size_t(palette);
  // Lookup is by enum value, so the table must keep TPaletteKind's order.
  assert(index < std::size(kPaletteTable) && kPaletteTable[index].id == palette);
  // With asserts compiled out, a value past the table falls back to its first row instead of
  // reading beyond the end.
  return kPaletteTable[index < std::size(kPaletteTable) ? index : 0];
}
