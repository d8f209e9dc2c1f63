#include "picture/PictureRead.h"

#include "picture/BmpRead.h"
#include "picture/Bytes.h"
#include "picture/JpegRead.h"
#include "picture/PngRead.h"
#include "platform/Exception.h"

#include <iterator>
#include <utility>

namespace {

// Walked in order; the first whose signature matches reads the file.
constexpr TPictureFormat kFormats[] = {
    {"PNG", IsPngSignature, PngSize, ReadPng},
    {"JPEG", IsJpegSignature, JpegSize, ReadJpeg},
    {"BMP", IsBmpSignature, BmpSize, ReadBmp},
};

const TPictureFormat* FormatOf(TPictureInput& input) {
  uint8_t start[kSignatureBytes] = {};
  input.Seek(0);
  const size_t size = input.ReadSome(start, sizeof start);
  input.Seek(0);
  for (const TPictureFormat& format : kFormats) {
    if (format.signature(start, size)) return &format;
  }
  return nullptr;
}

}  // namespace

TBitmap LoadPicture(TPictureInput& input) {
  const TPictureFormat* format = FormatOf(input);
  if (format == nullptr) ThrowNotValid();  // as the BMP reader names a file that is not one
  return format->read(input);
}

TBitmap LoadPicture(const std::string& path, std::function<TWorkerPool*()> pool) {
  TFileInput input(path);
  input.pool = std::move(pool);
  return LoadPicture(input);
}

std::optional<TPictureSize> PictureSize(TPictureInput& input) {
  try {
    const TPictureFormat* format = FormatOf(input);
    if (format == nullptr) return std::nullopt;
    const std::optional<TPictureSize> size = format->probe(input);
    input.Seek(0);
    // Past the reader's size limit there is nothing to make room for: the
    // load refuses it as too large, whatever the free memory.
    if (size && uint64_t(size->width) * uint64_t(size->height) > uint64_t(TBitmap::kMaxPixels)) {
      return std::nullopt;
    }
    return size;
  } catch (const Exception&) {
    return std::nullopt;  // the load says why
  }
}

std::optional<TPictureSize> PictureSize(const std::string& path) {
  try {
    TFileInput input(path);
    return PictureSize(input);
  } catch (const Exception&) {
    return std::nullopt;
  }
}
