#include "pipeline/ConvertPicture.h"

#include "convert/Kernels.h"
#include "pipeline/Palettes.h"
#include "platform/Exception.h"
#include "platform/WorkerPool.h"
#include "screen/Adjust.h"
#include "screen/Diffusion.h"
#include "screen/Fit.h"
#include "screen/KernelDiffusion.h"
#include "screen/PairSearch.h"

#include <algorithm>
#include <cassert>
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

// Rows y of preview (of the screen's picture) as the screen shows, white
// right of the last cell, for first <= y < end; row y of preview from the
// screen's row y + shift.
void DrawRows(const TScreen& screen, const TPaletteRow& palette, int first, int end, TBitmap& preview,
              int shift = 0) {
  const int bytes = preview.BytesPerPixel();
  const size_t covered = size_t(std::min(screen.width, preview.Width())) * size_t(bytes);
  const size_t row = size_t(preview.Width()) * size_t(bytes);
  for (int y = std::max(first, 0); y < std::min(end, std::min(screen.height, preview.Height())); ++y) {
    const int at = y + shift;
    if (at < 0 || at >= screen.height) continue;
    uint8_t* out = preview.ScanLine(y);
    std::fill(out + covered, out + row, uint8_t(255));
    if (palette.draw != nullptr) {
      palette.draw(screen, at, out);
    } else {
      DrawScreenRow(screen, palette.colour, at, bytes, out);
    }
  }
}

// The rows of a part: [top, bottom), clamped to height.
TRowRange PartRows(const TScreenPart& part, int height) {
  const int top = std::clamp(part.top, 0, height);
  return {top, part.bottom < 0 ? height : std::clamp(part.bottom, top, height)};
}

// The screen as it shows, of the stage's size, white right of the last cell.
TBitmap Preview(const TScreen& screen, const TPaletteRow& palette, int width, int height) {
  TBitmap preview = palette.colour ? TBitmap(width, height) : FreshPreview(width, height);
  const TRowRange rows = PartRows(screen.part, screen.height);
  DrawRows(screen, palette, rows.first, rows.end, preview);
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

int CellHeightOf(const TPaletteRow& palette, const TConvertSettings& settings) {
  return palette.cellHeight != 0                ? palette.cellHeight
         : ValidCellHeight(settings.cellHeight) ? settings.cellHeight
                                                : 1;
}

// The screen's rows: whole cells, a short last row of cells made as a whole
// one.
int ScreenHeight(int height, int cellHeight) {
  return height % cellHeight == 0 ? height : (height / cellHeight + 1) * cellHeight;
}

// The rows of the stage that the screen maker reads for settings.part (of a
// picture width x height): the cells' rows undithered or ordered, the
// stripes around them diffused, from the top for the methods' diffusion
// (one pass down the picture), and all of them for the palettes that choose
// over the whole picture.
TRowRange StageRows(const TPaletteRow& palette, const TConvertSettings& settings, int width, int height) {
  const TRowRange all{0, height};
  if (!palette.parts || settings.part.Whole()) return all;
  TScreen asked;
  asked.width = std::max(width, 0) / 8 * 8;
  asked.cellHeight = CellHeightOf(palette, settings);
  asked.height = ScreenHeight(height, asked.cellHeight);
  asked.part = settings.part;
  const TCellRows cells = PartCellRows(asked);
  const TRowRange cellRows{cells.first * asked.cellHeight, std::min(height, cells.end * asked.cellHeight)};
  const bool method = palette.id == TPaletteKind::Gray && settings.conversion != TConversion::BestPair;
  TRowRange rows = all;
  switch (settings.dither) {
    case TDither::None:
    case TDither::Ordered:
    case TDither::BlueNoise:
      rows = cellRows;
      break;
    case TDither::Diffusion:
      rows = method ? TRowRange{0, cellRows.end + 8} : DiffusedSourceRows(asked, palette.colour);
      break;
    default:
      rows = method ? TRowRange{0, cellRows.end + 8} : KernelSourceRows(asked);
      break;
  }
  rows.first = std::clamp(rows.first, 0, height);
  rows.end = std::clamp(rows.end, rows.first, height);
  return rows;
}

// The screen of the stage through the palette's maker, settings.part of it.
void MakeScreen(const TBitmap& stage, const TPaletteRow& palette, const TConvertSettings& settings,
                int cellHeight, TWorkerPool* pool, TScreen& screen) {
  const int height = stage.Height();
  screen.part = settings.part;
  if (height % cellHeight == 0) {
    palette.screen(stage, settings, cellHeight, pool, screen);
    return;
  }
  // A short last row of cells is chosen as a whole cell, white below the
  // picture, as the Spectrum files show it: a cell's attribute covers all
  // its lines, and those below the picture then show its whitest member.
  palette.screen(WhiteBelow(stage, ScreenHeight(height, cellHeight)), settings, cellHeight, pool, screen);
  for (TScreen* one : {&screen, screen.alternate.empty() ? nullptr : &screen.alternate[0]}) {
    if (one == nullptr) continue;
    one->height = height;
    one->pixels.resize(size_t(one->width) * size_t(height));
  }
}

// The rows of want not in done, through make (at most two runs of rows, and
// any rows between done and want), done then covering both.
template <class Make>
void MakeRows(TRowRange want, TRowRange& done, Make make) {
  if (want.first >= want.end) return;
  if (done.first >= done.end) {
    make(want);
    done = want;
    return;
  }
  const int first = std::min(want.first, done.first), end = std::max(want.end, done.end);
  if (first < done.first) make(TRowRange{first, done.first});
  if (done.end < end) make(TRowRange{done.end, end});
  done = {first, end};
}

// image of width x height in format, kept where it is (done too), else made
// anew with nothing done.
void Keep(TBitmap& image, int width, int height, TPixelFormat format, TRowRange& done) {
  if (image.Width() == width && image.Height() == height && image.PixelFormat() == format) return;
  image = TBitmap();  // its pages go back before the new ones are asked for
  image = TBitmap::ForOverwrite(width, height, format);
  done = {0, 0};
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
  if (const char* problem = ExcludedProblem(settings.excluded)) {
    throw Exception(std::string("The colours left out cannot make a screen: ") + problem);
  }
  // Without a fit or adjustments the stages read source itself, not a copy.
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
  const int cellHeight = CellHeightOf(palette, settings);
  out.stage =
      TBitmap::ForOverwrite(width, height, palette.colour ? TPixelFormat::pf24bit : TPixelFormat::pf8bit);
  palette.stage(picture, settings, {}, {}, *pool, out.stage);
  MakeScreen(out.stage, palette, settings, cellHeight, pool, out.screen);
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

void ConvertPart(const TBitmap& source, const TConvertSettings& settings, TWorkerPool& pool,
                 const TPictureCounts& counts, TBitmap& stage, TScreen& screen, TBitmap& preview,
                 TPartsDone& done) {
  assert(settings.fit == TFit::None && settings.adjust.Neutral());
  if (const char* problem = ExcludedProblem(settings.excluded)) {
    throw Exception(std::string("The colours left out cannot make a screen: ") + problem);
  }
  const int width = source.Width();
  const int height = source.Height();
  const TRowRange shown = PartRows(settings.part, height);
  if (OnePassSettings(settings)) {
    // The one pass, its gray image and the conversion shown apart: the same
    // bytes as both at once.
    Keep(stage, width, height, TPixelFormat::pf8bit, done.stage);
    Keep(preview, width, height, TPixelFormat::pf8bit, done.preview);
    screen = TScreen();
    const bool meanSplit = settings.conversion == TConversion::MeanSplit;
    const auto run = [&](TBitmap* gray, TBitmap* shownConversion, TRowRange rows) {
      ApplyConversions(source, gray, meanSplit ? shownConversion : nullptr,
                       meanSplit ? nullptr : shownConversion, SliderPosition(settings.brightness),
                       SliderPosition(settings.contrast), pool, counts.weighted, rows);
    };
    MakeRows(shown, done.stage, [&](TRowRange rows) { run(&stage, nullptr, rows); });
    MakeRows(shown, done.preview, [&](TRowRange rows) {
      // White right of the last cell, as a fresh preview.
      for (int y = rows.first; y < rows.end; ++y) {
        std::fill(preview.ScanLine(y) + width / 8 * 8, preview.ScanLine(y) + width, uint8_t(255));
      }
      run(nullptr, &preview, rows);
    });
    return;
  }
  const TPaletteRow& palette = PaletteRowOf(settings.palette);
  const int cellHeight = CellHeightOf(palette, settings);
  const TPixelFormat format = palette.colour ? TPixelFormat::pf24bit : TPixelFormat::pf8bit;
  Keep(stage, width, height, format, done.stage);
  MakeRows(StageRows(palette, settings, width, height), done.stage,
           [&](TRowRange rows) { palette.stage(source, settings, counts, rows, pool, stage); });
  MakeScreen(stage, palette, settings, cellHeight, &pool, screen);
  Keep(preview, width, height, format, done.preview);
  const int left = std::clamp(settings.part.left, 0, width);
  const int right = settings.part.right < 0 ? width : std::clamp(settings.part.right, left, width);
  const TRowRange again{std::max(shown.first, done.preview.first), std::min(shown.end, done.preview.end)};
  const bool wider = left <= done.left && right >= done.right;
  if (again.first < again.end && wider && (left < done.left || right > done.right)) {
    // Rows an earlier part made: their columns beyond its own, from this
    // part's screen (its columns are the same bytes, and may be on show).
    const int bytes = preview.BytesPerPixel();
    TBitmap row = TBitmap::ForOverwrite(width, 1, format);
    for (int y = again.first; y < again.end; ++y) {
      DrawRows(screen, palette, 0, 1, row, y);
      std::copy_n(row.ScanLine(0), size_t(done.left) * size_t(bytes), preview.ScanLine(y));
      std::copy(row.ScanLine(0) + size_t(done.right) * size_t(bytes),
                row.ScanLine(0) + size_t(width) * size_t(bytes),
                preview.ScanLine(y) + size_t(done.right) * size_t(bytes));
    }
  }
  const bool first = done.preview.first >= done.preview.end;
  MakeRows(shown, done.preview,
           [&](TRowRange rows) { DrawRows(screen, palette, rows.first, rows.end, preview); });
  // The columns every row made holds (a narrower part's rows hold less).
  if (first || wider) {
    done.left = left, done.right = right;
  } else {
    done.left = std::max(left, done.left), done.right = std::min(right, done.right);
  }
}
