// The BMP writer: an uncompressed 24-bit Windows BMP, layout at the top of
// BmpWrite.cpp. TBitmap::SaveToFile writes this through a TOutputFile.
#pragma once

#include "picture/TBitmap.h"
#include "platform/ByteSink.h"

void EncodeBmp(const TBitmap& bitmap, TByteSink& sink);
