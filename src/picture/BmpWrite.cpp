// The BMP writer: an uncompressed 24-bit Windows BMP without a colour table.
// S = the row length, the smallest multiple of 4 not below 3 * W. Little-endian:
//   0   2      "BM"
//   2   4      file size: 54 + S * H
//   6   4      reserved, 0
//   10  4      offset of the pixel data: 54
//   14  4      size of the information header: 40
//   18  4      width W
//   22  4      height H, positive: rows stored bottom-up
//   26  2      planes: 1
//   28  2      bits per pixel: 24
//   30  4      compression: 0 (none)
//   34  4      size of the pixel data: S * H
//   38  8      horizontal and vertical resolution: 0
//   46  8      colours used, colours important: 0
//   54  S * H  rows H - 1 (bottom) to 0 (top), each W pixels blue, green, red, then
//              S - 3 * W zero bytes
#include "picture/BmpWrite.h"

#include "picture/Bytes.h"

#include "platform/OutputFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

void EncodeBmp(const TBitmap& bitmap, TByteSink& sink) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const size_t stride = TBitmap::StrideFor(width);
  // The size limit keeps S * H far below 4 GiB.
  const uint32_t imageSize = uint32_t(stride * size_t(height));

  uint8_t header[54] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, 54 + imageSize);
  PutLe32(header + 10, 54);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, uint32_t(width));
  PutLe32(header + 22, uint32_t(height));
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);
  PutLe32(header + 34, imageSize);
  sink.Write(header, sizeof header);

  // Rows go out a block at a time; padding is written as zeros whatever the
  // bitmap holds past its pixels.
  const size_t pixelBytes = size_t(width) * 3;
  const int rowsPerBlock = stride == 0 ? 1 : int(std::max<size_t>(1, (size_t(1) << 18) / stride));
  std::vector<uint8_t> block(stride * size_t(std::min(rowsPerBlock, std::max(height, 1))), 0);
  int y = height - 1;
  while (y >= 0) {
    size_t used = 0;
    for (int r = 0; r < rowsPerBlock && y >= 0; ++r, --y) {
      if (pixelBytes > 0) std::memcpy(block.data() + used, bitmap.ScanLine(y), pixelBytes);
      used += stride;
    }
    sink.Write(block.data(), used);
  }
}

void TBitmap::SaveToFile(const std::string& path) const {
  TOutputFile file(path);
  EncodeBmp(*this, file);
  file.Commit();
}
