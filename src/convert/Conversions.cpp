// The three stages in one pass. A band of rows is converted row by row: the
// row's final gray values are made once, packed one byte a pixel in a buffer
// that stays in the first-level cache, and the gray row and both preview rows
// are written from them. Where the images are far bigger than the caches the
// rows are written with streaming stores (they would only push the source out
// of the cache on their way to memory): built in a row buffer, then copied out.
// Each image is written in its own layout: one byte a pixel (pf8bit, as the
// program holds them) or 24-bit.
#include "convert/CellRows.h"
#include "convert/GrayRows.h"
#include "convert/Kernels.h"
#include "convert/PixelStore.h"
#include "platform/Simd.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Below this many pixels a band is not worth waking a thread for.
constexpr int64_t kMinBandPixels = 32768;
// Images above this many bytes each (on average) are written with streaming
// stores.
constexpr size_t kStreamingBytes = size_t(8) << 20;

// Rows yFirst..yEnd-1 of source in bands.
struct TBands {
  TBands(const TBitmap& source, const TWorkerPool& pool) : TBands(source, pool, 0, source.Height()) {}
  TBands(const TBitmap& source, const TWorkerPool& pool, int yFirst, int yEnd)
      : first(yFirst), height(yEnd - yFirst) {
    const int64_t pixels = int64_t(source.Width()) * height;
    // More bands than threads, so that a thread slowed by other work does not
    // hold the rest up.
    const int64_t wanted = std::min<int64_t>(int64_t(pool.Threads()) * 16, pixels / kMinBandPixels);
    count = int(std::clamp<int64_t>(wanted, 1, std::max(1, height)));
  }
  int First(int band) const { return first + int(int64_t(band) * height / count); }
  int first;
  int height;
  int count;
};

void GrayRowFromValues(const uint8_t* values, int width, uint8_t* out) {
  int x = 0;
  for (; x <= width - 8; x += 8) {
    StoreEightGray(out + 3 * x, *reinterpret_cast<const uint8_t(*)[8]>(values + x));
  }
  for (; x < width; ++x) {
    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = values[x];
  }
}

#ifdef VELMORA_SSSE3
VELMORA_TARGET_SSSE3 void GrayRowFromValuesSsse3(const uint8_t* values, int width, uint8_t* out) {
  int x = 0;
  for (; x <= width - 16; x += 16) {
    StoreSixteenGray(out + 3 * x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x)));
  }
  GrayRowFromValues(values + x, width - x, out + 3 * x);
}

// Copies size bytes from (cached) from to to with streaming stores where to is
// 16-byte aligned, plain stores for the ends.
VELMORA_TARGET_SSSE3 void StreamCopy(uint8_t* to, const uint8_t* from, size_t size) {
  const size_t head = std::min(size, (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15);
  std::memcpy(to, from, head);
  size_t i = head;
  for (; i + 64 <= size; i += 64) {
    for (size_t k = 0; k < 64; k += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + k)));
    }
  }
  for (; i + 16 <= size; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  std::memcpy(to + i, from + i, size - i);
}

VELMORA_TARGET_SSSE3 void StoreFence() { _mm_sfence(); }
#endif

// Images left null are neither read nor written: the command line keeps only
// the conversion it writes, and needs no gray image beside it.
struct TBandConversion {
  const TBitmap& source;
  TBitmap* gray;
  TBitmap* meanSplit;
  TBitmap* dominant;
  const TGrayTables& tables;
  const TBands& bands;
  TVectorCode code;
  bool streaming;
  TBitmap* kept;  // holds the pass-1 values (or null: the source is weighed again)

  void Band(int band) const {
    const int width = source.Width();
    const int cells = width / 8;
    const bool grayBytes = gray != nullptr && gray->PixelFormat() == TPixelFormat::pf8bit;
    const size_t rowBytes = 3 * size_t(width);
    // Values, then (streaming) one output row; 32 spare bytes for the vector
    // paths' whole steps.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(width) + (streaming ? rowBytes : 0) + 32]);
    for (int y = bands.First(band); y < bands.First(band + 1); ++y) {
      // A one-byte gray image is the row of values itself, unless streamed.
      uint8_t* values = grayBytes && !streaming ? gray->ScanLine(y) : buffer.get();
      if (kept != nullptr) {
        StretchedValues(kept->ScanLine(y), width, tables, code, values);
      } else {
        FinalGrayValues(source.ScanLine(y), width, tables, code, values);
      }
      const auto write = [&](TBitmap& image, size_t bytes, const auto& make) {
#ifdef VELMORA_SSSE3
        if (streaming) {
          uint8_t* row = buffer.get() + width;
          make(row);
          StreamCopy(image.ScanLine(y), row, bytes);
          return;
        }
#else
        (void)bytes;
#endif
        make(image.ScanLine(y));
      };
      if (gray == nullptr) {
      } else if (grayBytes) {
#ifdef VELMORA_SSSE3
        if (streaming) {
          StreamCopy(gray->ScanLine(y), values, size_t(width));
        }
#endif
      } else {
        write(*gray, rowBytes, [&](uint8_t* out) {
#ifdef VELMORA_SSSE3
          if (code >= TVectorCode::Ssse3) {
            GrayRowFromValuesSsse3(values, width, out);
            return;
          }
#endif
          GrayRowFromValues(values, width, out);
        });
      }
      if (cells > 0 && meanSplit != nullptr) {
        const int step = meanSplit->BytesPerPixel();
        write(*meanSplit, 8 * size_t(step) * size_t(cells),
              [&](uint8_t* out) { MeanSplitRow(values, out, cells, step, code); });
      }
      if (cells > 0 && dominant != nullptr) {
        const int step = dominant->BytesPerPixel();
        write(*dominant, 8 * size_t(step) * size_t(cells),
              [&](uint8_t* out) { DominantRow(values, out, cells, step, code); });
      }
    }
#ifdef VELMORA_SSSE3
    if (streaming) {
      StoreFence();  // streamed rows are seen by every thread once Run returns
    }
#endif
  }
};

}  // namespace

TWeightedHistogram WeightedHistogram(const TBitmap& source, TWorkerPool& pool) {
  TWeightedHistogram histogram;
  const int width = source.Width();
  const TBands bands(source, pool);
  // Four counts per sum, taken in turn: neighbouring pixels of a photo often
  // share a sum, and one count would make each increment wait for the last.
  // A band has at most kMaxPixels pixels: 32-bit counts do.
  constexpr size_t kSums = kMaxWeighted + 1;
  std::vector<uint32_t> counts(size_t(bands.count) * 4 * kSums, 0);
  auto count = [&](int band) {
    uint32_t* own = counts.data() + size_t(band) * 4 * kSums;
    for (int y = bands.First(band); y < bands.First(band + 1); ++y) {
      const uint8_t* p = source.ScanLine(y);
      int x = 0;
      for (; x + 4 <= width; x += 4, p += 12) {
        ++own[Weighted(p)];
        ++own[kSums + Weighted(p + 3)];
        ++own[2 * kSums + Weighted(p + 6)];
        ++own[3 * kSums + Weighted(p + 9)];
      }
      for (; x < width; ++x, p += 3) {
        ++own[Weighted(p)];
      }
    }
  };
  pool.Run(bands.count, count);
  for (size_t part = 0; part < size_t(bands.count) * 4; ++part) {
    for (size_t s = 0; s < kSums; ++s) {
      histogram.counts[s] += counts[part * kSums + s];
    }
  }
  histogram.pixels = uint64_t(width) * uint64_t(source.Height());
  return histogram;
}

void ApplyConversions(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                      int brightness, int contrast, TWorkerPool& pool, const TWeightedHistogram* histogram,
                      TRowRange rows) {
  ApplyConversions(source, &gray, &meanSplit, &dominant, brightness, contrast, pool, histogram, rows);
}

void ApplyConversions(const TBitmap& source, TBitmap* gray, TBitmap* meanSplit, TBitmap* dominant,
                      int brightness, int contrast, TWorkerPool& pool, const TWeightedHistogram* histogram,
                      TRowRange rows) {
  size_t written = 0;
  int images = 0;
  for (const TBitmap* image : {gray, meanSplit, dominant}) {
    if (image == nullptr) continue;
    assert(image->Width() == source.Width() && image->Height() == source.Height());
    written += image->Stride() * size_t(image->Height());
    ++images;
  }
  const int width = source.Width();
  const int height = source.Height();
  if (width <= 0 || height <= 0 || images == 0) {
    return;  // no pixels, no mean; or nothing asked for
  }
  const TVectorCode code = VectorCode();
  TGrayTables tables;
  SetBrightness(tables, brightness);
  const TBands bands(source, pool);

  const int yFirst = std::clamp(rows.first, 0, height);
  const int yEnd = std::clamp(rows.end < 0 ? height : rows.end, yFirst, height);
  // Without a histogram the first pass weighs every pixel: its values are
  // kept in a one-byte image to be written whole (each row written over once
  // its values are read; a preview keeps the pixels right of its last whole
  // cell, so only one without them), and the second pass reads one byte a
  // pixel, not the source's three. Not where rows are streamed: the kept
  // bytes would be one more image through the caches; nor for some rows only,
  // as the first pass writes every row. At the middle contrast the stretch is
  // the identity whatever the mean, so there is no first pass.
  // Streaming when the images written are far bigger than the caches.
  const bool streaming = code >= TVectorCode::Ssse3 && written > size_t(images) * kStreamingBytes;
  TBitmap* kept = nullptr;
  if (histogram == nullptr && contrast != kOffsetRange && !streaming && yFirst == 0 && yEnd == height) {
    for (TBitmap* image : {gray, meanSplit, dominant}) {
      if (image != nullptr && image->PixelFormat() == TPixelFormat::pf8bit &&
          (image == gray || width % 8 == 0)) {
        kept = image;
        break;
      }
    }
  }
  uint64_t sum = 0;
  if (contrast == kOffsetRange) {
  } else if (histogram != nullptr) {
    assert(histogram->pixels == uint64_t(width) * uint64_t(height));
    for (int s = 0; s <= kMaxWeighted; ++s) {
      sum += histogram->counts[s] * tables.brightened[s];
    }
  } else {
    std::vector<uint64_t> sums(size_t(bands.count), 0);
    auto add = [&](int band) {
      uint64_t own = 0;
      for (int y = bands.First(band); y < bands.First(band + 1); ++y) {
        own += kept != nullptr ? BrightenedSumKept(source.ScanLine(y), width, tables, code, kept->ScanLine(y))
                               : BrightenedSum(source.ScanLine(y), width, tables, code);
      }
      sums[size_t(band)] = own;
    };
    pool.Run(bands.count, add);
    for (uint64_t s : sums) {
      sum += s;
    }
  }
  SetStretch(tables, int(sum / (uint64_t(width) * uint64_t(height))), contrast);

  if (yFirst == yEnd) return;
  const TBands converted(source, pool, yFirst, yEnd);
  const TBandConversion conversion{source,    gray, meanSplit, dominant, tables,
                                   converted, code, streaming, kept};
  auto convert = [&conversion](int band) { conversion.Band(band); };
  pool.Run(converted.count, convert);
}
