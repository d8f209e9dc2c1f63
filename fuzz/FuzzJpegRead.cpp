// The JPEG reader on arbitrary bytes: it must give a picture or an Exception,
// never a crash, a leak or a hang. Frames above 1 Mpixel are skipped, to keep
// the runs fast: the instrumented decoder takes over a second for 4 Mpixel.
// A Huffman-coded frame of more blocks than the file has bits for (one a block
// when progressive, two when not) is refused before decoding, so such a claim
// needs kilobytes of input; an arithmetic-coded file has no such floor, and a
// few bytes of it may rightly claim a large picture of one colour.
// Seeds (fuzz/corpus/jpegread) are the test pictures, written by
//   VELMORA_WRITE_FUZZ_SEEDS=fuzz/corpus/jpegread <build>/tests/picture/jpeg_read
#include "picture/JpegRead.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <new>

unsigned gPixelSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TMemoryInput probe(data, size);
    try {
      const std::optional<TPictureSize> claimed = JpegSize(probe);
      if (claimed && int64_t(claimed->width) * claimed->height > (int64_t(1) << 20)) return 0;
    } catch (const Exception&) {
    }
  }
  TBitmap bitmap;
  try {
    TMemoryInput input(data, size);
    bitmap = ReadJpeg(input);
  } catch (const Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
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
