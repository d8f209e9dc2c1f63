// A picture converted for a display routine's layout (screen/Layout.h).
#pragma once

#include "pipeline/ConvertPicture.h"
#include "pipeline/Settings.h"

class TWorkerPool;

// Whether a routine can show the palette's cells: each cell's two colours
// are Spectrum colours (the gray levels are, by number).
bool RoutineShowsPalette(TPaletteKind palette);

// The picture converted for settings.machine's routine: through
// ConvertPicture with settings.cellHeight and with cells of 8 x 8, composed
// into one screen (of settings.cellHeight) whose routine columns come from
// the first and the others from the second; its preview is drawn from the
// composed screen. settings.machine must not be None.
TConvertResult ConvertRoutinePicture(const TBitmap& source, const TConvertSettings& settings,
                                     TWorkerPool* pool = nullptr);
