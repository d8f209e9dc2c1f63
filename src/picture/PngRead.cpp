// The PNG reader on libspng. The file is decoded a row at a time into the
// bitmap, so no second image of the picture is ever held.
#include "picture/PngRead.h"

#include "picture/Bytes.h"
#include "platform/Exception.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The largest chunk libspng holds, and all of them together: only the
// palette and the transparency reach it (see TSource).
constexpr size_t kChunkLimit = size_t(1) << 20;
constexpr size_t kChunkCacheLimit = size_t(8) << 20;
// Deflate writes at most 258 bytes for two bits; with the zlib and chunk
// framing, 1032 bytes of pixel data per byte of file is more than any file holds.
constexpr uint64_t kMaxInflation = 1032;

struct TContextDeleter {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using TContext = std::unique_ptr<spng_ctx, TContextDeleter>;

// Where the bytes come from; every read it cannot satisfy is a file that ends
// early. The chunks that carry no pixels (text, profiles, gamma, ...:
// everything but the critical chunks and tRNS) are dropped here, before
// libspng sees them, so that no size of theirs refuses a picture; libspng's
// chunk limits then hold only for what is kept.
struct TSource {
  TPictureInput* input = nullptr;
  bool ended = false;  // a read came up short

  uint64_t passLeft = 8;  // bytes of the signature, or of a kept chunk, still to pass on
  uint8_t header[8] = {};
  size_t headerLeft = 0;  // bytes of a kept chunk's header still to pass on

  bool Raw(uint8_t* target, size_t length) {
    if (input->ReadSome(target, length) == length) return true;
    ended = true;
    return false;
  }
  bool Skip(uint64_t length) {
    if (length <= input->Left()) {
      input->Seek(input->Position() + length);
      return true;
    }
    ended = true;
    return false;
  }
};

// A chunk is dropped when its type is four letters with the ancillary bit set
// (lower case first), other than tRNS. Anything else goes on to libspng, which
// names what is wrong with it.
bool Dropped(const uint8_t* header) {
  const uint8_t* type = header + 4;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = type[i] & ~0x20;
    if (c < 'A' || c > 'Z') return false;
  }
  return (type[0] & 0x20) != 0 && !std::equal(type, type + 4, "tRNS") && Be32(header) <= 0x7FFFFFFFu;
}

int ReadFiltered(spng_ctx*, void* user, void* target, size_t length) {
  auto* source = static_cast<TSource*>(user);
  auto* out = static_cast<uint8_t*>(target);
  while (length > 0) {
    if (source->headerLeft > 0) {
      const size_t n = std::min(length, source->headerLeft);
      std::copy_n(source->header + (8 - source->headerLeft), n, out);
      source->headerLeft -= n;
      out += n;
      length -= n;
    } else if (source->passLeft > 0) {
      const size_t n = size_t(std::min<uint64_t>(length, source->passLeft));
      if (!source->Raw(out, n)) return SPNG_IO_EOF;
      source->passLeft -= n;
      out += n;
      length -= n;
    } else {
      if (!source->Raw(source->header, 8)) return SPNG_IO_EOF;
      const uint64_t rest = uint64_t(Be32(source->header)) + 4;  // the data and the CRC
      if (Dropped(source->header)) {
        if (!source->Skip(rest)) return SPNG_IO_EOF;
      } else {
        source->headerLeft = 8;
        source->passLeft = rest;
      }
    }
  }
  return 0;
}

[[noreturn]] void Fail(int error, const TSource& source) {
  if (source.ended || error == SPNG_IO_EOF || error == SPNG_IO_ERROR || error == SPNG_EOF ||
      error == SPNG_EIDAT_TOO_SHORT) {
    ThrowReadError();
  }
  if (error == SPNG_EMEM) throw std::bad_alloc();
  ThrowNotValid();
}

int Channels(uint8_t colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_INDEXED:
      return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    default:
      return 4;
  }
}

// Over white: round((c * a + max * (max - a)) / max); max is odd, so never a tie.
inline uint32_t OverWhite8(uint32_t c, uint32_t a) { return (c * a + 255 * (255 - a) + 127) / 255; }
inline uint32_t OverWhite16(uint32_t c, uint32_t a) {
  const uint64_t v = (uint64_t(c) * a + uint64_t(65535) * (65535 - a) + 32767) / 65535;
  return uint32_t((v * 255 + 32767) / 65535);
}

// Columns of each Adam7 pass: the first and the step.
constexpr int kPassStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStep[7] = {8, 8, 4, 4, 2, 2, 1};

TBitmap Decode(spng_ctx* context, TSource& source, uint64_t fileSize) {
  // The header is checked here, before libspng allocates anything for it.
  spng_set_image_limits(context, uint32_t(TBitmap::kMaxDimension), uint32_t(TBitmap::kMaxDimension));
  spng_set_chunk_limits(context, kChunkLimit, kChunkCacheLimit);

  spng_ihdr header{};
  if (const int error = spng_get_ihdr(context, &header); error != 0) Fail(error, source);
  const int width = int(header.width);
  const int height = int(header.height);

  const uint64_t rowBytes = (uint64_t(width) * Channels(header.color_type) * header.bit_depth + 7) / 8;
  if (uint64_t(height) * (rowBytes + 1) > kMaxInflation * fileSize) ThrowReadError();

  const bool sixteen = header.bit_depth == 16;
  const int format = sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  size_t imageBytes = 0;
  if (const int error = spng_decoded_image_size(context, format, &imageBytes); error != 0)
    Fail(error, source);
  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  std::vector<uint8_t> row(imageBytes / size_t(height));

  if (const int error =
          spng_decode_image(context, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
      error != 0) {
    Fail(error, source);
  }
  const bool interlaced = header.interlace_method != 0;
  for (;;) {
    spng_row_info info{};
    int error = spng_get_row_info(context, &info);
    if (error == 0) error = spng_decode_row(context, row.data(), row.size());
    if (error != 0 && error != SPNG_EOI) Fail(error, source);
    if (info.row_num >= uint32_t(height)) ThrowNotValid();  // never, by libspng's contract
    // A pass writes only its own columns of the row; the others keep what
    // earlier passes wrote into the bitmap.
    const int pass = interlaced ? std::clamp(info.pass, 0, 6) : 6;
    uint8_t* target = bitmap.ScanLine(int(info.row_num));
    if (sixteen) {
      const auto* pixels = reinterpret_cast<const uint16_t*>(row.data());
      for (int x = kPassStart[pass]; x < width; x += kPassStep[pass]) {
        const uint16_t* p = pixels + 4 * size_t(x);
        target[3 * size_t(x) + 0] = uint8_t(OverWhite16(p[2], p[3]));
        target[3 * size_t(x) + 1] = uint8_t(OverWhite16(p[1], p[3]));
        target[3 * size_t(x) + 2] = uint8_t(OverWhite16(p[0], p[3]));
      }
    } else {
      for (int x = kPassStart[pass]; x < width; x += kPassStep[pass]) {
        const uint8_t* p = row.data() + 4 * size_t(x);
        target[3 * size_t(x) + 0] = uint8_t(OverWhite8(p[2], p[3]));
        target[3 * size_t(x) + 1] = uint8_t(OverWhite8(p[1], p[3]));
        target[3 * size_t(x) + 2] = uint8_t(OverWhite8(p[0], p[3]));
      }
    }
    if (error == SPNG_EOI) break;
  }
  return bitmap;
}

}  // namespace

TBitmap ReadPng(TPictureInput& input) {
  // The size limit is checked on the header with its own message before
  // libspng refuses the size with its own.
  uint8_t start[24] = {};
  CheckPngHeaderSize(start, input.ReadSome(start, sizeof start));
  input.Seek(0);

  TContext context(spng_ctx_new(0));
  if (!context) throw std::bad_alloc();
  TSource source{&input};
  spng_set_png_stream(context.get(), ReadFiltered, &source);
  return Decode(context.get(), source, input.Size());
}
