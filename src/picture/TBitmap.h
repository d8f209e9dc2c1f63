// The picture through which every stage reads and writes pixels.
//
// Storage: rows top to bottom; each row holds Width() pixels of
// BytesPerPixel() bytes, and rows start on 4-byte boundaries (Stride()).
// ScanLine(y) reaches row y (0 is the top row) for reading and writing in place.
//
// Two layouts: pf24bit (and pfDevice) pixels are 3 bytes, blue, green, red;
// pf8bit pixels are one gray byte, which means the 24-bit pixel of three equal
// bytes. The gray pictures (the gray stage and both conversions) are held so:
// every 24-bit operation keeps that meaning. A white pixel is 255; resizing
// and copying work pixel by pixel; SetPixelFormat between the two converts
// (to pf8bit keeps the first, blue, byte, as every reader of a gray picture
// takes it; to pf24bit repeats the byte); operator== compares what the pixels
// mean, so a pf8bit bitmap equals the pf24bit one of its gray values; the BMP
// writer expands every pixel to its three bytes, so the file is the same.
//
// Resizing (SetWidth, SetHeight, SetSize) keeps the pixels where the old and the
// new rectangle overlap, both anchored at the top-left corner, and makes every
// added pixel white (255, 255, 255). Setting a dimension to the value it has
// leaves the content untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class TPixelFormat { pfDevice, pf8bit, pf24bit };

struct TPixelDeleter {
  size_t alignment = 64;
  size_t bytes = 0;  // the block's size (a kept block may be larger than its bitmap)
  void operator()(uint8_t* pixels) const;
};

class TBitmap {
 public:
  // Pictures beyond this many pixels are refused with an Exception: the
  // window's working images of this size (the 24-bit picture and three
  // one-byte ones) take about 768 MiB.
  static constexpr int64_t kMaxPixels = int64_t(1) << 27;  // 134,217,728 (e.g. 16384 x 8192)
  static constexpr int kMaxDimension = 1 << 20;

  TBitmap() = default;
  // White, 24 bits per pixel unless format is pf8bit.
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() = default;

  // Storage for width x height pixels whose content the caller writes in full
  // (the BMP reader). Throws Exception past the size limit.
  static TBitmap ForOverwrite(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
  // The same, with the row padding left to the caller too (a reader that
  // fills whole rows on several threads, so that no page is touched here).
  static TBitmap ForOverwriteWithPadding(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);

  // Throws the size-limit Exception for a size that ForOverwrite would refuse,
  // so a reader can refuse a picture before it reads any more of the file.
  static void CheckSize(int64_t width, int64_t height);
  // The same check against other limits (a reader's, passed in).
  static void CheckSize(int64_t width, int64_t height, int64_t maxPixels, int64_t maxDimension);

  // Pixel storage: large pictures get memory aligned to huge pages (and, on
  // Linux, the hint to use them), which makes a fresh photo-sized buffer far
  // cheaper to fill than millions of small page faults.
  using TPixels = std::unique_ptr<uint8_t[], TPixelDeleter>;
  static TPixels AllocatePixels(size_t bytes);

  // While one lives on a thread, the largest block of pixels freed there is
  // kept (one at a time, its pages touched) and given to the next bitmap made
  // on that thread that fits in it and needs at least half of it, instead of
  // going back to the system: a worker converting picture after picture asks
  // for its pages once. A bitmap larger than the block lets it go before
  // asking for its own.
  class TKeepPages {
   public:
    TKeepPages();
    ~TKeepPages();
    TKeepPages(const TKeepPages&) = delete;
    TKeepPages& operator=(const TKeepPages&) = delete;
    // The kept block's size (0: none) and its release.
    static size_t Bytes();
    static void Release();
    // Whether a bitmap of bytes would take the kept block, whose pages the
    // free figure already counts as taken.
    static bool Covers(size_t bytes);
  };

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // pfDevice and pf24bit hold 24-bit pixels; pfDevice records that the bitmap
  // has not been set to 24 bits per pixel (every loaded picture is). Setting
  // pf8bit on a 24-bit bitmap, or a 24-bit format on a pf8bit one, converts
  // its pixels (above); may throw the memory Exception, keeping the bitmap.
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat format);

  static int BytesPerPixelOf(TPixelFormat format) { return format == TPixelFormat::pf8bit ? 1 : 3; }
  int BytesPerPixel() const { return BytesPerPixelOf(format_); }

  uint8_t* ScanLine(int y) { return pixels_.get() + size_t(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return pixels_.get() + size_t(y) * stride_; }
  size_t Stride() const { return stride_; }
  static size_t StrideFor(int width, TPixelFormat format = TPixelFormat::pf24bit) {
    return (size_t(width) * size_t(BytesPerPixelOf(format)) + 3) & ~size_t(3);
  }

  // BMP files only (BmpRead.cpp, BmpWrite.cpp; LoadPicture reads every format).
  // A load replaces the bitmap only once the whole file has been read; on any
  // error the bitmap keeps its content. A load gives a pf24bit bitmap; a
  // pf8bit one is saved as its 24-bit form.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(const uint8_t* data, size_t size);
  void SaveToFile(const std::string& path) const;

  friend bool operator==(const TBitmap& a, const TBitmap& b);

 private:
  void Resize(int width, int height);

  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  TPixels pixels_;
};
