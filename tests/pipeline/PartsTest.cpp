// A part of a screen (the window's boxes first) holds the whole conversion's
// bytes there, in every mode: the cells made alone, the diffusion's stripes,
// the refinement's reach.
#include "pipeline/ConvertPicture.h"
#include "platform/WorkerPool.h"
#include "screen/Refine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// Smooth colour with noise on it: areas the diffusion carries error across,
// edges the refinement works on.
TBitmap Photo(int width, int height) {
  std::mt19937 random(7);
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const int noise = int(random() % 41) - 20;
      row[3 * x] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(y * 255 / height + noise, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp((x + y) % 300 - 20 + noise, 0, 255));
    }
  }
  return picture;
}

std::string Describe(const TConvertSettings& s, const TScreenPart& part) {
  return "palette " + std::to_string(int(s.palette)) + " dither " + std::to_string(int(s.dither)) +
         " cells 8x" + std::to_string(s.cellHeight) + " conversion " + std::to_string(int(s.conversion)) +
         " part " + std::to_string(part.left) + "," + std::to_string(part.top);
}

// Every pixel and cell of the part's rectangle as the whole conversion has it.
void ExpectPartOfWhole(const TConvertResult& part, const TConvertResult& whole, const TScreenPart& rect,
                       const std::string& what) {
  ASSERT_EQ(part.preview.Width(), whole.preview.Width()) << what;
  ASSERT_EQ(part.preview.PixelFormat(), whole.preview.PixelFormat()) << what;
  const int bytes = whole.preview.PixelFormat() == TPixelFormat::pf8bit ? 1 : 3;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      for (int b = 0; b < bytes; ++b) {
        ASSERT_EQ(part.preview.ScanLine(y)[bytes * x + b], whole.preview.ScanLine(y)[bytes * x + b])
            << what << " at " << x << "," << y;
      }
      if (x < whole.screen.width) {
        ASSERT_EQ(part.screen.Pixel(x, y), whole.screen.Pixel(x, y)) << what << " at " << x << "," << y;
        ASSERT_EQ(part.screen.Cell(x, y), whole.screen.Cell(x, y)) << what << " at " << x << "," << y;
      }
    }
  }
}

TEST(ScreenParts, HoldTheWholeConversionsBytesInEveryMode) {
  // Large enough that the refinement's reach (about a tile a phase) stays
  // inside it; a height no cell height divides, for the short last cells.
  const TBitmap picture = Photo(1208, 1101);
  TWorkerPool pool(4);
  TScreenPart middle;
  middle.left = 403, middle.right = 403 + 256, middle.top = 451, middle.bottom = 451 + 192;
  TScreenPart bottom;
  bottom.left = 0, bottom.right = 128, bottom.top = 1101 - 96, bottom.bottom = 1101;
  for (const TPaletteKind palette : {TPaletteKind::Gray, TPaletteKind::Spectrum}) {
    for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
      for (const int cells : {1, 2, 8}) {
        for (const TConversion conversion :
             {TConversion::BestPair, TConversion::MeanSplit, TConversion::Dominant}) {
          if (palette == TPaletteKind::Spectrum && conversion != TConversion::BestPair) continue;
          TConvertSettings settings;
          settings.palette = palette;
          settings.dither = dither;
          settings.cellHeight = cells;
          settings.conversion = conversion;
          settings.contrast = 20;
          settings.brightness = -10;
          const TConvertResult whole = ConvertPicture(picture, settings, &pool);
          for (const TScreenPart& rect : {middle, bottom}) {
            settings.part = rect;
            const TConvertResult part = ConvertPicture(picture, settings, &pool);
            settings.part = {};
            ExpectPartOfWhole(part, whole, rect, Describe(settings, rect));
          }
        }
      }
    }
  }
}

// The window's form: a part into images of an earlier picture's bytes (so a
// stage row the part reads but did not make shows), then the rest. The part
// holds the whole conversion's bytes in its rectangle, the rows it made are
// not written again by the rest (they may be on show), and after the rest
// every image is the whole conversion's. The counts give the stage's bytes
// the picture's own pass gives.
TEST(ScreenParts, ConvertPartMakesTheRowsItReadsAndTheRestTheOthers) {
  TWorkerPool pool(4);
  // A picture larger than the part by the refinement's reach (about a tile
  // a phase, eight phases) on every side, so the rows it reads (warm-up,
  // stripes, the refinement's reach) lie inside it; the gigascreen's and
  // ULAplus's, which make the whole stage first, on a smaller one (their
  // search is the slowest per cell).
  struct TPicture {
    TBitmap picture, other;
    TWeightedHistogram weighted;
    TChannelHistogram channels;
    TScreenPart rect;
  };
  const auto make = [&pool](int width, int height, int left, int top) {
    TPicture p;
    p.picture = Photo(width, height);
    p.other = p.picture;
    for (int y = 0; y < p.other.Height(); ++y) {
      for (int x = 0; x < 3 * p.other.Width(); ++x)
        p.other.ScanLine(y)[x] = uint8_t(255 - p.other.ScanLine(y)[x]);
    }
    p.weighted = WeightedHistogram(p.picture, pool);
    p.channels = ChannelHistogram(p.picture, &pool);
    p.rect.left = left, p.rect.right = left + 256, p.rect.top = top, p.rect.bottom = top + 192;
    return p;
  };
  const TPicture large = make(800, 720, 272, 264);
  const TPicture small = make(336, 260, 40, 36);
  struct TMode {
    TPaletteKind palette;
    TDither dither;
    int cells;
    TConversion conversion;
  };
  const TMode modes[] = {
      {TPaletteKind::Gray, TDither::None, 1, TConversion::MeanSplit},
      {TPaletteKind::Gray, TDither::None, 2, TConversion::Dominant},
      {TPaletteKind::Gray, TDither::Ordered, 8, TConversion::BestPair},
      {TPaletteKind::Gray, TDither::Diffusion, 1, TConversion::BestPair},
      {TPaletteKind::Gray, TDither::Diffusion, 4, TConversion::MeanSplit},
      {TPaletteKind::Gray, TDither::Atkinson, 2, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::None, 8, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::Ordered, 1, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::Diffusion, 1, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::Diffusion, 8, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::BlueNoise, 2, TConversion::BestPair},
      {TPaletteKind::Spectrum, TDither::Jarvis, 4, TConversion::BestPair},
      {TPaletteKind::Gray, TDither::Stucki, 8, TConversion::Dominant},
      {TPaletteKind::Gigascreen, TDither::Ordered, 8, TConversion::BestPair},
      {TPaletteKind::UlaPlus, TDither::None, 8, TConversion::BestPair},
  };
  for (const TMode& mode : modes) {
    const bool wholeStage = mode.palette == TPaletteKind::Gigascreen || mode.palette == TPaletteKind::UlaPlus;
    const TPicture& p = wholeStage ? small : large;
    const TBitmap& picture = p.picture;
    const TBitmap& other = p.other;
    const TScreenPart& rect = p.rect;
    TConvertSettings settings;
    settings.palette = mode.palette;
    settings.dither = mode.dither;
    settings.cellHeight = mode.cells;
    settings.conversion = mode.conversion;
    settings.contrast = 20;
    settings.brightness = -10;
    const std::string what = Describe(settings, rect);
    const TConvertResult whole = ConvertPicture(picture, settings, &pool);
    // Images of another picture's conversion, of the same size and format.
    TConvertResult made = ConvertPicture(other, settings, &pool);
    TPartsDone done;
    settings.part = rect;
    const TPictureCounts counts{&p.weighted, &p.channels};
    ConvertPart(picture, settings, pool, counts, made.stage, made.screen, made.preview, done);
    ExpectPartOfWhole(made, whole, rect, what + " (part)");
    // A pixel of the part's rows, marked: the rest must leave it.
    const int bytes = made.preview.BytesPerPixel();
    uint8_t* marked = made.preview.ScanLine(rect.top) + size_t(bytes) * size_t(rect.left);
    const uint8_t kept = marked[0];
    marked[0] = uint8_t(kept ^ 0x5A);
    settings.part = {};
    ConvertPart(picture, settings, pool, counts, made.stage, made.screen, made.preview, done);
    EXPECT_EQ(marked[0], uint8_t(kept ^ 0x5A)) << what;
    marked[0] = kept;
    EXPECT_TRUE(made.stage == whole.stage) << what;
    EXPECT_TRUE(made.preview == whole.preview) << what;
    if (whole.hasScreen) {
      EXPECT_EQ(made.screen.pixels, whole.screen.pixels) << what;
      EXPECT_TRUE(made.screen.cells == whole.screen.cells) << what;
      EXPECT_EQ(made.screen.ulaPalette, whole.screen.ulaPalette) << what;
    }
  }
}

// The fast pass before the refinement is the dithering the refinement starts
// from, and a part made with a stop already set leaves without finishing.
TEST(ScreenParts, UnrefinedIsTheDitheringAndAStopEndsSoon) {
  const TBitmap picture = Photo(512, 400);
  TWorkerPool pool(4);
  TConvertSettings settings;
  settings.palette = TPaletteKind::Spectrum;
  settings.dither = TDither::Diffusion;
  settings.conversion = TConversion::BestPair;
  const TRefineSettings kept = RefineSettings();
  SetRefineSettings({0, kept.candidates, kept.swaps});
  const TConvertResult dithered = ConvertPicture(picture, settings, &pool);
  SetRefineSettings(kept);
  TScreenPart rect;
  rect.left = 100, rect.right = 356, rect.top = 150, rect.bottom = 342;
  settings.part = rect;
  settings.part.unrefined = true;
  ExpectPartOfWhole(ConvertPicture(picture, settings, &pool), dithered, rect, "unrefined");

  const std::atomic<bool> stop{true};
  settings.part = {};
  settings.part.stop = &stop;
  const TConvertResult stopped = ConvertPicture(picture, settings, &pool);
  TConvertSettings plain = settings;
  plain.part = {};
  const TConvertResult whole = ConvertPicture(picture, plain, &pool);
  EXPECT_NE(stopped.screen.pixels, whole.screen.pixels);
}

}  // namespace
