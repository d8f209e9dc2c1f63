// The JPEG reader: baseline and progressive files, gray, YCbCr (and RGB),
// CMYK and Adobe's inverted CMYK (YCCK too), into a 24-bit TBitmap, with the
// EXIF orientation applied as photo viewers apply it (JpegRead.cpp on
// libjpeg-turbo; JpegReadMissing.cpp in builds without it, where every JPEG is
// refused with a message that says so).
//
// Decisions:
// - Orientation: the first APP1 "Exif" segment's IFD0 tag 0x0112; a value
//   outside 1-8, or none, is 1. The picture is returned as it is to be seen:
//   2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a
//   quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise; with
//   5-8 width and height swap, in the size probe too.
// - CMYK: with an Adobe APP14 marker the samples are stored inverted (as
//   Adobe's programs write them) and red = round(C * K / 255); without one,
//   red = round((255 - C) * (255 - K) / 255); green and blue alike from M and
//   Y. Colour profiles are ignored, as in BMP and PNG.
// - Errors are the BMP reader's: "Bitmap image is not valid" for a damaged
//   file (and one of more than 500 scans), "Stream read error" for one that
//   ends early, and TBitmap's size limit with sides of at most kMaxJpegSide,
//   checked on the frame header before libjpeg reads it. A frame of more
//   blocks than the file's bytes can code is a file that ends early, found
//   before anything is allocated for the pixels (as the PNG reader's bound).
// - libjpeg's warnings of missing or corrupt entropy data (a scan that ends
//   early, a bad code, a lost restart marker, a broken progression) and a
//   progressive file without every component's DC scan are a damaged file:
//   libjpeg would fill the rows it lacks with gray. Stray bytes between
//   segments lose no pixel and are let pass, as viewers let them pass.
#pragma once

#include "picture/Format.h"
#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// True when data opens with SOI and the start of a marker.
bool IsJpegSignature(const uint8_t* data, size_t size);
// What the markers before the first scan tell of the picture (JpegHeader.cpp,
// in every build).
struct TJpegFrame {
  int width = 0, height = 0;  // as stored, before the orientation
  int orientation = 1;
  bool progressive = false;
  bool arithmetic = false;
  // Progressive, or the first scan without every component: libjpeg then
  // holds the whole picture's coefficients, coefficientBytes.
  bool multipleScans = false;
  uint64_t coefficientBytes = 0;
  // The least file size that can carry the frame's blocks (0: no floor).
  uint64_t leastBytes = 0;
};
// Nothing when the file opens with no SOI or has no frame with a size.
std::optional<TJpegFrame> ReadJpegFrame(TPictureInput& input);

// libjpeg's own limit on a side (JPEG_MAX_DIMENSION).
constexpr int kMaxJpegSide = 65500;

// The size in the frame header, swapped for orientations 5-8, with the
// coefficients' bytes as readerBytes; nothing for a frame the reader refuses
// before decoding (a side past kMaxJpegSide, more blocks than the file can
// hold).
std::optional<TPictureSize> JpegSize(TPictureInput& input);
// The orientation (1-8) in an APP1 segment's payload; 0 when it is not EXIF.
int ExifOrientation(const uint8_t* payload, size_t size);

TBitmap ReadJpeg(TPictureInput& input);
