// The judge of a display routine: a small Z80 interpreter for the
// instructions of Z80Ops.h, with a machine's memory contention, that runs a
// routine from its start and then frame by frame, logs every write to the
// attribute file with the T-state it completes at, and decides for each
// display line and column which attribute the beam shows. It is written from
// the hardware's rules (Machines.h) and knows nothing of how the generator
// lays its code out.
#pragma once

#include "machine/Machines.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TMemory = std::array<uint8_t, 65536>;

struct TBeamRun {
  int haltPhase = 0;  // 0-3: the T-states the interrupt comes late after HALT
  // T-states by which the routine's writes land later than the model says
  // (negative: earlier), as on a machine that draws a little earlier or
  // later: the last frame is judged at each shift from shiftFrom to shiftTo.
  int shiftFrom = 0, shiftTo = 0;
  int frames = 2;  // frames run; the last is judged, with the memory the others left
};

struct TBeamVerdict {
  // Display lines x columns whose shown attribute is not the expected one,
  // summed over the shifts.
  int wrongCells = 0;
  int firstWrongLine = -1, firstWrongColumn = -1, firstWrongShift = 0;
  uint8_t shown = 0, expected = 0;
  int64_t frameWork = 0;  // T-states from the frame's start to the routine's next HALT
  int bitmapWrites = 0;   // writes into the bitmap (there should be none)
  // Bitmap bytes at 0x4000 that differ from the expected ones after the run.
  int wrongBitmapBytes = 0;
  std::string Describe() const;
};

// memory holds the routine as loaded (48K map: 0x4000 the screen); entry is
// where it starts. expected: the attribute each display line y shows in
// column c, at 32 * y + c; expectedBitmap: the bitmap the routine leaves at
// 0x4000 (display-file order). Throws Exception for a routine that does not reach
// its frame loop, runs an instruction the model does not know or overruns the
// frame.
TBeamVerdict JudgeRoutine(const TMachine& machine, const TMemory& memory, uint16_t entry,
                          const std::array<uint8_t, 192 * 32>& expected,
                          const std::array<uint8_t, 192 * 32>& expectedBitmap, const TBeamRun& run);
