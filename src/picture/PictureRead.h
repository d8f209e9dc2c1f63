// The picture loader: the formats of the table in PictureRead.cpp (PNG, JPEG,
// BMP), told apart by their first bytes, never by their names. A file that is
// none of them is refused as BMP's reader refuses it ("Bitmap image is not
// valid"). Both programs load through here.
#pragma once

#include "picture/Format.h"
#include "picture/Input.h"
#include "picture/TBitmap.h"

#include <functional>
#include <optional>
#include <string>

// pool (may be empty): the threads a big picture's rows may be read on, as
// the input's pool.
TBitmap LoadPicture(const std::string& path, std::function<TWorkerPool*()> pool = {});
TBitmap LoadPicture(TPictureInput& input);

// The size a picture's header claims (with a photo's orientation applied),
// read without decoding anything, so a caller can make room before the picture
// is loaded. Nothing when the file cannot be read, its header is not one of a
// known format or claims a side beyond TBitmap::kMaxDimension: the load then
// says why.
std::optional<TPictureSize> PictureSize(const std::string& path);
std::optional<TPictureSize> PictureSize(TPictureInput& input);
