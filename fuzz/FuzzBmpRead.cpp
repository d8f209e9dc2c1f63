// The BMP reader on arbitrary bytes: it must give a picture or an Exception,
// never a crash, a leak, a hang or an allocation the input cannot justify. The
// reader bounds its own allocations (rows must be in the file, RLE pictures by
// the stream's length), so no input is skipped here.
// Seeds (fuzz/corpus/bmpread) are the test fixtures, written by
//   VELMORA_WRITE_FUZZ_SEEDS=fuzz/corpus/bmpread <build>/tests/picture/bmp_read
#include "picture/TBitmap.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

unsigned gPixelSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(data, size);
  } catch (const Exception&) {
    return 0;
  }
  // A decoded picture is whole: touch every pixel so the sanitizers see its rows.
  unsigned sum = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width() * 3; ++x) sum += row[x];
  }
  gPixelSum += sum;  // keeps the loop from being optimised away
  return 0;
}
