// The BMP writer: an uncompressed 24-bit Windows BMP, layout at the top of
// BmpWrite.cpp. TBitmap::SaveToFile writes this through a TOutputFile.
#pragma once

#include "picture/TBitmap.h"
#include "platform/ByteSink.h"

void EncodeBmp(const TBitmap& bitmap, TByteSink& sink);

// The same file in pieces that may be made side by side: its size, and rows
// [first, last) of bitmap (0 the top one) put in their place in file (all of
// the file's bytes); the piece with row 0 also writes the header.
uint64_t BmpFileBytes(const TBitmap& bitmap);
void EncodeBmpRows(const TBitmap& bitmap, int first, int last, uint8_t* file);
