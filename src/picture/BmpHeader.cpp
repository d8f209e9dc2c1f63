// The BMP reader's headers: parse, validate, then the tables (layout and
// decisions in BmpRead.h). The order of the checks is the order in which a
// file's faults are named.
#include "picture/BmpRead.h"
#include "picture/Bytes.h"

#include <algorithm>
#include <bit>

namespace {

// Shifting off the trailing zeros leaves a number of the form 2^n - 1 exactly when the set bits
// are adjacent, and adding 1 to that clears them all. 0x07E0 gives 0x3F, and 0x3F & 0x40 is 0;
// 0x0500 gives 5, and 5 & 6 is 4, so it is refused.
bool IsOneRun(uint32_t mask) {
  if (mask == 0) return true;
  const uint64_t run = uint64_t(mask) >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

// A single zero mask passes and its channel decodes as 0; only three zero masks are refused.
void CheckMasks(const std::array<uint32_t, 3>& masks, uint32_t bits) {
  const uint32_t all = masks[0] | masks[1] | masks[2];
  if (all == 0) ThrowNotValid();
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) ThrowNotValid();
  if (bits == 16 && (all & 0xFFFF0000u)) ThrowNotValid();
  for (uint32_t mask : masks) {
    if (!IsOneRun(mask)) ThrowNotValid();
  }
}

bool IsOs2v2(uint32_t headerSize) { return headerSize == 16 || headerSize == 64; }

}  // namespace

// Decodes without judging sizes, depth or compression, and leaves the input just past the header,
// where ReadBmpTables expects masks or palette.
TBmpFields ParseBmpHeader(TPictureInput& in) {
  TBmpFields fields;
  uint8_t file[14];
  if (in.Size() < 2) ThrowNotValid();
  in.Read(file, 2);
  if (!IsBmpSignature(file, 2)) ThrowNotValid();
  in.Read(file + 2, 12);
  fields.dataOffset = Le32(file + 10);

  // As long as the largest accepted header and zeroed, so fields a shorter header lacks read as 0.
  uint8_t info[124] = {};
  in.Read(info, 4);
  fields.headerSize = Le32(info);
  // The size comes from the file; admitting only these values keeps headerSize - 4 from wrapping
  // or overrunning info.
  switch (fields.headerSize) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      ThrowNotValid();
  }
  in.Read(info + 4, fields.headerSize - 4);
  if (fields.headerSize == 12) {
    fields.width = Le16(info + 4);
    fields.height = Le16(info + 6);
    fields.planes = Le16(info + 8);
    fields.bits = Le16(info + 10);
  } else {
    // The cast restores the sign: 0xFFFFFFFE becomes -2, two rows stored top-down.
    fields.width = int32_t(Le32(info + 4));
    fields.height = int32_t(Le32(info + 8));
    fields.planes = Le16(info + 12);
    fields.bits = Le16(info + 14);
    fields.compression = Le32(info + 16);  // zero in a 16-byte header
    fields.colorsUsed = Le32(info + 32);
    // A 64-byte header has other data here, but ValidateBmpHeader refuses bit fields for it, so
    // these values go unused.
    for (int i = 0; i < 3; ++i) fields.headerMasks[size_t(i)] = Le32(info + 40 + 4 * i);
  }
  return fields;
}

TBmpHeader ValidateBmpHeader(const TBmpFields& fields, const TPictureLimits& limits) {
  TBmpHeader header;
  header.headerSize = fields.headerSize;
  header.dataOffset = fields.dataOffset;
  header.bits = fields.bits;
  header.compression = fields.compression;
  int64_t height = fields.height;
  if (fields.planes != 1 || fields.width <= 0 || height == 0) ThrowNotValid();
  header.topDown = height < 0;
  height = height < 0 ? -height : height;

  const uint32_t bits = header.bits;
  const bool rle = header.compression == kBiRle8 || header.compression == kBiRle4;
  switch (header.compression) {
    case kBiRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ThrowNotValid();
      break;
    case kBiRle8:
      if (bits != 8) ThrowNotValid();
      break;
    case kBiRle4:
      if (bits != 4) ThrowNotValid();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (IsOs2v2(header.headerSize) || (bits != 16 && bits != 32)) ThrowNotValid();  // OS/2: Huffman 1D
      break;
    default:
      ThrowNotValid();  // JPEG, PNG, OS/2 RLE24, unknown
  }
  // ReadRle counts rows from the bottom and never looks at topDown.
  if (rle && header.topDown) ThrowNotValid();

  limits.Check(fields.width, height);  // 64 bits: a height of -2^31 is named as it is
  header.width = int(fields.width);
  header.height = int(height);
  return header;
}

void ReadBmpTables(TPictureInput& in, const TBmpFields& fields, TBmpHeader& header, TPalette& palette) {
  const uint32_t bits = header.bits;
  if (header.compression == kBiBitfields || header.compression == kBiAlphaBitfields) {
    // Here the masks follow the header. The fourth one is read only to move the position past it.
    if (header.headerSize == 40) {
      uint8_t masks[16];
      in.Read(masks, header.compression == kBiBitfields ? 12 : 16);
      for (int i = 0; i < 3; ++i) header.masks[size_t(i)] = Le32(masks + 4 * i);
    } else {
      header.masks = fields.headerMasks;
    }
    CheckMasks(header.masks, bits);
  } else if (bits == 16) {
    header.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (bits == 32) {
    header.masks = {0xFF0000, 0xFF00, 0xFF};
  }
  // Also keeps the subtraction for room below from wrapping.
  if (header.dataOffset < in.Position()) ThrowNotValid();

  if (bits <= 8) {
    const bool os2v1 = header.headerSize == 12;
    const uint32_t entrySize = os2v1 ? 3 : 4;
    uint64_t entries = fields.colorsUsed != 0 ? fields.colorsUsed : (uint64_t(1) << bits);
    // At most 256 entries pass, which is what table and palette can hold.
    if (entries > (uint64_t(1) << bits)) ThrowNotValid();
    if (os2v1 || header.headerSize == 16) {
      // No count in these headers: the table ends where the pixels begin.
      const uint64_t room = (header.dataOffset - in.Position()) / entrySize;
      // With a 12-byte header the table starts at 26; if 8-bit pixels begin at 74, room is 48 / 3
      // = 16 entries, not 256.
      entries = std::min(entries, room);
      if (entries == 0) ThrowNotValid();
    }
    uint8_t table[256 * 4];
    in.Read(table, size_t(entries * entrySize));
    // Indexes without an entry keep this mark, by which the pixel decoders refuse them.
    palette.fill(kBadIndex);
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* entry = table + i * entrySize;
      palette[i] = uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16);
    }
  }
  // Skips any gap after the tables; the decoders read from the current position.
  in.Seek(header.dataOffset);
}

bool IsBmpSignature(const uint8_t* start, size_t size) {
  return size >= 2 && start[0] == 'B' && start[1] == 'M';
}

std::optional<TPictureSize> BmpSize(TPictureInput& in) {
  // The width and height as the headers hold them (rows top-down or not);
  // whether the rest holds is the reader's to say.
  const TBmpFields fields = ParseBmpHeader(in);
  const int64_t height = fields.height < 0 ? -fields.height : fields.height;
  // Both bounds are tested before the casts to int. Parse faults still throw; only an unusable
  // size returns nullopt.
  if (fields.width <= 0 || height <= 0 || fields.width > TBitmap::kMaxDimension ||
      height > TBitmap::kMaxDimension) {
    return std::nullopt;
  }
  return TPictureSize{int(fields.width), int(height)};
}
