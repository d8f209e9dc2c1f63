// The Spectrum models a display routine is made for, each one row of a
// table: the frame's timing, the memory contention and when a written
// attribute shows. The routine's generator and the model that judges it read
// the same row, so a model added later is one row more.
#pragma once

#include "screen/Layout.h"

#include <array>
#include <cstdint>
#include <span>

struct TMachine {
  TMachineModel model;
  const char* name;  // as --machine takes it
  int clockHz;
  int lineT;      // T-states per scan line
  int lines;      // lines per frame
  int frameT;     // lineT x lines
  int intLength;  // T-states /INT is held low from the frame's start
  // Display line 0 fetches from this T-state on; each of the 192 display
  // lines is contended for 128 T, from firstContended + lineT * y.
  int firstContended;
  // The delay of an access starting n T into an 8-T group of a contended span.
  std::array<uint8_t, 8> contention;
  // 48K and 128K: cycles with no memory access are contended too when the
  // address bus holds a contended address. +2A: only memory accesses.
  bool idleCyclesContended;
  // Contended RAM banks (bit n: bank n). The 48K's 0x4000-0x7FFF counts as
  // bank 5, as the 128K models map it.
  uint8_t contendedBanks;
  // A write to attribute column c completing at T shows on display line y
  // when T < attributeShows + lineT * y + 4 * c.
  int attributeShows;
  // The .z80 hardware mode (version 3); whether the model has 128K of banks.
  uint8_t z80Hardware;
  bool banked;
};

std::span<const TMachine> Machines();
// The row of model (not None).
const TMachine& MachineOf(TMachineModel model);
// nullptr for a name no row has.
const TMachine* FindMachine(const char* name);

// The contention delay of an access whose cycle starts at frame T-state t
// (0 <= t < frameT): non-zero only in the display lines' fetch spans.
int ContentionDelay(const TMachine& machine, int64_t t);

// The first T-state at which a write to attribute column c stops showing on
// display line y (it shows there when it completes before).
inline int64_t AttributeDeadline(const TMachine& machine, int y, int column) {
  return int64_t(machine.attributeShows) + int64_t(machine.lineT) * y + 4 * column;
}
