// What an image box shows, as the screen takes it: the visible corner of a
// 24-bit or a one-byte gray (pf8bit) bitmap as 32-bit pixels (0xFFRRGGBB in a word each), made from the
// bitmap's rows when they change. Drawing these is a copy for both back ends;
// drawing 24-bit rows makes the toolkit convert every pixel on every paint.
// No toolkit types: the Qt and the Win32 back end both draw from it.
#pragma once

#include "picture/TBitmap.h"

#include <cstdint>
#include <vector>

// count 24-bit pixels (blue, green, red) at from into 32-bit ones at to.
void ToDisplayPixels(const uint8_t* from, uint32_t* to, int count);

// count gray bytes at from into 32-bit pixels of that gray at to.
void GrayToDisplayPixels(const uint8_t* from, uint32_t* to, int count);

class TDisplayPixels {
 public:
  // The top-left width x height pixels of bitmap, which has at least that
  // many.
  void Update(const TBitmap& bitmap, int width, int height);
  // width x height display pixels of bitmap enlarged zoom times (each pixel a
  // zoom x zoom square), its pixel (left, top) first; bitmap has every pixel
  // they show. With colours (256 display pixels), a pixel of a gray bitmap
  // shows as colours[its gray value] (its first byte, or its one).
  void Update(const TBitmap& bitmap, int left, int top, int zoom, int width, int height,
              const uint32_t* colours = nullptr);

  const uint32_t* Pixels() const { return pixels_.data(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};
