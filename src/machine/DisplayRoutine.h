// The display routine's generator: from a converted screen and a machine,
// the Z80 code that shows the screen's cells of 8 x k by rewriting the
// attributes of the columns it owns in step with the beam, with the values
// as the immediates of its instructions.
//
// Memory while it runs (the 48K map; on the 128K models banks 5, 2 and 0):
//   0x4000  the screen, copied there at the start from the routine's block
//   0x8000  the block: the start, the frame handler, the variables, then the
//           screen as a standard screen (bitmap, 768 attributes)
//   0xFDF0  the stack (downwards)
//   0xFDFD  JP handler: every IM 2 vector of the table lands here
//   0xFE00  257 bytes of 0xFD, the vector table (I = 0xFE), so the routine
//           needs nothing of the ROM
//
// The handler: a read of contended memory on display line 0 absorbs the 0-3
// T the interrupt comes late after HALT; then every k lines one transition
// writes the next cells' attributes of the row (LD SP to the row, PUSHes of
// pairs loaded beforehand or as immediates, right to left; a lone pair by
// LD (nn),HL), always at the same point of the line. It shows the picture
// until a key is pressed; then the plain screen (the attributes of each
// cell's first line) stays, with IM 1 back, and a start from BASIC returns
// there.
#pragma once

#include "machine/BeamModel.h"
#include "machine/Machines.h"
#include "screen/Layout.h"
#include "screen/ZxScreen.h"

#include <cstdint>
#include <vector>

constexpr uint16_t kRoutineOrigin = 0x8000;

struct TDisplayRoutine {
  const TMachine* machine = nullptr;
  int cellHeight = 2;
  TRoutineColumns columns;
  // The block loaded at kRoutineOrigin: the code, then the standard screen.
  std::vector<uint8_t> block;
  size_t codeBytes = 0;        // of the block, before the screen
  uint16_t basicEntry = 0;     // RANDOMIZE USR: returns to BASIC after a key
  uint16_t snapshotEntry = 0;  // from a snapshot: stays on the plain screen
  int64_t frameWork = 0;       // T-states from the interrupt to the next HALT, as judged
  int spareT = 0;              // the least margin of a write inside its window, beyond the start shifts
  // The attribute each display line y shows in column c (32 * y + c), and
  // the bitmap at 0x4000 (display-file order).
  std::array<uint8_t, 192 * 32> expected{};
  TZxPlane bitmap{};
};

// The start shifts every routine is judged at (T-states its writes land late).
constexpr int kShiftFrom = -4, kShiftTo = 7;

// The routine for screen (the attributes per line, as MakeZxScreen makes
// them) with cells of 8 x cellHeight (1, 2 or 4) in columns. Judged by the
// beam model at every HALT phase and start shift before it is returned:
// throws Exception where no timing is found or where the model finds a
// wrong cell (a bug, never a file).
TDisplayRoutine MakeDisplayRoutine(const TMachine& machine, const TZxScreen& screen, int cellHeight,
                                   TRoutineColumns columns);

// The 64 KiB as a snapshot holds them: the block at kRoutineOrigin and the
// screen at 0x4000 (ROM and the rest zero).
TMemory RoutineMemory(const TDisplayRoutine& routine);

// The judge's verdict over every HALT phase and start shift: the sum of
// wrong cells and the first found. For tests: a routine judged on another
// machine's timing.
TBeamVerdict JudgeOnEveryPhase(const TDisplayRoutine& routine, const TMachine& machine);
