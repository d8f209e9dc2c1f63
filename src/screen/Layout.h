// The layout of cells a display routine can show: the columns it rewrites
// for each machine and cell height (cells of 8 x k there, all 24 rows), with
// cells of 8 x 8 and a fixed attribute in the others. The conversion of a
// routine's run is made to that layout, so every file of the run shows what
// the machine shows.
#pragma once

#include "picture/TBitmap.h"
#include "screen/Screen.h"

// The Spectrum a display routine is made for (--machine): its cells of 8 x k
// inside the columns the routine rewrites, 8 x 8 outside. None: no routine,
// the conversion as always.
enum class TMachineModel { None, Spectrum48, Spectrum128, Plus2A };

struct TRoutineColumns {
  int first = 0, last = -1;  // inclusive; empty where last < first
  int Count() const { return last < first ? 0 : last - first + 1; }
  bool Holds(int column) const { return column >= first && column <= last; }
};

// The columns rewritten for machine (not None) and cells of 8 x cellHeight;
// empty where the routine has no layout for them (cellHeight 8: the plain
// screen needs none).
TRoutineColumns RoutineColumns(TMachineModel machine, int cellHeight);

// The one pass's preview (gray 8 x 1 cells, each at most two levels) as a
// screen: each pixel's level, the brighter the ink.
TScreen ScreenOfPreview(const TBitmap& preview);

// Into routine (cells of 8 x k), outside the routine's columns (and below its
// 192 lines), the pixels and the 8 x 8 cells of plain, a screen of the same
// picture's size. False where the two differ in size: nothing is composed.
bool ComposeRoutineScreen(TScreen& routine, const TScreen& plain, TRoutineColumns columns);
