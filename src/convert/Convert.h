// One picture through the window's pipeline with the window's settings: the
// gray stage, then one of the two cell conversions on the gray image, as
// Recompute runs them. For callers that convert pictures without the window.
#pragma once

#include "picture/TBitmap.h"

enum class TConversion { MeanSplit, Dominant };

// preview becomes a white picture of source's size (source is 24-bit) whose
// whole 8 x 1 cells hold the conversion; the W mod 8 columns right of the last
// cell stay white, as in the window after a load. brightness and contrast are
// the slider positions 0..500, 250 neutral.
void ConvertPicture(const TBitmap& source, TBitmap& preview, int brightness, int contrast,
                    TConversion conversion);
