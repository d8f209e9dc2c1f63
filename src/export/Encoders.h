// The encoders: they read a conversion and hand its file's bytes to a sink.
// MLT and RAW go a row at a time, never building the file in memory; the
// Spectrum screen files hold at most 12 KiB and are built whole. Layouts are
// written at the top of MltEncoder.cpp, RawEncoder.cpp, ZxScreen.cpp and
// TapEncoder.cpp.
//
// A conversion is read from one of two forms: a preview of gray 8 x 1 cells
// (the one pass's, each cell at most two levels: the brighter the ink, the
// darker the paper), or a TScreen, whose cells carry their ink and paper
// (cells of 8 x k pixels, gray levels or Spectrum colours).
#pragma once

#include "picture/TBitmap.h"
#include "platform/ByteSink.h"
#include "screen/Screen.h"
#include "screen/ZxScreen.h"

#include <array>
#include <string>

// MLT: bitmap bytes of every whole cell, then their attribute bytes; brightBit
// sets bit 6 of every attribute byte.
void EncodeMlt(const TBitmap& preview, bool brightBit, TByteSink& sink);
// The same layout from a screen: each 8 x 1 cell of the file shows its 8 x k
// cell's ink and paper (repeated on each of its rows); bit 6 is set where
// brightBit or the cell is BRIGHT.
void EncodeMlt(const TScreen& screen, bool brightBit, TByteSink& sink);

// RAW: the first (blue) byte of every pixel, rows top to bottom.
void EncodeRaw(const TBitmap& preview, TByteSink& sink);

// The MLT and RAW files of a preview in pieces that may be made side by side:
// the file's size, and the bytes of rows [first, last) of the preview put in
// their places in file (all of the file's bytes).
// The places those rows' bytes take in the file: at most two ranges, the
// rest empty.
struct TByteRange {
  uint64_t from = 0, to = 0;
  bool operator==(const TByteRange&) const = default;
};
using TRowsBytes = std::array<TByteRange, 2>;
uint64_t MltFileBytes(const TBitmap& preview);
void EncodeMltRows(const TBitmap& preview, bool brightBit, int first, int last, uint8_t* file);
TRowsBytes MltRowsBytes(const TBitmap& preview, int first, int last);
uint64_t RawFileBytes(const TBitmap& preview);
void EncodeRawRows(const TBitmap& preview, int first, int last, uint8_t* file);
TRowsBytes RawRowsBytes(const TBitmap& preview, int first, int last);

// The Spectrum-ready files of a screen's top-left 256 x 192 pixels (white
// beyond the picture), made by MakeZxScreen.
// The standard multicolour screen: bitmap in display-file order, then the
// attributes line by line.
void EncodeZxMlt(const TZxScreen& screen, TByteSink& sink);
// The Timex hi-colour screen: bitmap and attributes, both in display-file order.
void EncodeTimexScr(const TZxScreen& screen, TByteSink& sink);
// The standard screen (6912 bytes): the bitmap in display-file order, then one
// attribute per 8 x 8 cell, that of the cell's first line. For a screen of 8 x 8
// cells.
void EncodeScr(const TZxScreen& screen, TByteSink& sink);

// The tapes: kStandard loads the standard screen (for 8 x 8 cells) on every
// Spectrum; kHiColour the screen in the Timex hi-colour mode. Their blocks
// are named TapeName(pictureName).
enum class TTapeKind { kHiColour, kStandard };
void EncodeTap(const TZxScreen& screen, TTapeKind kind, const std::string& pictureName, TByteSink& sink);

// The same files of a preview of gray 8 x 1 cells (MakeZxScreen(preview,
// brightBit)); the tape is the hi-colour one.
void EncodeZxMlt(const TBitmap& preview, bool brightBit, TByteSink& sink);
void EncodeTimexScr(const TBitmap& preview, bool brightBit, TByteSink& sink);
void EncodeTap(const TBitmap& preview, bool brightBit, const std::string& pictureName, TByteSink& sink);

// A tape file name: the first 10 characters of pictureName, each one that is not
// printable ASCII (a UTF-8 sequence counts as one) as '_', padded with spaces.
std::string TapeName(const std::string& pictureName);
