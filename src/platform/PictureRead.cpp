#include "platform/PictureRead.h"

#include "platform/PngRead.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The first bytes of a regular file; nothing for anything else, so a FIFO in
// a picture's place never blocks.
size_t ReadStart(const std::string& path, uint8_t* target, size_t size) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) return 0;
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return 0;
  file.read(reinterpret_cast<char*>(target), std::streamsize(size));
  return size_t(file.gcount());
}

}  // namespace

bool IsPngSignature(const uint8_t* data, size_t size) {
  return size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data);
}

TBitmap LoadPicture(const std::string& path) {
  uint8_t start[8];
  if (IsPngSignature(start, ReadStart(path, start, sizeof start))) return ReadPngFile(path);
  TBitmap bitmap;
  bitmap.LoadFromFile(path);
  return bitmap;
}

TBitmap LoadPictureFromBytes(const uint8_t* data, size_t size) {
  if (IsPngSignature(data, size)) return ReadPngBytes(data, size);
  TBitmap bitmap;
  bitmap.LoadFromBytes(data, size);
  return bitmap;
}

std::optional<TPictureSize> PictureSize(const std::string& path) {
  // PNG: the signature, then IHDR (length 13) with width and height at 16.
  // BMP: "BM", the information header's size at 14, then width and height at
  // 18 (16 bits each in the 12-byte OS/2 header; else 32, the height signed).
  uint8_t start[26] = {};
  const size_t size = ReadStart(path, start, sizeof start);
  int64_t width = 0;
  int64_t height = 0;
  if (IsPngSignature(start, size)) {
    if (size < 24 || Be32(start + 8) != 13) return std::nullopt;
    width = Be32(start + 16);
    height = Be32(start + 20);
  } else if (size >= 26 && start[0] == 'B' && start[1] == 'M') {
    if (Le32(start + 14) == 12) {
      width = Le16(start + 18);
      height = Le16(start + 20);
    } else {
      width = int32_t(Le32(start + 18));
      height = int32_t(Le32(start + 22));
      if (height < 0) height = -height;
    }
  } else {
    return std::nullopt;
  }
  // Past the reader's size limit there is nothing to make room for: the reader
  // refuses it as too large, whatever the free memory.
  if (width <= 0 || height <= 0 || width > TBitmap::kMaxDimension || height > TBitmap::kMaxDimension ||
      width * height > TBitmap::kMaxPixels) {
    return std::nullopt;
  }
  return TPictureSize{int(width), int(height)};
}
