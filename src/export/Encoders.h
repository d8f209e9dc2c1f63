// The encoders: they read a preview and hand its file's bytes to a sink. MLT and
// RAW go a row at a time, never building the file in memory; the Spectrum
// screen files hold 12 KiB and are built whole. Layouts are written at the top
// of MltEncoder.cpp, RawEncoder.cpp, ZxScreen.cpp and TapEncoder.cpp.
#pragma once

#include "picture/TBitmap.h"
#include "platform/ByteSink.h"

#include <string>

// MLT: bitmap bytes of every whole cell, then their attribute bytes; brightBit
// sets bit 6 of every attribute byte.
void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink);

// RAW: the first (blue) byte of every pixel, rows top to bottom.
void EncodeRaw(const TBitmap& preview, TByteSink& sink);

// The Spectrum-ready files of the preview's top-left 256 x 192 pixels (white
// beyond the picture); brightBit sets BRIGHT in every attribute byte.
// The standard multicolour screen: bitmap in display-file order, then the
// attributes line by line.
void EncodeZxMlt(const TBitmap& preview, bool brightBit, TByteSink& sink);
// The Timex hi-colour screen: bitmap and attributes, both in display-file order.
void EncodeTimexScr(const TBitmap& preview, bool brightBit, TByteSink& sink);
// A tape that loads and shows the screen in hi-colour mode; its blocks are
// named TapeName(pictureName).
void EncodeTap(const TBitmap& preview, bool brightBit, const std::string& pictureName, TByteSink& sink);

// A tape file name: the first 10 characters of pictureName, each one that is not
// printable ASCII (a UTF-8 sequence counts as one) as '_', padded with spaces.
std::string TapeName(const std::string& pictureName);
