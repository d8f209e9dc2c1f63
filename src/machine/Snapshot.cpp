// The snapshots hold the machine as the routine's start would find it from a
// snapshot entry: interrupts off, IM 1, SP at the routine's stack, the block
// at 0x8000 and the screen at 0x4000. Fields little-endian.
//
// .z80 version 3: a 30-byte header, its extension, then the memory blocks.
//   offset  size  content
//   0       1     A; 1 F; 2 BC; 4 HL (2 bytes each)
//   6       2     PC: 0, which says a version 2 or 3 extension follows
//   8       2     SP
//   10      1     I; 11 R (bits 0-6)
//   12      1     bit 0 R's bit 7, bits 1-3 the border
//   13      2     DE; 15 BC'; 17 DE'; 19 HL' (2 bytes each)
//   21      1     A'; 22 F'
//   23      2     IY; 25 IX
//   27      1     IFF1; 28 IFF2; 29 bits 0-1 the interrupt mode
//   30      2     the extension's length: 54 (55 with the +2A's port 0x1FFD)
//   32      2     PC
//   34      1     hardware: 0 48K, 4 128K, 12 +2, 13 +2A
//   35      1     the last OUT to 0x7FFD (128K models)
//   36..85        the rest, zero (86: the last OUT to 0x1FFD, +2A)
// Then each 16 KiB page: 2 bytes 0xFFFF (stored as it is), the page number
// (48K: 8 = 0x4000, 4 = 0x8000, 5 = 0xC000; 128K: bank n is page n + 3), the
// 16384 bytes.
//
// .sna (48K), 49179 bytes: a 27-byte header, then RAM from 0x4000.
//   0 I; 1 HL'; 3 DE'; 5 BC'; 7 AF'; 9 HL; 11 DE; 13 BC; 15 IY; 17 IX;
//   19 IFF2 (bit 2); 20 R; 21 AF; 23 SP; 25 IM; 26 border.
// PC is taken from the stack on load, so the entry sits at SP.
#include "machine/Snapshot.h"

#include "platform/Exception.h"

#include <vector>

namespace {

constexpr uint16_t kStack = 0xFDF0;
constexpr uint8_t kBorder = 7;
constexpr uint8_t kRomI = 0x3F;
constexpr uint8_t k48BasicRom = 0x10;  // 0x7FFD: bank 0 at 0xC000, the 48 BASIC ROM

void PutWord(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutPage(std::vector<uint8_t>& out, uint8_t page, const TMemory& memory, size_t from) {
  PutWord(out, 0xFFFF);
  out.push_back(page);
  out.insert(out.end(), memory.begin() + ptrdiff_t(from), memory.begin() + ptrdiff_t(from + 0x4000));
}

}  // namespace

void EncodeZ80(const TDisplayRoutine& routine, TByteSink& sink) {
  const TMachine& machine = *routine.machine;
  const TMemory memory = RoutineMemory(routine);
  std::vector<uint8_t> out(30, 0);
  out[8] = uint8_t(kStack);
  out[9] = uint8_t(kStack >> 8);
  out[10] = kRomI;
  out[12] = uint8_t(kBorder << 1);
  out[23] = 0x3A;  // IY as the ROM keeps it
  out[24] = 0x5C;
  out[29] = 1;
  const bool plus2a = machine.model == TMachineModel::Plus2A;
  const unsigned extension = plus2a ? 55 : 54;
  PutWord(out, extension);
  PutWord(out, routine.snapshotEntry);
  out.push_back(machine.z80Hardware);
  out.push_back(machine.banked ? k48BasicRom : 0);
  out.resize(32 + extension, 0);
  if (!machine.banked) {
    PutPage(out, 8, memory, 0x4000);
    PutPage(out, 4, memory, 0x8000);
    PutPage(out, 5, memory, 0xC000);
  } else {
    static const TMemory empty{};
    for (int bank = 0; bank < 8; ++bank) {
      const size_t from = bank == 5 ? 0x4000 : bank == 2 ? 0x8000 : 0xC000;
      PutPage(out, uint8_t(bank + 3), bank == 5 || bank == 2 || bank == 0 ? memory : empty, from);
    }
  }
  sink.Write(out.data(), out.size());
}

void EncodeSna(const TDisplayRoutine& routine, TByteSink& sink) {
  if (routine.machine->banked) throw Exception("A .sna snapshot holds a 48K Spectrum only");
  TMemory memory = RoutineMemory(routine);
  const uint16_t sp = uint16_t(kStack - 2);
  memory[sp] = uint8_t(routine.snapshotEntry);
  memory[sp + 1] = uint8_t(routine.snapshotEntry >> 8);
  std::vector<uint8_t> out(27, 0);
  out[0] = kRomI;
  out[15] = 0x3A;
  out[16] = 0x5C;
  out[23] = uint8_t(sp);
  out[24] = uint8_t(sp >> 8);
  out[25] = 1;
  out[26] = kBorder;
  out.insert(out.end(), memory.begin() + 0x4000, memory.end());
  sink.Write(out.data(), out.size());
}
