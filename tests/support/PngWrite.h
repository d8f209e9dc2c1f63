// PNG files for tests and benchmarks, written with libspng's encoder: any
// colour type, bit depth, palette, transparency and interlacing, from rows of
// samples as the format packs them (16-bit samples in the host's byte order).
#pragma once

#include "picture/TBitmap.h"

#include <spng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

struct TPngImage {
  int width = 0;
  int height = 0;
  int colourType = SPNG_COLOR_TYPE_TRUECOLOR;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows;                    // height rows of packed samples, no filter bytes
  std::vector<std::array<uint8_t, 4>> palette;  // red, green, blue, alpha (alpha < 255 goes to tRNS)
  bool transparentColour = false;               // tRNS for gray and truecolour: the sample value below
  uint16_t transparent[3] = {};                 // gray, or red, green, blue
};

inline std::vector<uint8_t> EncodePng(const TPngImage& image) {
  spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
  if (context == nullptr) throw std::runtime_error("spng_ctx_new");
  spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = uint32_t(image.width);
  header.height = uint32_t(image.height);
  header.bit_depth = uint8_t(image.bitDepth);
  header.color_type = uint8_t(image.colourType);
  header.interlace_method = image.interlaced ? 1 : 0;
  int error = spng_set_ihdr(context, &header);
  spng_trns trns{};
  bool hasTrns = false;
  if (error == 0 && !image.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = uint32_t(image.palette.size());
    for (size_t i = 0; i < image.palette.size(); ++i) {
      plte.entries[i] = {image.palette[i][0], image.palette[i][1], image.palette[i][2], 255};
      trns.type3_alpha[i] = image.palette[i][3];
      if (image.palette[i][3] != 255) trns.n_type3_entries = uint32_t(i + 1);
    }
    hasTrns = trns.n_type3_entries > 0;
    error = spng_set_plte(context, &plte);
  }
  if (image.transparentColour) {
    trns.gray = image.transparent[0];
    trns.red = image.transparent[0];
    trns.green = image.transparent[1];
    trns.blue = image.transparent[2];
    hasTrns = true;
  }
  if (error == 0 && hasTrns) error = spng_set_trns(context, &trns);
  if (error == 0) {
    error =
        spng_encode_image(context, image.rows.data(), image.rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  std::vector<uint8_t> bytes;
  if (error == 0) {
    size_t size = 0;
    void* buffer = spng_get_png_buffer(context, &size, &error);
    if (buffer != nullptr) {
      bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
      std::free(buffer);
    }
  }
  spng_ctx_free(context);
  if (error != 0) throw std::runtime_error(std::string("PNG encoder: ") + spng_strerror(error));
  return bytes;
}

// The picture as an 8-bit truecolour PNG.
inline std::vector<uint8_t> PngOf(const TBitmap& bitmap, bool interlaced = false) {
  TPngImage image;
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  image.interlaced = interlaced;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      image.rows.insert(image.rows.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return EncodePng(image);
}
