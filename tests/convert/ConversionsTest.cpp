// The one-pass conversion against the three stages in a row, over sizes that
// split into uneven bands, several thread counts, with and without the
// histogram, and past the size at which it streams its rows.
#include "Pictures.h"
#include "convert/Kernels.h"
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TBitmap Random(int width, int height, std::mt19937& engine) {
  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < size_t(width) * 3; ++i) {
      bitmap.ScanLine(y)[i] = uint8_t(engine());
    }
  }
  return bitmap;
}

// The images at one byte a pixel, as the program holds them: the stages on
// 24-bit images from gray previews, the stages on one-byte images and the one
// pass into one-byte images give the same pixels.
void ExpectOneByteAsTheStages(const TBitmap& source, TWorkerPool& pool, int brightness, int contrast,
                              std::mt19937& engine) {
  TBitmap before = Random(source.Width(), source.Height(), engine);
  before.SetPixelFormat(TPixelFormat::pf8bit);
  TBitmap wideBefore = before;
  wideBefore.SetPixelFormat(TPixelFormat::pf24bit);
  TBitmap gray = wideBefore, zx = wideBefore, zx2 = wideBefore;
  ApplyGrayscale(source, gray, brightness, contrast);
  ApplyMeanSplit(gray, zx);
  ApplyDominant(gray, zx2);

  TBitmap stagedGray = before, stagedZx = before, stagedZx2 = before;
  ApplyGrayscale(source, stagedGray, brightness, contrast);
  ApplyMeanSplit(stagedGray, stagedZx);
  ApplyDominant(stagedGray, stagedZx2);
  const auto where = [&] {
    return testing::Message() << "one byte a pixel, " << source.Width() << " x " << source.Height() << ", "
                              << pool.Threads() << " threads, B " << brightness << ", C " << contrast;
  };
  ASSERT_TRUE(stagedGray == gray) << where();
  ASSERT_TRUE(stagedZx == zx) << where();
  ASSERT_TRUE(stagedZx2 == zx2) << where();

  TBitmap fusedGray = before, fusedZx = before, fusedZx2 = before;
  const TWeightedHistogram histogram = WeightedHistogram(source, pool);
  ApplyConversions(source, fusedGray, fusedZx, fusedZx2, brightness, contrast, pool, &histogram);
  for (const TBitmap* image : {&fusedGray, &fusedZx, &fusedZx2}) {
    ASSERT_EQ(image->PixelFormat(), TPixelFormat::pf8bit) << where();
  }
  ASSERT_TRUE(fusedGray == gray) << where();
  ASSERT_TRUE(fusedZx == zx) << where();
  ASSERT_TRUE(fusedZx2 == zx2) << where();

  // Only some images asked for: those get the same bytes, the others are
  // left as they were.
  for (int asked = 0; asked < 7; ++asked) {
    TBitmap images[3] = {before, before, before};
    TBitmap* targets[3];
    for (int i = 0; i < 3; ++i) targets[i] = (asked >> i & 1) != 0 ? &images[i] : nullptr;
    ApplyConversions(source, targets[0], targets[1], targets[2], brightness, contrast, pool);
    const TBitmap* expected[3] = {&gray, &zx, &zx2};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(images[i] == ((asked >> i & 1) != 0 ? *expected[i] : before))
          << where() << ", asked " << asked;
    }
  }
}

void ExpectAsTheStages(const TBitmap& source, TWorkerPool& pool, int brightness, int contrast,
                       std::mt19937& engine) {
  // The previews start random: whatever the columns right of the last cell
  // held must stay.
  const TBitmap before = Random(source.Width(), source.Height(), engine);
  TBitmap gray = before, zx = before, zx2 = before;
  ApplyGrayscale(source, gray, brightness, contrast);
  ApplyMeanSplit(gray, zx);
  ApplyDominant(gray, zx2);

  const TWeightedHistogram histogram = WeightedHistogram(source, pool);
  for (const TWeightedHistogram* given : {&histogram, static_cast<const TWeightedHistogram*>(nullptr)}) {
    TBitmap fusedGray = before, fusedZx = before, fusedZx2 = before;
    ApplyConversions(source, fusedGray, fusedZx, fusedZx2, brightness, contrast, pool, given);
    const auto where = [&] {
      return testing::Message() << source.Width() << " x " << source.Height() << ", " << pool.Threads()
                                << " threads, B " << brightness << ", C " << contrast
                                << (given != nullptr ? ", histogram" : ", first pass");
    };
    ASSERT_TRUE(fusedGray == gray) << where();
    ASSERT_TRUE(fusedZx == zx) << where();
    ASSERT_TRUE(fusedZx2 == zx2) << where();
  }

  // In parts, as the window converts a big picture (the rows it shows, then
  // the rest): a part writes its rows alone, and the parts make the bytes of
  // one call.
  const int height = source.Height();
  const int first = height / 3, end = std::min(height, first + 5);
  TBitmap parts[3] = {before, before, before};
  const auto convert = [&](TRowRange rows) {
    ApplyConversions(source, parts[0], parts[1], parts[2], brightness, contrast, pool, nullptr, rows);
  };
  convert({first, end});
  for (const TBitmap& part : parts) {
    for (int y = 0; y < height; ++y) {
      if (y >= first && y < end) continue;
      ASSERT_TRUE(
          std::equal(part.ScanLine(y), part.ScanLine(y) + 3 * size_t(source.Width()), before.ScanLine(y)))
          << source.Width() << " x " << height << ", row " << y << " written";
    }
  }
  convert({0, first});
  convert({end, -1});
  ASSERT_TRUE(parts[0] == gray && parts[1] == zx && parts[2] == zx2)
      << source.Width() << " x " << height << " in parts, B " << brightness << ", C " << contrast;
  ExpectOneByteAsTheStages(source, pool, brightness, contrast, engine);
}

KERNEL_TEST(Conversions, OnePassGivesTheBytesOfTheThreeStages) {
  std::mt19937 engine(13);
  struct TSize {
    int width, height;
  };
  // One band; two; bands of uneven height and widths off the 8- and
  // 16-pixel steps; one row; one column.
  const TSize sizes[] = {{256, 192}, {300, 250}, {333, 397}, {1021, 131}, {4099, 1}, {1, 1000}, {7, 3}};
  for (int threads : {1, 2, 3, 7}) {
    TWorkerPool pool(threads);
    for (const TSize& size : sizes) {
      const TBitmap source = Random(size.width, size.height, engine);
      ExpectAsTheStages(source, pool, 250, 250, engine);
      ExpectAsTheStages(source, pool, 270, 320, engine);
      ExpectAsTheStages(source, pool, 40, 111, engine);
    }
  }
}

KERNEL_TEST(Conversions, LargePicturesStreamTheSameBytes) {
  // 8.7 MB a 24-bit image, past the streaming size; rows that start off the
  // 16-byte alignment.
  std::mt19937 engine(5);
  const TBitmap source = Random(1705, 1703, engine);
  TWorkerPool pool(3);
  ExpectAsTheStages(source, pool, 230, 300, engine);
  // At one byte a pixel the three images pass the streaming size from here.
  ExpectOneByteAsTheStages(Random(2901, 2897, engine), pool, 230, 300, engine);
}

TEST(Conversions, HistogramCountsEachWeightedSum) {
  TBitmap source = GrayPicture({0, 255, 10, 10}, 3);
  source.ScanLine(2)[0] = 1;  // blue 1 of pixel 0, row 2: sum 2
  TWorkerPool pool(2);
  const TWeightedHistogram histogram = WeightedHistogram(source, pool);
  EXPECT_EQ(histogram.pixels, 12u);
  EXPECT_EQ(histogram.counts[0], 2u);
  EXPECT_EQ(histogram.counts[2], 1u);
  EXPECT_EQ(histogram.counts[70], 6u);
  EXPECT_EQ(histogram.counts[1785], 3u);
}

}  // namespace
