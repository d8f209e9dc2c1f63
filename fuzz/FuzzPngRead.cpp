// The PNG reader on arbitrary bytes: it must give a picture or an Exception,
// never a crash, a leak or a hang. The reader refuses pictures whose pixel
// data the input cannot hold, so no input can ask for more than about a
// thousand times its length; pictures above 4 Mpixel are skipped all the
// same, to keep the runs fast.
// Seeds (fuzz/corpus/pngread) are a few of the test pictures, written by
//   VELMORA_WRITE_FUZZ_SEEDS=<dir> <build>/tests/picture/png_read
#include "picture/Bytes.h"
#include "picture/PngRead.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

unsigned gPixelSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 24) {
    if (uint64_t(Be32(data + 16)) * Be32(data + 20) > (uint64_t(1) << 22)) return 0;
  }
  TBitmap bitmap;
  try {
    TMemoryInput input(data, size);
    bitmap = ReadPng(input);
  } catch (const Exception&) {
    return 0;
  }
  // A decoded picture is whole: touch every pixel so the sanitizers see its rows.
  unsigned sum = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width() * 3; ++x) sum += row[x];
  }
  gPixelSum += sum;
  return 0;
}
