// What is known of a PNG file without decoding it, in every build: the
// signature, then IHDR (length 13) with width and height at 16 and 20.
#include "picture/Bytes.h"
#include "picture/PngRead.h"

#include <algorithm>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool IsPngSignature(const uint8_t* data, size_t size) {
  return size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data);
}

std::optional<TPictureSize> PngSize(TPictureInput& input) {
  uint8_t start[24] = {};
  const size_t size = input.ReadSome(start, sizeof start);
  if (!IsPngSignature(start, size) || size < 24 || Be32(start + 8) != 13) return std::nullopt;
  const uint32_t width = Be32(start + 16);
  const uint32_t height = Be32(start + 20);
  if (width == 0 || height == 0 || width > uint32_t(TBitmap::kMaxDimension) ||
      height > uint32_t(TBitmap::kMaxDimension)) {
    return std::nullopt;  // the reader refuses it with its own message
  }
  return TPictureSize{int(width), int(height)};
}

void CheckPngHeaderSize(const uint8_t* start, size_t size) {
  if (size < 24 || !IsPngSignature(start, size) || Be32(start + 8) != 13 ||
      !std::equal(start + 12, start + 16, "IHDR")) {
    return;  // the decoder names the fault
  }
  const uint32_t width = Be32(start + 16);
  const uint32_t height = Be32(start + 20);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) ThrowNotValid();
  TBitmap::CheckSize(int(width), int(height));
}
