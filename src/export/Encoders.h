// The MLT and RAW encoders: they read a preview and hand its file's bytes to a
// sink as they are computed (a row at a time), never building the file in memory.
// Layouts are written at the top of MltEncoder.cpp and RawEncoder.cpp.
#pragma once

#include "platform/ByteSink.h"
#include "platform/TBitmap.h"

// MLT: bitmap bytes of every whole cell, then their attribute bytes; brightBit
// sets bit 6 of every attribute byte.
void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink);

// RAW: the first (blue) byte of every pixel, rows top to bottom.
void EncodeRaw(const TBitmap& preview, TByteSink& sink);
