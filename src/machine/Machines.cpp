/*
 * Looks machines up in a constant table and derives access delays from a row; the references and
 * pointers handed out stay valid for the whole run.
 */
#include "machine/Machines.h"

#include <cstring>

namespace {

constexpr TMachine kMachines[] = {
    {TMachineModel::Spectrum48,
     "48k",
     3500000,
     224,
     312,
     224 * 312,
     32,
     14335,
     {6, 5, 4, 3, 2, 1, 0, 0},
     true,
     1u << 5,
     14340,
     0,
     false},
    {TMachineModel::Spectrum128,
     "128k",
     3546900,
     228,
     311,
     228 * 311,
     36,
     14361,
     {6, 5, 4, 3, 2, 1, 0, 0},
     true,
     (1u << 1) | (1u << 3) | (1u << 5) | (1u << 7),
     14366,
     4,
     true},
    {TMachineModel::Plus2A,
     "plus2a",
     3546900,
     228,
     311,
     228 * 311,
     32,
     14361,
     {1, 0, 7, 6, 5, 4, 3, 2},
     false,
     0xF0,
     14369,
     13,
     true},
};

}  // namespace

std::span<const TMachine> Machines() { return kMachines; }

const TMachine& MachineOf(TMachineModel model) {
  for (const TMachine& machine : kMachines) {
    if (machine.model == model) return machine;
  }
  // A model with no row gets the 48K's, so the reference always names a real row.
  return kMachines[0];
}

const TMachine* FindMachine(const char* name) {
  for (const TMachine& machine : kMachines) {
    if (std::strcmp(machine.name, name) == 0) return &machine;
  }
  return nullptr;
}

int ContentionDelay(const TMachine& machine, int64_t t) {
  const int64_t from = t - machine.firstContended;
  // Must precede the division, which truncates towards zero: a negative remainder would become a
  // huge index below.
  if (from < 0) return 0;
  const int64_t line = from / machine.lineT;
  const int64_t inLine = from % machine.lineT;
  if (line >= 192 || inLine >= 128) return 0;
  return machine.contention[size_t(inLine % 8)];
}
