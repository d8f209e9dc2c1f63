// The layout of cells a display routine can show: the columns it rewrites
// for each machine and cell height (cells of 8 x k there, all 24 rows), with
// cells of 8 x 8 and a fixed attribute in the others. The conversion of a
// routine's run is made to that layout, so every file of the run shows what
// the machine shows.
#pragma once

#include "convert/Convert.h"
#include "convert/Settings.h"

class TWorkerPool;

struct TRoutineColumns {
  int first = 0, last = -1;  // inclusive; empty where last < first
  int Count() const { return last < first ? 0 : last - first + 1; }
  bool Holds(int column) const { return column >= first && column <= last; }
};

// The columns rewritten for machine (not None) and cells of 8 x cellHeight;
// empty where the routine has no layout for them (cellHeight 8: the plain
// screen needs none).
TRoutineColumns RoutineColumns(TMachineModel machine, int cellHeight);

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
