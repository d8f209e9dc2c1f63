#include "picture/TBitmap.h"

#include "platform/Exception.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

namespace {
// The calling thread's kept block (TKeepPages).
struct TKept {
  uint8_t* pixels = nullptr;
  size_t bytes = 0;
  size_t alignment = 0;
  int scopes = 0;
};
thread_local TKept kept;

void FreePixels(uint8_t* pixels, size_t alignment) { ::operator delete(pixels, std::align_val_t(alignment)); }
}  // namespace

TBitmap::TPixels TBitmap::AllocatePixels(size_t bytes) {
  const size_t alignment = bytes >= 4 * kHugePage ? kHugePage : 64;
  if (kept.pixels != nullptr) {
    // A block more than twice the size is left for the larger bitmap that
    // is likely to follow (a reader's one-byte rows, then the 24-bit picture).
    if (kept.bytes >= bytes && kept.alignment >= alignment) {
      if (bytes >= kept.bytes / 2) {
        const TPixelDeleter deleter{kept.alignment, kept.bytes};
        return TPixels(std::exchange(kept.pixels, nullptr), deleter);
      }
    } else {
      TKeepPages::Release();
    }
  }
  auto* pixels = static_cast<uint8_t*>(::operator new(bytes, std::align_val_t(alignment)));
#ifdef __linux__
  if (alignment == kHugePage) {
    (void)::madvise(pixels, bytes, MADV_HUGEPAGE);  // a hint; without it, small pages
  }
#endif
  return TPixels(pixels, TPixelDeleter{alignment, bytes});
}

void TPixelDeleter::operator()(uint8_t* pixels) const {
  if (kept.scopes > 0 && bytes > 0 && (kept.pixels == nullptr || bytes >= kept.bytes)) {
    TBitmap::TKeepPages::Release();
    kept.pixels = pixels;
    kept.bytes = bytes;
    kept.alignment = alignment;
    return;
  }
  FreePixels(pixels, alignment);
}

TBitmap::TKeepPages::TKeepPages() { ++kept.scopes; }

TBitmap::TKeepPages::~TKeepPages() {
  if (--kept.scopes == 0) Release();
}

size_t TBitmap::TKeepPages::Bytes() { return kept.pixels != nullptr ? kept.bytes : 0; }

bool TBitmap::TKeepPages::Covers(size_t bytes) {
  // As AllocatePixels takes it.
  return kept.pixels != nullptr && kept.bytes >= bytes && bytes >= kept.bytes / 2;
}

void TBitmap::TKeepPages::Release() {
  if (kept.pixels != nullptr) FreePixels(std::exchange(kept.pixels, nullptr), kept.alignment);
  kept.bytes = 0;
}

void TBitmap::CheckSize(int64_t width, int64_t height) {
  CheckSize(width, height, kMaxPixels, kMaxDimension);
}

void TBitmap::CheckSize(int64_t width, int64_t height, int64_t maxPixels, int64_t maxDimension) {
  if (width < 0 || height < 0) {
    throw Exception("Invalid bitmap size");
  }
  // The message names the limit the picture passes: a side's is checked first.
  const std::string size =
      "Picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width > maxDimension || height > maxDimension) {
    throw Exception(size + ", more than the limit of " + std::to_string(maxDimension) + " pixels a side");
  }
  if (width * height > maxPixels) {
    throw Exception(size + ", more than the limit of " + std::to_string(maxPixels) + " pixels");
  }
}

namespace {
// Below this a bitmap is allocated without asking; above it, only when the
// system can still give it and keep this much to spare.
constexpr size_t kAskAbove = size_t(1) << 20;
constexpr uint64_t kMemoryToSpare = uint64_t(64) << 20;

void CheckMemory(int width, int height, size_t bytes) {
  if (bytes >= kAskAbove && uint64_t(bytes) + kMemoryToSpare > AvailableMemory()) {
    throw Exception("Not enough memory for a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
  }
}
}  // namespace

TBitmap TBitmap::ForOverwrite(int width, int height, TPixelFormat format) {
  TBitmap bitmap = ForOverwriteWithPadding(width, height, format);
  // Row padding is never a pixel, but keep it defined so whole rows compare.
  const size_t rowBytes = size_t(width) * size_t(bitmap.BytesPerPixel());
  if (bitmap.pixels_ != nullptr && bitmap.stride_ != rowBytes) {
    for (int y = 0; y < height; ++y) std::memset(bitmap.ScanLine(y) + rowBytes, 0, bitmap.stride_ - rowBytes);
  }
  return bitmap;
}

TBitmap TBitmap::ForOverwriteWithPadding(int width, int height, TPixelFormat format) {
  CheckSize(width, height);
  const size_t needed = StrideFor(width, format) * size_t(height);
  if (!TKeepPages::Covers(needed)) CheckMemory(width, height, needed);  // a kept block's pages are there
  TBitmap bitmap;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.stride_ = StrideFor(width, format);
  bitmap.format_ = format == TPixelFormat::pf8bit ? format : TPixelFormat::pf24bit;
  const size_t bytes = bitmap.stride_ * size_t(height);
  if (bytes > 0) bitmap.pixels_ = AllocatePixels(bytes);
  return bitmap;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  *this = ForOverwrite(width, height, format);
  for (int y = 0; y < height && width > 0; ++y) {
    std::memset(ScanLine(y), 255, size_t(width) * size_t(BytesPerPixel()));
  }
}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), format_(other.format_) {
  const size_t bytes = stride_ * size_t(height_);
  if (bytes > 0) {
    CheckMemory(width_, height_, bytes);
    pixels_ = AllocatePixels(bytes);
    std::memcpy(pixels_.get(), other.pixels_.get(), bytes);
  }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    TBitmap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      format_(std::exchange(other.format_, TPixelFormat::pfDevice)),
      pixels_(std::move(other.pixels_)) {}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  stride_ = std::exchange(other.stride_, 0);
  format_ = std::exchange(other.format_, TPixelFormat::pfDevice);
  pixels_ = std::move(other.pixels_);
  return *this;
}

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }
void TBitmap::SetSize(int width, int height) { Resize(width, height); }

void TBitmap::Resize(int width, int height) {
  if (width == width_ && height == height_) {
    return;
  }
  CheckSize(width, height);
  TBitmap resized = ForOverwrite(width, height, format_);
  resized.format_ = format_;
  const size_t pixelBytes = size_t(BytesPerPixel());
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  const size_t keepBytes = size_t(keepWidth) * pixelBytes;
  const size_t rowBytes = size_t(width) * pixelBytes;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = resized.ScanLine(y);
    size_t kept = 0;
    if (y < keepHeight && keepBytes > 0) {  // a 0-wide bitmap holds no storage
      std::memcpy(row, ScanLine(y), keepBytes);
      kept = keepBytes;
    }
    if (rowBytes > kept) std::memset(row + kept, 255, rowBytes - kept);
  }
  *this = std::move(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  const bool gray = format == TPixelFormat::pf8bit;
  if (gray == (format_ == TPixelFormat::pf8bit)) {
    format_ = format;  // the same layout: only the record changes
    return;
  }
  TBitmap converted = ForOverwrite(width_, height_, format);
  converted.format_ = format;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* from = ScanLine(y);
    uint8_t* to = converted.ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      if (gray) {
        to[x] = from[3 * x];
      } else {
        to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
      }
    }
  }
  *this = std::move(converted);
}

namespace {
// A gray row against a 24-bit one: each gray byte stands for three equal bytes.
bool SameMeaning(const uint8_t* gray, const uint8_t* pixels, int width) {
  for (int x = 0; x < width; ++x, pixels += 3) {
    if (pixels[0] != gray[x] || pixels[1] != gray[x] || pixels[2] != gray[x]) {
      return false;
    }
  }
  return true;
}
}  // namespace

bool operator==(const TBitmap& a, const TBitmap& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_) {
    return false;
  }
  const int aBytes = a.BytesPerPixel();
  const int bBytes = b.BytesPerPixel();
  const size_t rowBytes = size_t(a.width_) * size_t(aBytes);
  for (int y = 0; y < a.height_ && rowBytes > 0; ++y) {
    const bool same = aBytes == bBytes ? std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) == 0
                      : aBytes == 1    ? SameMeaning(a.ScanLine(y), b.ScanLine(y), a.width_)
                                       : SameMeaning(b.ScanLine(y), a.ScanLine(y), a.width_);
    if (!same) {
      return false;
    }
  }
  return true;
}
