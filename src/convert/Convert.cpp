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
  const int width = source.Width();
  const int height = source.Height();
  const bool meanSplitShown = settings.conversion == TConversion::MeanSplit;
  // The pass writes both conversions; the one not shown needs no white edge.
  constexpr TPixelFormat gray8 = TPixelFormat::pf8bit;
  TBitmap gray = TBitmap::ForOverwrite(width, height, gray8);
  TBitmap meanSplit =
      meanSplitShown ? FreshPreview(width, height) : TBitmap::ForOverwrite(width, height, gray8);
  TBitmap dominant =
      meanSplitShown ? TBitmap::ForOverwrite(width, height, gray8) : FreshPreview(width, height);
  TWorkerPool callingThread(1);
  ConvertPicture(source, gray, meanSplit, dominant, settings, callingThread);
  preview = std::move(meanSplitShown ? meanSplit : dominant);
}
