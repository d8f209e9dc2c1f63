// The RAW file: one gray byte per pixel, no header. With W x H pixels:
//
//   offset     size    content
//   0          W * H   the first (blue) byte of every pixel, row 0 (the top
//                      row) from pixel 0 to W-1, then row 1, ... row H-1
//
// Pixel (x, y) is at offset y * W + x; every column is written, also the
// W mod 8 right of the last whole cell. Rows go to the sink one at a time
// (a one-byte preview's rows as they stand, all at once where they have no
// padding).
#include "export/Encoders.h"
#include "picture/GrayValues.h"

#include <algorithm>
#include <cstring>
#include <vector>

void EncodeRaw(const TBitmap& preview, TByteSink& sink) {
  const int width = preview.Width();
  const int height = preview.Height();
  if (width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width);
  std::vector<uint8_t> row(preview.PixelFormat() == TPixelFormat::pf8bit ? 0 : count);
  if (preview.PixelFormat() == TPixelFormat::pf8bit && preview.Stride() == count) {
    // The rows as they stand, one after another: the file in one write.
    sink.Write(preview.ScanLine(0), count * size_t(height));
    return;
  }
  const bool vector = UseSsse3();
  for (int y = 0; y < height; ++y) {
    sink.Write(GrayValuesOf(preview, y, count, row.data(), vector), count);
  }
}

uint64_t RawFileBytes(const TBitmap& preview) {
  return uint64_t(std::max(preview.Width(), 0)) * uint64_t(std::max(preview.Height(), 0));
}

TRowsBytes RawRowsBytes(const TBitmap& preview, int first, int last) {
  const uint64_t width = uint64_t(std::max(preview.Width(), 0));
  return {{{uint64_t(first) * width, uint64_t(last) * width}}};
}

void EncodeRawRows(const TBitmap& preview, int first, int last, uint8_t* file) {
  const size_t count = static_cast<size_t>(std::max(preview.Width(), 0));
  if (count == 0) return;
  const bool vector = UseSsse3();
  for (int y = first; y < last; ++y) {
    uint8_t* out = file + size_t(y) * count;
    if (preview.PixelFormat() == TPixelFormat::pf8bit) {
      std::memcpy(out, preview.ScanLine(y), count);
    } else {
      CopyGrayValues(preview.ScanLine(y), count, out, vector);
    }
  }
}
