// The one entry both programs hand their settings to: a picture through the
// gray stage and the cell conversions in one pass (ApplyConversions).
#pragma once

#include "convert/Settings.h"
#include "picture/TBitmap.h"

class TWorkerPool;
struct TWeightedHistogram;

// preview becomes a picture of source's size (source is 24-bit) whose whole
// 8 x 1 cells hold settings.conversion; the W mod 8 columns right of the last
// cell are white, as in the window after a load. Only that conversion is made
// (no gray image is kept). A one-byte preview of source's size is written in
// place, so a caller converting many pictures reuses its pages. Runs on the
// calling thread, or on pool's: the command line converts its pictures side
// by side, and a large one on all cores.
void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings);
void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings,
                    TWorkerPool& pool);

// The window's form: gray and both conversions at once (all of source's size,
// one byte a pixel), on the pool's threads. histogram (may be null) must be source's.
void ConvertPicture(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                    const TConvertSettings& settings, TWorkerPool& pool,
                    const TWeightedHistogram* histogram = nullptr);

// A preview for a new picture, one gray byte a pixel: the conversions rewrite
// every whole cell, so only the width % 8 columns right of the last one are
// made white.
TBitmap FreshPreview(int width, int height);
