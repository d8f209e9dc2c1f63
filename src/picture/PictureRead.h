// The pictures the core reads, told apart by their first bytes, never by their
// names: PNG files by the PNG signature, everything else as BMP (whose reader
// names what is wrong with a file that is neither).
#pragma once

#include "picture/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

TBitmap LoadPicture(const std::string& path);
TBitmap LoadPictureFromBytes(const uint8_t* data, size_t size);

struct TPictureSize {
  int width = 0;
  int height = 0;
};

// The size a picture file's header claims, read without decoding anything, so
// a caller can make room before the picture is loaded. Nothing when the file
// cannot be read or its header is not one of a BMP or PNG file: the load then
// says why.
std::optional<TPictureSize> PictureSize(const std::string& path);
