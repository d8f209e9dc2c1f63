// The 24-bit picture through which every stage reads and writes pixels.
//
// Storage: rows top to bottom; each row holds Width() pixels of 3 bytes in the
// order blue, green, red, and rows start on 4-byte boundaries (Stride()).
// ScanLine(y) reaches row y (0 is the top row) for reading and writing in place.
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

enum class TPixelFormat { pfDevice, pf24bit };

struct TPixelDeleter {
  size_t alignment = 64;
  void operator()(uint8_t* pixels) const;
};

class TBitmap {
 public:
  // Pictures beyond this many pixels are refused with an Exception: four
  // working images of this size take about 1.5 GiB.
  static constexpr int64_t kMaxPixels = int64_t(1) << 27;  // 134,217,728 (e.g. 16384 x 8192)
  static constexpr int kMaxDimension = 1 << 20;

  TBitmap() = default;
  TBitmap(int width, int height);  // white, 24 bits per pixel
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() = default;

  // Storage for width x height pixels whose content the caller writes in full
  // (the BMP reader). Throws Exception past the size limit.
  static TBitmap ForOverwrite(int width, int height);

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

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // Pixels are always held as 24-bit; the format records whether the bitmap
  // has been set to 24 bits per pixel (every loaded picture is).
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat format) { format_ = format; }

  uint8_t* ScanLine(int y) { return pixels_.get() + size_t(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return pixels_.get() + size_t(y) * stride_; }
  size_t Stride() const { return stride_; }
  static size_t StrideFor(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

  // BMP files only (BmpRead.cpp, BmpWrite.cpp; LoadPicture reads every format).
  // A load replaces the bitmap only once the whole file has been read; on any
  // error the bitmap keeps its content.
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
