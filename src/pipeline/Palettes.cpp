#include "pipeline/Palettes.h"

#include "convert/Kernels.h"
#include "pipeline/ConvertPicture.h"
#include "screen/CellMethods.h"
#include "screen/Palette.h"
#include "screen/ScreenMaker.h"

#include <cassert>
#include <iterator>

void GrayPaletteStage(const TBitmap& picture, const TConvertSettings& settings, int cellHeight,
                      TWorkerPool* pool, TConvertResult& out) {
  const int width = picture.Width();
  const int height = picture.Height();
  out.stage = TBitmap::ForOverwrite(width, height, TPixelFormat::pf8bit);
  ApplyGrayscale(picture, out.stage, SliderPosition(settings.brightness), SliderPosition(settings.contrast));
  const TGrayPlane plane{out.stage.Empty() ? nullptr : out.stage.ScanLine(0), width, height,
                         out.stage.Stride(), 1};
  if (settings.conversion == TConversion::BestPair) {
    ApplyGrayScreen(plane, out.screen, cellHeight, settings.dither, pool);
  } else {
    ApplyMethodScreen(plane, out.screen, cellHeight, settings.dither, settings.conversion);
  }
}

void SpectrumPaletteStage(const TBitmap& picture, const TConvertSettings& settings, int cellHeight,
                          TWorkerPool* pool, TConvertResult& out) {
  out.stage = TBitmap::ForOverwrite(picture.Width(), picture.Height());
  ApplyColourAdjust(picture, out.stage, SliderPosition(settings.brightness),
                    SliderPosition(settings.contrast));
  ApplySpectrumScreen(out.stage, out.screen, cellHeight, settings.dither, settings.brightBit, pool);
}

const TPaletteRow& PaletteRowOf(TPaletteKind palette) {
  const size_t index = size_t(palette);
  assert(index < std::size(kPaletteTable) && kPaletteTable[index].id == palette);
  return kPaletteTable[index < std::size(kPaletteTable) ? index : 0];
}
