// What is known of a JPEG file without decoding it, in every build: the
// frame header's size and the EXIF orientation, from the markers before the
// first scan. Each segment: 0xFF, the marker, a big-endian length that counts
// itself, the payload; SOI, EOI, RSTn and TEM stand alone.
#include "picture/Bytes.h"
#include "picture/JpegRead.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool IsJpegSignature(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int ExifOrientation(const uint8_t* payload, size_t size) {
  // "Exif\0\0", then a TIFF header: "II" or "MM", 42, the offset of IFD0;
  // IFD0: a count, then 12-byte entries of tag, type, count and value.
  if (size < 14 || std::memcmp(payload, "Exif\0\0", 6) != 0) return 0;
  const uint8_t* tiff = payload + 6;
  const size_t length = size - 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto u16 = [&](size_t at) { return little ? Le16(tiff + at) : Be16(tiff + at); };
  const auto u32 = [&](size_t at) { return little ? Le32(tiff + at) : Be32(tiff + at); };
  if (u16(2) != 42) return 1;
  const uint64_t ifd = u32(4);
  if (ifd + 2 > length) return 1;
  const uint32_t entries = u16(size_t(ifd));
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12 * uint64_t(i);
    if (entry + 12 > length) break;
    if (u16(size_t(entry)) != 0x0112) continue;
    if (u16(size_t(entry) + 2) != 3 || u32(size_t(entry) + 4) != 1) return 1;  // one SHORT
    const int value = u16(size_t(entry) + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

std::optional<TPictureSize> JpegSize(TPictureInput& input) {
  uint8_t start[2];
  input.Read(start, 2);
  if (start[0] != 0xFF || start[1] != 0xD8) return std::nullopt;
  int orientation = 0;
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> payload;
  for (;;) {
    // Stray bytes before a marker are passed over, as the decoder passes
    // them (with a warning), so the size told is the one it will decode.
    uint8_t byte = 0;
    do {
      input.Read(&byte, 1);
    } while (byte != 0xFF);
    uint8_t marker = 0xFF;
    while (marker == 0xFF) input.Read(&marker, 1);  // fill bytes
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || marker == 0xDA) break;  // EOI or the first scan
    uint8_t field[2];
    input.Read(field, 2);
    const size_t length = Be16(field);
    if (length < 2) return std::nullopt;
    if (IsFrameMarker(marker) && width == 0) {
      if (length < 7) return std::nullopt;
      uint8_t frame[5];
      input.Read(frame, 5);
      height = Be16(frame + 1);
      width = Be16(frame + 3);
      input.Seek(input.Position() + (length - 7));
    } else if (marker == 0xE1 && orientation == 0) {
      payload.resize(length - 2);
      input.Read(payload.data(), payload.size());
      orientation = ExifOrientation(payload.data(), payload.size());
    } else {
      input.Seek(input.Position() + (length - 2));
    }
  }
  if (width <= 0 || height <= 0) return std::nullopt;  // no frame, or its height in a DNL
  if (orientation >= 5) std::swap(width, height);
  return TPictureSize{int(width), int(height)};
}
