// The fit through stb_image_resize: it filters in linear light with a real
// kernel and reads each source row once per band of output rows.
#include "screen/Fit.h"

#include "platform/WorkerPool.h"

#include <algorithm>
#include <cstring>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace {

// Output rows are done in this many bands whatever the thread count.
constexpr int kBands = 8;

struct TRegion {
  float s0, t0, s1, t1;
};

// source's region r scaled into the outWidth x outHeight pixels at out.
void Resize(const TBitmap& source, const TRegion& r, uint8_t* out, int outWidth, int outHeight,
            size_t outStride, TWorkerPool* pool) {
  // The scale is the same both ways, so one filter fits both.
  const bool enlarge = double(outWidth) > double(source.Width()) * double(r.s1 - r.s0);
  const stbir_filter filter = enlarge ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_MITCHELL;
  const int bands = std::min(kBands, outHeight);
  auto band = [&](int b) {
    const int y0 = outHeight * b / bands;
    const int y1 = outHeight * (b + 1) / bands;
    const float t0 = r.t0 + (r.t1 - r.t0) * float(y0) / float(outHeight);
    const float t1 = r.t0 + (r.t1 - r.t0) * float(y1) / float(outHeight);
    stbir_resize_region(source.ScanLine(0), source.Width(), source.Height(), int(source.Stride()),
                        out + size_t(y0) * outStride, outWidth, y1 - y0, int(outStride), STBIR_TYPE_UINT8, 3,
                        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, filter,
                        STBIR_COLORSPACE_SRGB, nullptr, r.s0, t0, r.s1, t1);
  };
  if (pool != nullptr && pool->Threads() > 1) {
    pool->Run(bands, band);
  } else {
    for (int b = 0; b < bands; ++b) {
      band(b);
    }
  }
}

}  // namespace

TFitRect ContainRect(int width, int height) {
  TFitRect rect;
  if (width <= 0 || height <= 0) {
    return rect;
  }
  const int64_t w = width, h = height;
  if (w * kScreenHeight >= h * kScreenWidth) {
    rect.width = kScreenWidth;
    rect.height = int(std::clamp<int64_t>((2 * h * kScreenWidth + w) / (2 * w), 1, kScreenHeight));
  } else {
    rect.height = kScreenHeight;
    rect.width = int(std::clamp<int64_t>((2 * w * kScreenHeight + h) / (2 * h), 1, kScreenWidth));
  }
  rect.x = (kScreenWidth - rect.width) / 2;
  rect.y = (kScreenHeight - rect.height) / 2;
  return rect;
}

void ApplyFit(const TBitmap& source, TBitmap& fitted, TFit fit, TPad pad, TWorkerPool* pool) {
  if (fit == TFit::None) {
    fitted = source;
    return;
  }
  const uint8_t padByte = pad == TPad::White ? 255 : 0;
  TBitmap out = TBitmap::ForOverwrite(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    std::memset(out.ScanLine(y), padByte, out.Stride());
  }
  const int width = source.Width();
  const int height = source.Height();
  if (width > 0 && height > 0) {
    if (width == kScreenWidth && height == kScreenHeight) {
      out = source;
    } else if (fit == TFit::Contain) {
      const TFitRect rect = ContainRect(width, height);
      Resize(source, TRegion{0, 0, 1, 1}, out.ScanLine(rect.y) + 3 * size_t(rect.x), rect.width, rect.height,
             out.Stride(), pool);
    } else {
      // The centred part of the source with the screen's aspect.
      TRegion region{0, 0, 1, 1};
      const double w = width, h = height;
      if (w * kScreenHeight >= h * kScreenWidth) {
        const double part = h * kScreenWidth / kScreenHeight / w;
        region.s0 = float((1 - part) / 2);
        region.s1 = float((1 + part) / 2);
      } else {
        const double part = w * kScreenHeight / kScreenWidth / h;
        region.t0 = float((1 - part) / 2);
        region.t1 = float((1 + part) / 2);
      }
      Resize(source, region, out.ScanLine(0), kScreenWidth, kScreenHeight, out.Stride(), pool);
    }
  }
  out.SetPixelFormat(TPixelFormat::pf24bit);
  fitted = std::move(out);
}
