// The MLT file: 8 x 1 multicolour screen data, no header. With W x H pixels
// and C = floor(W / 8) whole cells per row (the W mod 8 pixels right of the
// last cell are not written):
//
//   offset     size    content
//   0          H * C   bitmap bytes, row 0 cells 0..C-1, then row 1, ...
//   H * C      H * C   attribute bytes, same order
//
// A cell's value is the first (blue) byte of each pixel; m and M are the
// cell's minimum and maximum. Bitmap byte: bit 7 is the leftmost pixel, a bit
// is 1 where the pixel equals M. Attribute byte: bits 0-2 m >> 5 (ink), bits
// 3-5 M >> 5 (paper), bit 6 the bright bit, bit 7 0.
//
// Rows go to the sink one at a time, in plain top-to-bottom order.
#include "export/Encoders.h"

#include <algorithm>
#include <vector>

namespace {

// The cell's minimum and maximum over the first byte of its 8 pixels.
inline void CellRange(const uint8_t* p, uint8_t& low, uint8_t& high) {
  uint8_t lo = p[0];
  uint8_t hi = p[0];
  for (int k = 1; k < 8; ++k) {
    lo = std::min(lo, p[3 * k]);
    hi = std::max(hi, p[3 * k]);
  }
  low = lo;
  high = hi;
}

}  // namespace

void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  const int width = preview.Width();
  const int height = preview.Height();
  const int cells = width >= 8 ? width / 8 : 0;
  if (cells == 0 || height <= 0) return;
  std::vector<uint8_t> row(static_cast<size_t>(cells));

  for (int y = 0; y < height; ++y) {
    const uint8_t* p = preview.ScanLine(y);
    for (int c = 0; c < cells; ++c, p += 24) {
      uint8_t low;
      uint8_t high;
      CellRange(p, low, high);
      unsigned bits = 0;
      for (int k = 0; k < 8; ++k) bits = (bits << 1) | unsigned(p[3 * k] == high);
      row[size_t(c)] = uint8_t(bits);
    }
    sink.Write(row.data(), row.size());
  }

  const uint8_t bright = brightBit ? 0x40 : 0x00;
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = preview.ScanLine(y);
    for (int c = 0; c < cells; ++c, p += 24) {
      uint8_t low;
      uint8_t high;
      CellRange(p, low, high);
      row[size_t(c)] = uint8_t((low >> 5) | ((high >> 5) << 3) | bright);
    }
    sink.Write(row.data(), row.size());
  }
}
