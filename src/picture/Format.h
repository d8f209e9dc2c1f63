// One picture format as the loader sees it, a row of its table (PictureRead.cpp):
// a test of the first bytes, a size probe that reads only the header, and the
// reader. Files are told apart by their bytes, never by their names.
#pragma once

#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct TPictureSize {
  int width = 0;
  int height = 0;
  // What the reader holds beside the bitmap while it reads (a progressive
  // JPEG's coefficients), where that is more than a few rows.
  uint64_t readerBytes = 0;
};

// The size limits a header is validated against.
struct TPictureLimits {
  int64_t maxPixels = TBitmap::kMaxPixels;
  int64_t maxDimension = TBitmap::kMaxDimension;
  // TBitmap's size-limit Exception for a size beyond these.
  void Check(int64_t width, int64_t height) const {
    TBitmap::CheckSize(width, height, maxPixels, maxDimension);
  }
};

struct TPictureFormat {
  const char* name;
  // The first bytes of the file (up to kSignatureBytes; fewer in a short file).
  bool (*signature)(const uint8_t* start, size_t size);
  // The size the header claims, as the picture will be shown; nothing when the
  // header cannot be read or is not one of this format. Reads from the start.
  std::optional<TPictureSize> (*probe)(TPictureInput& input);
  // The picture; throws Exception. Reads from the start.
  TBitmap (*read)(TPictureInput& input);
};

constexpr size_t kSignatureBytes = 8;
