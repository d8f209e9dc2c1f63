#include "pipeline/ConvertPicture.h"

#include "convert/Kernels.h"
#include "pipeline/Palettes.h"
#include "platform/Exception.h"
#include "platform/WorkerPool.h"
#include "screen/Adjust.h"
#include "screen/Fit.h"
#include "screen/PairSearch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The one pass into the shown conversion only. out's preview is written in
// place when it has the picture's size (a worker converting many pictures
// keeps its pages); the gray stage is made only when keepStage.
void OnePass(const TBitmap& picture, const TConvertSettings& settings, TWorkerPool& pool, TConvertResult& out,
             bool keepStage) {
  const int width = picture.Width();
  const int height = picture.Height();
  TBitmap& preview = out.preview;
  if (preview.PixelFormat() == TPixelFormat::pf8bit && preview.Width() == width &&
      preview.Height() == height) {
    const int covered = width / 8 * 8;
    for (int y = 0; y < height; ++y) {
      std::fill(preview.ScanLine(y) + covered, preview.ScanLine(y) + width, uint8_t(255));
    }
  } else {
    preview = TBitmap();  // its pages go back before the new ones are asked for
    preview = FreshPreview(width, height);
  }
  out.hasScreen = false;
  out.stage = keepStage ? TBitmap::ForOverwrite(width, height, TPixelFormat::pf8bit) : TBitmap();
  const bool meanSplitShown = settings.conversion == TConversion::MeanSplit;
  ApplyConversions(picture, keepStage ? &out.stage : nullptr, meanSplitShown ? &preview : nullptr,
                   meanSplitShown ? nullptr : &preview, SliderPosition(settings.brightness),
                   SliderPosition(settings.contrast), pool);
}

// The screen as it shows, of the stage's size, white right of the last cell.
TBitmap Preview(const TScreen& screen, const TPaletteRow& palette, int width, int height) {
  const bool spectrum = palette.colour;
  TBitmap preview = spectrum ? TBitmap(width, height) : FreshPreview(width, height);
  const int top = std::clamp(screen.part.top, 0, screen.height);
  const int bottom =
      screen.part.bottom < 0 ? screen.height : std::clamp(screen.part.bottom, top, screen.height);
  for (int y = top; y < bottom; ++y) {
    if (palette.draw != nullptr) {
      palette.draw(screen, y, preview.ScanLine(y));
    } else {
      DrawScreenRow(screen, spectrum, y, spectrum ? 3 : 1, preview.ScanLine(y));
    }
  }
  return preview;
}

// stage with white rows below it, to height rows.
TBitmap WhiteBelow(const TBitmap& stage, int height) {
  TBitmap padded = TBitmap::ForOverwrite(stage.Width(), height, stage.PixelFormat());
  const size_t row = size_t(stage.Width()) * (stage.PixelFormat() == TPixelFormat::pf8bit ? 1 : 3);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = padded.ScanLine(y);
    if (y < stage.Height()) {
      std::copy_n(stage.ScanLine(y), row, out);
    } else {
      std::fill_n(out, row, uint8_t(255));
    }
  }
  return padded;
}

}  // namespace

bool OnePassSettings(const TConvertSettings& settings) {
  return settings.palette == TPaletteKind::Gray && settings.cellHeight == 1 &&
         settings.dither == TDither::None && settings.excluded == 0 &&
         (settings.conversion == TConversion::MeanSplit || settings.conversion == TConversion::Dominant);
}

TBitmap FreshPreview(int width, int height) {
  TBitmap preview = TBitmap::ForOverwrite(width, height, TPixelFormat::pf8bit);
  const int covered = width / 8 * 8;
  for (int y = 0; y < height; ++y) {
    std::fill(preview.ScanLine(y) + covered, preview.ScanLine(y) + width, uint8_t(255));
  }
  return preview;
}

void ConvertPicture(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                    const TConvertSettings& settings, TWorkerPool& pool, const TWeightedHistogram* histogram,
                    TRowRange rows) {
  ApplyConversions(source, gray, meanSplit, dominant, SliderPosition(settings.brightness),
                   SliderPosition(settings.contrast), pool, histogram, rows);
}

namespace {

void Convert(const TBitmap& source, const TConvertSettings& settings, TWorkerPool* pool, TConvertResult& out,
             bool keepStage) {
  std::optional<TWorkerPool> callingThread;
  if (pool == nullptr) pool = &callingThread.emplace(1);
  // Without a fit the stages read source itself, not a copy.
  if (const char* problem = ExcludedProblem(settings.excluded)) {
    throw Exception(std::string("The colours left out cannot make a screen: ") + problem);
  }
  std::optional<TBitmap> fitted;
  if (settings.fit != TFit::None) ApplyFit(source, fitted.emplace(), settings.fit, settings.pad, pool);
  // The adjustments on the picture as the boxes show it, before any stage.
  std::optional<TBitmap> adjusted;
  if (!settings.adjust.Neutral()) {
    ApplyAdjustments(fitted ? *fitted : source, adjusted.emplace(), settings.adjust, pool);
    fitted.reset();
  }
  const TBitmap& picture = adjusted ? *adjusted : fitted ? *fitted : source;

  if (OnePassSettings(settings)) {
    OnePass(picture, settings, *pool, out, keepStage);
    return;
  }
  const int width = picture.Width();
  const int height = picture.Height();
  const TPaletteRow& palette = PaletteRowOf(settings.palette);
  const int cellHeight = palette.cellHeight != 0                ? palette.cellHeight
                         : ValidCellHeight(settings.cellHeight) ? settings.cellHeight
                                                                : 1;
  palette.stage(picture, settings, out.stage);
  out.screen.part = settings.part;
  if (height % cellHeight == 0) {
    palette.screen(out.stage, settings, cellHeight, pool, out.screen);
  } else {
    // A short last row of cells is chosen as a whole cell, white below the
    // picture, as the Spectrum files show it: a cell's attribute covers all
    // its lines, and those below the picture then show its whitest member.
    palette.screen(WhiteBelow(out.stage, (height / cellHeight + 1) * cellHeight), settings, cellHeight, pool,
                   out.screen);
    for (TScreen* screen : {&out.screen, out.screen.alternate.empty() ? nullptr : &out.screen.alternate[0]}) {
      if (screen == nullptr) continue;
      screen->height = height;
      screen->pixels.resize(size_t(screen->width) * size_t(height));
    }
  }
  out.hasScreen = true;
  out.preview = Preview(out.screen, palette, width, height);
}

}  // namespace

TConvertResult ConvertPicture(const TBitmap& source, const TConvertSettings& settings, TWorkerPool* pool) {
  TConvertResult out;
  Convert(source, settings, pool, out, true);
  return out;
}

void ConvertPictureInto(const TBitmap& source, const TConvertSettings& settings, TConvertResult& out,
                        TWorkerPool* pool) {
  Convert(source, settings, pool, out, false);
}

void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings) {
  preview = std::move(ConvertPicture(source, settings).preview);
}
