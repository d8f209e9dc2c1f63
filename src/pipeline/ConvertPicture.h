// The one entry both programs hand their settings to: a picture through the
// fit, the gray stage (or the colour adjustment) and the cell method with its
// dither. The window's own settings (the whole picture, gray levels, 8 x 1
// cells, mean-split or dominant, no dithering) take the one pass
// (ApplyConversions).
#pragma once

#include "convert/Kernels.h"
#include "picture/TBitmap.h"
#include "pipeline/Settings.h"
#include "screen/Palette.h"
#include "screen/Screen.h"

class TWorkerPool;

// The kernels take slider positions: an offset plus kOffsetRange.
inline int SliderPosition(int offset) { return offset + kOffsetRange; }

// True for the settings the one pass converts: the window's two conversions
// as they always were (any fit; the pass then runs on the fitted picture).
bool OnePassSettings(const TConvertSettings& settings);

// One picture converted with any settings.
struct TConvertResult {
  // What the stages read after the fit and the adjustment: gray values (one
  // byte a pixel), or with the Spectrum palette the adjusted colours (24-bit).
  // Of the picture's size, or 256 x 192 with a fit.
  TBitmap stage;
  // The conversion as it shows, of stage's size: gray level values (one byte a
  // pixel) or the palette's RGB (24-bit); the width % 8 columns right of the
  // last cell are white.
  TBitmap preview;
  // The cells with their ink and paper, when hasScreen. Without it (the one
  // pass) each 8 x 1 cell of preview holds at most two levels, its ink the
  // brighter and its paper the darker, which is what the files read.
  TScreen screen;
  bool hasScreen = false;
};

// source is 24-bit. pool (may be null: the calling thread) runs the one pass
// and the fit; the bytes never depend on its threads. The command line
// converts its pictures side by side, each on its calling thread.
TConvertResult ConvertPicture(const TBitmap& source, const TConvertSettings& settings,
                              TWorkerPool* pool = nullptr);

// The command line's form: out (of an earlier picture, or empty) is filled as
// ConvertPicture fills a result, except that where the one pass converts, its
// preview is written in place when it has the picture's size (a worker
// converting many pictures keeps its pages) and only the conversion shown is
// made: out.stage stays empty.
void ConvertPictureInto(const TBitmap& source, const TConvertSettings& settings, TConvertResult& out,
                        TWorkerPool* pool = nullptr);

// The preview alone, of source's size: settings.conversion through the one
// pass where OnePassSettings holds, else ConvertPicture's preview.
void ConvertPicture(const TBitmap& source, TBitmap& preview, const TConvertSettings& settings);

// The window's form of the one pass: gray and both conversions at once (all of
// source's size, one byte a pixel), on the pool's threads, from the offsets of
// settings (its other fields are the window's defaults here). histogram (may
// be null) must be source's. rows: only those rows are written (the bytes of
// the whole picture's conversion there).
void ConvertPicture(const TBitmap& source, TBitmap& gray, TBitmap& meanSplit, TBitmap& dominant,
                    const TConvertSettings& settings, TWorkerPool& pool,
                    const TWeightedHistogram* histogram = nullptr, TRowRange rows = {});

// What the stages need of the whole picture, counted once per picture (each
// may be null: the stage counts the picture itself, on every call).
struct TPictureCounts {
  const TWeightedHistogram* weighted = nullptr;  // the gray stage's mean
  const TChannelHistogram* channels = nullptr;   // the colour adjustment's
};

// A conversion made in parts, as the window makes its boxes (the rows in view
// first, the rest beside the paint): the part settings.part of source's
// conversion with the whole conversion's bytes there, into images kept from
// the earlier parts of the same settings. Made: the stage's rows that the
// part's cells read, the part's cells (screen, as the makers make a part), and
// the preview's rows of the part. stage and preview are made anew where they
// have not source's size and format (done then starts empty); done holds the
// rows of each already made with these settings, which are not written again
// (they may be on show while the rest is made), and grows by those made. Two
// conversions of one stage (the same palette, brightness and contrast) may
// share stage and done.stage. source is the picture as the stage reads it:
// settings has no fit and neutral adjustments. counts must be source's.
struct TPartsDone {
  TRowRange stage{0, 0};
  TRowRange preview{0, 0};
  // A part's preview rows hold the whole conversion's bytes in its columns
  // only (a refinement reaches only so far): those of the rows made.
  int left = 0, right = 0;
};
void ConvertPart(const TBitmap& source, const TConvertSettings& settings, TWorkerPool& pool,
                 const TPictureCounts& counts, TBitmap& stage, TScreen& screen, TBitmap& preview,
                 TPartsDone& done);

// A preview for a new picture, one gray byte a pixel: the conversions rewrite
// every whole cell, so only the width % 8 columns right of the last one are
// made white.
TBitmap FreshPreview(int width, int height);
