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
//   ends early, and TBitmap's size limit, checked on the frame header before
//   anything is allocated for the pixels. Warnings about damaged entropy data
//   within a whole file are let pass, as viewers let them pass.
#pragma once

#include "picture/Format.h"
#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// True when data opens with SOI and the start of a marker.
bool IsJpegSignature(const uint8_t* data, size_t size);
// The size in the frame header, swapped for orientations 5-8; in every build
// (JpegHeader.cpp).
std::optional<TPictureSize> JpegSize(TPictureInput& input);
// The orientation (1-8) in an APP1 segment's payload; 0 when it is not EXIF.
int ExifOrientation(const uint8_t* payload, size_t size);

TBitmap ReadJpeg(TPictureInput& input);
