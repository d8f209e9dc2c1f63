#include "convert/Convert.h"

#include "convert/Kernels.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace {

// The kernels take slider positions: an offset plus kOffsetRange.
int Position(int offset) { return offset + kOffsetRange; }

// Every pixel but the W mod 8 columns right of the last whole cell is
// rewritten by a conversion; only those are made white.
TBitmap FreshPreview(int width, int height) {
  TBitmap preview = TBitmap::ForOverwrite(width, height);
  const int covered = width / 8 * 8;
  for (int y = 0; y < height; ++y) {
    std::fill(preview.ScanLine(y) + 3 * size_t(covered), preview.ScanLine(y) + 3 * size_t(width),
              uint8_t(255));
  }
  return preview;
}

}  // namespace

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
  TBitmap gray = TBitmap::ForOverwrite(width, height);
  TBitmap meanSplit = meanSplitShown ? FreshPreview(width, height) : TBitmap::ForOverwrite(width, height);
  TBitmap dominant = meanSplitShown ? TBitmap::ForOverwrite(width, height) : FreshPreview(width, height);
  TWorkerPool callingThread(1);
  ConvertPicture(source, gray, meanSplit, dominant, settings, callingThread);
  preview = std::move(meanSplitShown ? meanSplit : dominant);
}
