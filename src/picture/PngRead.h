// The PNG reader: every colour type and bit depth, palette and transparency,
// into a 24-bit TBitmap (PngRead.cpp on libspng; PngReadMissing.cpp in builds
// without it, where every PNG is refused with a message that says so).
//
// Decisions:
// - Transparent pixels are composited over white, the colour of an empty
//   preview: round((c * a + max * (max - a)) / max) per channel.
// - 16-bit channels are composited at 16 bits, then reduced to
//   round(v * 255 / 65535).
// - Colour profiles, gamma and significant-bit chunks are ignored, as in BMP.
// - Errors are the BMP reader's: "Bitmap image is not valid" for a damaged file,
//   "Stream read error" for one that ends early (or claims more pixels than
//   its bytes can hold: deflate packs at most 1032 bytes into one), and
//   TBitmap's size limit, checked on the header before anything is allocated.
#pragma once

#include "picture/Format.h"
#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// True when data opens with the eight bytes of the PNG signature.
bool IsPngSignature(const uint8_t* data, size_t size);
// The size in IHDR; in every build (PngHeader.cpp).
std::optional<TPictureSize> PngSize(TPictureInput& input);
// TBitmap's size limit on the size in IHDR, before anything is allocated; a
// header too broken to give a size is left to the decoder to name.
void CheckPngHeaderSize(const uint8_t* start, size_t size);

TBitmap ReadPng(TPictureInput& input);
