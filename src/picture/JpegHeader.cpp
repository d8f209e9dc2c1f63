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
    // One SHORT, as the standard has it, or one LONG, as some writers store
    // it and viewers still apply it.
    const uint16_t type = u16(size_t(entry) + 2);
    if ((type != 3 && type != 4) || u32(size_t(entry) + 4) != 1) return 1;
    const uint32_t value = type == 3 ? u16(size_t(entry) + 8) : u32(size_t(entry) + 8);
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

std::optional<TJpegFrame> ReadJpegFrame(TPictureInput& input) {
  input.Seek(0);
  uint8_t start[2];
  input.Read(start, 2);
  if (start[0] != 0xFF || start[1] != 0xD8) return std::nullopt;
  TJpegFrame frame;
  int orientation = 0;
  bool sawFrame = false;
  uint8_t frameMarker = 0;
  // Per component: the sampling factors.
  std::vector<std::pair<int, int>> sampling;
  int scanComponents = 0;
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
    if (marker == 0xD9) break;  // EOI
    uint8_t field[2];
    input.Read(field, 2);
    const size_t length = Be16(field);
    if (length < 2) return std::nullopt;
    if (marker == 0xDA) {  // the first scan: its component count, and no more
      uint8_t count = 0;
      if (length >= 3) input.Read(&count, 1);
      scanComponents = count;
      break;
    }
    if (IsFrameMarker(marker) && !sawFrame) {
      if (length < 8) return std::nullopt;
      payload.resize(length - 2);
      input.Read(payload.data(), payload.size());
      sawFrame = true;
      frameMarker = marker;
      frame.height = Be16(payload.data() + 1);
      frame.width = Be16(payload.data() + 3);
      const size_t components = payload[5];
      if (payload.size() < 6 + 3 * components) return std::nullopt;
      for (size_t c = 0; c < components; ++c) {
        const uint8_t factors = payload[6 + 3 * c + 1];
        sampling.emplace_back(factors >> 4, factors & 15);
      }
    } else if (marker == 0xE1 && orientation == 0) {
      payload.resize(length - 2);
      input.Read(payload.data(), payload.size());
      orientation = ExifOrientation(payload.data(), payload.size());
    } else {
      input.Seek(input.Position() + (length - 2));
    }
  }
  if (frame.width <= 0 || frame.height <= 0) return std::nullopt;  // no frame, or its height in a DNL
  frame.orientation = orientation == 0 ? 1 : orientation;
  // SOF2, SOF6, SOF10, SOF14 are progressive; SOF9 and up, arithmetic coded.
  frame.progressive = (frameMarker & 3) == 2;
  frame.arithmetic = frameMarker >= 0xC9;
  frame.multipleScans = frame.progressive || scanComponents < int(sampling.size());
  int hMax = 1, vMax = 1;
  for (const auto& [h, v] : sampling) {
    if (h < 1 || h > 4 || v < 1 || v > 4) return frame;  // the decoder refuses it: nothing to bound
    hMax = std::max(hMax, h);
    vMax = std::max(vMax, v);
  }
  // libjpeg's blocks of 8 x 8 per component: for the coefficient buffer of a
  // file of several scans padded to whole sampling units, as it allocates it.
  const auto blocks = [](uint64_t pixels, int factor, int most) {
    return ((pixels * uint64_t(factor) + uint64_t(most) - 1) / uint64_t(most) + 7) / 8;
  };
  const auto roundUp = [](uint64_t n, int to) {
    return (n + uint64_t(to) - 1) / uint64_t(to) * uint64_t(to);
  };
  uint64_t allBlocks = 0;
  for (const auto& [h, v] : sampling) {
    const uint64_t across = blocks(uint64_t(frame.width), h, hMax);
    const uint64_t down = blocks(uint64_t(frame.height), v, vMax);
    allBlocks += across * down;
    if (frame.multipleScans) frame.coefficientBytes += roundUp(across, h) * roundUp(down, v) * 64 * 2;
  }
  // Huffman coding spends at least one bit on each block's DC value, and a
  // sequential scan one more on its end of block; a progressive file's AC
  // scans may take next to nothing (runs of ends of block), but without a DC
  // scan for every component the file is damaged anyway. Arithmetic coding
  // has no such floor.
  if (!frame.arithmetic) frame.leastBytes = (allBlocks * (frame.progressive ? 1 : 2) + 7) / 8;
  return frame;
}

std::optional<TPictureSize> JpegSize(TPictureInput& input) {
  const std::optional<TJpegFrame> frame = ReadJpegFrame(input);
  // Nothing to make room for where the load refuses the file before decoding.
  if (!frame || frame->width > kMaxJpegSide || frame->height > kMaxJpegSide ||
      frame->leastBytes > input.Size()) {
    return std::nullopt;
  }
  TPictureSize size{frame->width, frame->height};
  if (frame->orientation >= 5) std::swap(size.width, size.height);
  size.readerBytes = frame->coefficientBytes;
  return size;
}
