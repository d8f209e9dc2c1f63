#include "convert/Convert.h"

#include "convert/Kernels.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace {

// The kernels take slider positions: an offset plus kOffsetRange.
int Position(int offset) { return offset + kOffsetRange; }

}  // namespace

TBitmap FreshPreview(int width, int height) {
  TBitmap preview = TBitmap::ForOverwrite(width, height, TPixelFormat::pf8bit);
  const int covered = width / 8 * 8;
  for (int y = 0; y < height; ++y) {
    std::fill(preview.ScanLine(y) + covered, preview.ScanLine(y) + width, uint8_t(255));
  }
  return preview;
}

void ConvertPicture(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                    const TConvertSettings& settings, TWorkerPool& pool,
                    const TWeightedHistogram* histogram) {
  ApplyConversions(source, gray, meanSplit, dominant, Position(settings.brightness),
                   Position(settings.contrast), pool, histogram);
}

void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings) {
  TWorkerPool callingThread(1);
  ConvertPicture(source, preview, settings, callingThread);
}

void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings,
                    TWorkerPool& pool) {
  const int width = source.Width();
  const int height = source.Height();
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
  const bool meanSplitShown = settings.conversion == TConversion::MeanSplit;
  ApplyConversions(source, nullptr, meanSplitShown ? &preview : nullptr, meanSplitShown ? nullptr : &preview,
                   Position(settings.brightness), Position(settings.contrast), pool);
}
