// JPEG files for tests, written with libjpeg's encoder: gray, YCbCr, CMYK with
// or without Adobe's marker (whose samples are stored inverted), YCCK,
// baseline or progressive, with an EXIF orientation when asked.
#pragma once

#include "picture/TBitmap.h"

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

enum class TJpegKind { Gray, Colour, Cmyk, AdobeCmyk, Ycck };

struct TJpegOptions {
  TJpegKind kind = TJpegKind::Colour;
  bool progressive = false;
  int quality = 95;
  int orientation = 0;  // 0: no EXIF segment
  bool littleEndianExif = false;
};

// The APP1 payload of an EXIF block whose IFD0 holds only the orientation.
inline std::vector<uint8_t> ExifPayload(int orientation, bool little) {
  std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0};
  const auto u16 = [&](uint32_t v) {
    if (little) {
      p.push_back(uint8_t(v));
      p.push_back(uint8_t(v >> 8));
    } else {
      p.push_back(uint8_t(v >> 8));
      p.push_back(uint8_t(v));
    }
  };
  const auto u32 = [&](uint32_t v) {
    if (little) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    } else {
      u16(v >> 16);
      u16(v & 0xFFFF);
    }
  };
  p.push_back(little ? 'I' : 'M');
  p.push_back(little ? 'I' : 'M');
  u16(42);
  u32(8);
  u16(1);       // one entry
  u16(0x0112);  // orientation
  u16(3);       // SHORT
  u32(1);
  u16(uint32_t(orientation));
  u16(0);
  u32(0);  // no next IFD
  return p;
}

// The picture's inks for CMYK: K from the brightest channel, the others
// relative to it, so that (255 - C) * (255 - K) / 255 gives red back.
inline void InksOf(const uint8_t* bgr, uint8_t* cmyk) {
  const int peak = std::max({bgr[0], bgr[1], bgr[2]});
  cmyk[3] = uint8_t(255 - peak);
  for (int c = 0; c < 3; ++c) {
    const int channel = bgr[2 - c];
    cmyk[c] = peak == 0 ? 0 : uint8_t((255 * (peak - channel) + peak / 2) / peak);
  }
}

inline std::vector<uint8_t> EncodeJpeg(const TBitmap& picture, const TJpegOptions& options = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(picture.Width());
  info.image_height = JDIMENSION(picture.Height());
  const bool cmyk = options.kind == TJpegKind::Cmyk || options.kind == TJpegKind::AdobeCmyk ||
                    options.kind == TJpegKind::Ycck;
  info.input_components = options.kind == TJpegKind::Gray ? 1 : cmyk ? 4 : 3;
  info.in_color_space = options.kind == TJpegKind::Gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  if (options.kind == TJpegKind::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  info.write_Adobe_marker = options.kind == TJpegKind::AdobeCmyk || options.kind == TJpegKind::Ycck;
  jpeg_set_quality(&info, options.quality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {  // no chroma subsampling: 4:4:4
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  if (options.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (options.orientation != 0) {
    const std::vector<uint8_t> exif = ExifPayload(options.orientation, options.littleEndianExif);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  std::vector<uint8_t> row(size_t(picture.Width()) * 4);
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* source = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* p = source + 3 * size_t(x);
      if (options.kind == TJpegKind::Gray) {
        row[size_t(x)] = p[1];
      } else if (cmyk) {
        uint8_t* ink = row.data() + 4 * size_t(x);
        InksOf(p, ink);
        if (info.write_Adobe_marker) {
          for (int c = 0; c < 4; ++c) ink[c] = uint8_t(255 - ink[c]);  // Adobe's inverted samples
        }
      } else {
        std::copy_n(p, 3, row.data() + 3 * size_t(x));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}
