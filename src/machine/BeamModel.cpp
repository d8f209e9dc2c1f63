/*
 * Runs a display routine on a small Z80 model and checks which attribute each cell shows when its
 * deadline comes. JudgeRoutine steps the routine's start without contention up to a HALT with
 * interrupts enabled, then gives each frame one interrupt and steps to the next such HALT. TCpu
 * adds every access to its clock t and logs the screen writes with their times. The last frame's
 * log is then replayed against the deadlines for each shift, and the differences go into the
 * verdict. An unknown instruction, an overrun or a wait that never comes throws Exception.
 */
#include "machine/BeamModel.h"

#include "platform/Exception.h"

#include <algorithm>

namespace {

constexpr uint16_t kAttributes = 0x5800;
constexpr uint16_t kAttributesEnd = 0x5B00;

// t is the clock after the write's own 3 T and any contention, so it marks the end of the access.
struct TWrite {
  int64_t t;
  uint16_t address;
  uint8_t value;
};

// The Z80's flag bits (F3 and F5 copy bits 3 and 5 of a result).
constexpr uint8_t kFlagC = 0x01, kFlagN = 0x02, kFlagPv = 0x04, kFlag3 = 0x08, kFlagH = 0x10, kFlag5 = 0x20,
                  kFlagZ = 0x40, kFlagS = 0x80;

// S, Z, F5, F3 and even parity of a logical result.
uint8_t LogicFlags(uint8_t result) {
  // Folds the byte until bit 0 is the XOR of all eight bits: 0x07 becomes 0x07, 0x06, then 0x05,
  // whose bit 0 is 1, so parity is odd and P/V stays clear.
  uint8_t parity = result;
  parity ^= uint8_t(parity >> 4);
  parity ^= uint8_t(parity >> 2);
  parity ^= uint8_t(parity >> 1);
  return uint8_t((result & (kFlagS | kFlag5 | kFlag3)) | (result == 0 ? kFlagZ : 0) |
                 ((parity & 1) == 0 ? kFlagPv : 0));
}

// The CPU's state and one machine's timing. F is kept exactly for the
// instructions the model knows: a routine may push it as data.
class TCpu {
 public:
  // The machine is kept by reference and must outlive the CPU; memory is the CPU's own, so the
  // caller's stays unchanged.
  TCpu(const TMachine& machine, const TMemory& memory) : machine_(machine), mem_(memory) {}

  uint16_t pc = 0, sp = 0xFFFF, bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
  uint16_t bc2 = 0, de2 = 0, hl2 = 0;
  uint8_t a = 0, f = 0, a2 = 0, f2 = 0, i = 0, r = 0;
  bool iff1 = false, halted = false;
  int im = 0;
  int64_t t = 0;
  // Switches contention only: t advances by the plain cycle counts even while this is false.
  bool timed = false;
  std::vector<TWrite> writes;

  TMemory& Memory() { return mem_; }

  // One instruction (or one HALT cycle).
  void Step() {
    // pc stays on the HALT while each cycle costs a fetch and steps r. With interrupts off nothing
    // ends this, so JudgeRoutine's step limit or overrun check has to.
    if (halted) {
      Fetch();
      --pc;
      return;
    }
    const uint8_t op = Fetch();
    switch (op) {
      case 0x00:
        return;
      case 0x01:
        bc = Word();
        return;
      case 0x11:
        de = Word();
        return;
      case 0x21:
        hl = Word();
        return;
      case 0x31:
        sp = Word();
        return;
      case 0xC5:
        Push(bc);
        return;
      case 0xD5:
        Push(de);
        return;
      case 0xE5:
        Push(hl);
        return;
      case 0xF5:
        Push(uint16_t(a << 8 | f));
        return;
      case 0xF1:
        f = Read(sp++);
        a = Read(sp++);
        return;
      case 0x08:
        std::swap(a, a2);
        std::swap(f, f2);
        return;
      case 0xD9:
        std::swap(bc, bc2);
        std::swap(de, de2);
        std::swap(hl, hl2);
        return;
      case 0x3E:
        a = Read(pc++);
        return;
      case 0x3A:
        a = Read(Word());
        return;
      case 0x32:
        Write(Word(), a);
        return;
      case 0x22: {
        const uint16_t address = Word();
        Write(address, uint8_t(hl));
        Write(uint16_t(address + 1), uint8_t(hl >> 8));
        return;
      }
      case 0x2A: {
        const uint16_t address = Word();
        hl = uint16_t(Read(address) | Read(uint16_t(address + 1)) << 8);
        return;
      }
      case 0xF3:
        iff1 = false;
        return;
      case 0xFB:
        iff1 = true;
        return;
      case 0x76:
        halted = true;
        --pc;
        return;
      case 0xC3:
        pc = Word();
        return;
      case 0x18:
        Jump(true);
        return;
      case 0x20:
        Jump((f & kFlagZ) == 0);
        return;
      case 0x28:
        Jump((f & kFlagZ) != 0);
        return;
      case 0xDB:
        Read(pc++);
        t += 4;
        a = 0xFF;
        return;  // no key is pressed
      case 0xE6:
        a &= Read(pc++);
        // LogicFlags leaves N and C clear, as AND needs; only H is added.
        f = uint8_t(LogicFlags(a) | kFlagH);
        return;
      case 0x2F:
        a = uint8_t(~a);
        f = uint8_t((f & (kFlagS | kFlagZ | kFlagPv | kFlagC)) | kFlagH | kFlagN | (a & (kFlag5 | kFlag3)));
        return;
      case 0xAF:
        a = 0;
        f = LogicFlags(0);
        return;
      case 0xC9: {
        const uint8_t low = Read(sp++);
        pc = uint16_t(low | Read(sp++) << 8);
        return;
      }
      case 0x10: {
        // DJNZ takes 8 T, or 13 when it jumps. Subtracting 0x100 changes B alone and no flags; B =
        // 0 wraps to 0xFF, so such a loop runs 256 times.
        Idle(Ir(), 1);
        bc = uint16_t(bc - 0x100);
        Jump((bc >> 8) != 0);
        return;
      }
      case 0x33:
        Idle(Ir(), 2);
        ++sp;
        return;
      case 0x36: {
        const uint8_t value = Read(pc++);
        Write(hl, value);
        return;
      }
      case 0x06:
        bc = uint16_t((bc & 0xFF) | Read(pc++) << 8);
        return;
      case 0xDD:
        Indexed(ix);
        return;
      case 0xFD:
        Indexed(iy);
        return;
      case 0xED:
        Extended();
        return;
      default:
        Unknown(op);
    }
  }

  // Acceptance of a maskable interrupt, from a HALT (19 T in IM 2; the bus
  // holds 0xFF).
  void Interrupt() {
    // pc is moved past the HALT before it is pushed, or the handler would return into the same
    // HALT.
    if (halted) {
      halted = false;
      ++pc;
    }
    iff1 = false;
    // 7 T here, two pushes and two vector reads of 3 T each make the 19 T before contention.
    t += 7;
    Write(--sp, uint8_t(pc >> 8));
    Write(--sp, uint8_t(pc));
    if (im != 2) throw Exception("The display routine is not in IM 2 when its interrupt comes");
    // With i = 0xBE the handler's address is read from 0xBEFF (low byte) and 0xBF00 (high byte).
    const uint16_t vector = uint16_t(i << 8 | 0xFF);
    const uint8_t low = Read(vector);
    pc = uint16_t(low | Read(uint16_t(vector + 1)) << 8);
  }

 private:
  const TMachine& machine_;
  TMemory mem_;

  bool Contended(uint16_t address) const {
    if (address < 0x4000) return false;
    // Under the default paging: bank 5, 2 and 0 from 0x4000.
    static constexpr int kBanks[] = {5, 2, 0};
    // 0x5800 / 0x4000 - 1 is 0, which picks bank 5 and so bit 5 of contendedBanks.
    return (machine_.contendedBanks >> kBanks[address / 0x4000 - 1] & 1) != 0;
  }
  // Must run before the access adds its own cycles, because the delay depends on the t at which
  // the access begins.
  void Contend(uint16_t address) {
    if (timed && Contended(address)) t += ContentionDelay(machine_, t);
  }
  // Where idle cycles are contended, each T is delayed separately at the t it has reached;
  // elsewhere this is just n T.
  void Idle(uint16_t address, int n) {
    for (int k = 0; k < n; ++k) {
      if (machine_.idleCyclesContended) Contend(address);
      ++t;
    }
  }
  uint16_t Ir() const { return uint16_t(i << 8 | r); }
  uint8_t Fetch() {
    Contend(pc);
    t += 4;
    // Only the low seven bits count: 0x7F goes to 0x00 and 0xFF to 0x80.
    r = uint8_t((r & 0x80) | ((r + 1) & 0x7F));
    return mem_[pc++];
  }
  uint8_t Read(uint16_t address) {
    Contend(address);
    t += 3;
    return mem_[address];
  }
  void Write(uint16_t address, uint8_t value) {
    Contend(address);
    t += 3;
    // A write to ROM still takes its time but changes nothing and is not logged.
    if (address < 0x4000) return;  // ROM
    mem_[address] = value;
    if (address < kAttributesEnd) writes.push_back({t, address, value});
  }
  uint16_t Word() {
    // The low byte is read in a statement of its own: C++ does not fix the order of an operator's
    // two operands, and both reads move pc and t.
    const uint8_t low = Read(pc++);
    return uint16_t(low | Read(pc++) << 8);
  }
  void Push(uint16_t value) {
    Idle(Ir(), 1);
    Write(--sp, uint8_t(value >> 8));
    Write(--sp, uint8_t(value));
  }
  void Jump(bool taken) {
    // The offset is read even when the jump is not taken, so that costs 7 T against 12 for JR. It
    // counts from the byte after it: 0xFE (-2) jumps back to the JR itself.
    const int8_t offset = int8_t(Read(pc++));
    if (!taken) return;
    Idle(uint16_t(pc - 1), 5);
    pc = uint16_t(pc + offset);
  }
  void Indexed(uint16_t& index) {
    const uint8_t op = Fetch();
    switch (op) {
      case 0x21:
        index = Word();
        return;
      case 0xE5:
        Push(index);
        return;
      case 0x2A: {
        const uint16_t address = Word();
        index = uint16_t(Read(address) | Read(uint16_t(address + 1)) << 8);
        return;
      }
      case 0x22: {
        const uint16_t address = Word();
        Write(address, uint8_t(index));
        Write(uint16_t(address + 1), uint8_t(index >> 8));
        return;
      }
      default:
        Unknown(op);
    }
  }
  void Extended() {
    const uint8_t op = Fetch();
    switch (op) {
      case 0x56:
        im = 1;
        return;
      case 0x5E:
        im = 2;
        return;
      case 0x47:
        // The idle cycle comes before the assignment, so its contention is judged with the old I.
        Idle(Ir(), 1);
        i = a;
        return;
      case 0x73: {
        const uint16_t address = Word();
        Write(address, uint8_t(sp));
        Write(uint16_t(address + 1), uint8_t(sp >> 8));
        return;
      }
      case 0x7B: {
        const uint16_t address = Word();
        sp = uint16_t(Read(address) | Read(uint16_t(address + 1)) << 8);
        return;
      }
      // LDIR moves one byte per Step, taking 16 T for the last and 21 T for the others. BC = 0 at
      // the start wraps and moves 65536 bytes.
      case 0xB0: {
        const uint8_t value = Read(hl);
        Write(de, value);
        Idle(de, 2);
        ++hl;
        ++de;
        --bc;
        // H and N reset, P/V while BC is not 0; F3 and F5 from bits 3 and 1
        // of A plus the byte moved.
        const uint8_t sum = uint8_t(a + value);
        f = uint8_t((f & (kFlagS | kFlagZ | kFlagC)) | (bc != 0 ? kFlagPv : 0) | (sum & kFlag3) |
                    ((sum & 0x02) != 0 ? kFlag5 : 0));
        if (bc != 0) {
          Idle(uint16_t(de - 1), 5);
          // Back to the ED prefix, so the next Step fetches the whole instruction again, with its
          // time and its steps of r.
          pc = uint16_t(pc - 2);
        }
        return;
      }
      default:
        Unknown(op);
    }
  }
  [[noreturn]] void Unknown(uint8_t op) {
    throw Exception("The display routine runs an instruction the model does not know (0x" +
                    std::string(1, "0123456789ABCDEF"[op >> 4]) +
                    std::string(1, "0123456789ABCDEF"[op & 15]) + " before 0x" + std::to_string(pc) + ")");
  }
};

}  // namespace

// The first-wrong fields are set only when a cell is wrong; with bitmap faults alone they keep
// their initial values.
std::string TBeamVerdict::Describe() const {
  if (wrongCells == 0 && bitmapWrites == 0 && wrongBitmapBytes == 0) return "every cell shown as expected";
  return std::to_string(wrongCells) + " wrong cells (first: line " + std::to_string(firstWrongLine) +
         ", column " + std::to_string(firstWrongColumn) + ", shift " + std::to_string(firstWrongShift) +
         ": " + std::to_string(shown) + " shown, " + std::to_string(expected) + " expected), " +
         std::to_string(bitmapWrites) + " bitmap writes, " + std::to_string(wrongBitmapBytes) +
         " wrong bitmap bytes";
}

// expected holds one attribute per cell and line in plain order, while expectedBitmap is compared
// byte by byte with memory from 0x4000, so it is in display-file order. wrongCells adds up over
// lines and shifts: one attribute wrong on all 8 lines at 3 shifts counts 24.
TBeamVerdict JudgeRoutine(const TMachine& machine, const TMemory& memory, uint16_t entry,
                          const std::array<uint8_t, 192 * 32>& expected,
                          const std::array<uint8_t, 192 * 32>& expectedBitmap, const TBeamRun& run) {
  TCpu cpu(machine, memory);
  cpu.pc = entry;
  cpu.sp = 0x7FF0;
  // Its start, untimed, until it waits for its first interrupt.
  for (int64_t steps = 0; !(cpu.halted && cpu.iff1); ++steps) {
    if (steps > 2000000) throw Exception("The display routine never waits for its interrupt");
    cpu.Step();
  }
  TBeamVerdict verdict;
  cpu.timed = true;
  // Registers and memory carry over from frame to frame; only the last frame is judged, after the
  // earlier ones have run.
  for (int frame = 0; frame < run.frames; ++frame) {
    // Taken before the interrupt: a cell shows this value until a write of the frame reaches it in
    // time.
    std::array<uint8_t, 768> before;
    std::copy_n(cpu.Memory().begin() + kAttributes, before.size(), before.begin());
    cpu.writes.clear();
    // The log and clock are reset before Interrupt, whose pushes and vector reads already belong
    // to the frame.
    cpu.t = run.haltPhase;
    cpu.Interrupt();
    // The frame: until the routine halts again, ready for the next.
    while (!(cpu.halted && cpu.iff1)) {
      cpu.Step();
      // The routine has to be waiting again with more than 4 T of the frame left.
      if (cpu.t >= machine.frameT - 4) throw Exception("The display routine overruns its frame");
    }
    // Measured from the frame's start, so it includes haltPhase; the last frame's value remains.
    verdict.frameWork = cpu.t;
    if (frame + 1 < run.frames) continue;
    // The log holds nothing below 0x4000, so an address under the attributes is in the bitmap. A
    // write counts even if it leaves the byte unchanged.
    verdict.bitmapWrites = int(std::count_if(cpu.writes.begin(), cpu.writes.end(),
                                             [](const TWrite& w) { return w.address < kAttributes; }));
    for (size_t at = 0; at < expectedBitmap.size(); ++at) {
      if (cpu.Memory()[0x4000 + at] != expectedBitmap[at]) ++verdict.wrongBitmapBytes;
    }
    // Each attribute's writes, in the order they land.
    std::array<std::vector<TWrite>, 768> byAddress;
    for (const TWrite& w : cpu.writes) {
      if (w.address >= kAttributes) byAddress[size_t(w.address - kAttributes)].push_back(w);
    }
    for (int shift = run.shiftFrom; shift <= run.shiftTo; ++shift) {
      for (int y = 0; y < 192; ++y) {
        for (int c = 0; c < 32; ++c) {
          const size_t cell = size_t(y / 8) * 32 + size_t(c);
          const int64_t deadline = AttributeDeadline(machine, y, c);
          uint8_t shown = before[cell];
          for (const TWrite& w : byAddress[cell]) {
            // The last write before the deadline wins; one exactly on it is too late. With a
            // deadline of 100 and writes at 97 and 101, shift 0 shows the first, shift -2 the
            // second, and shift 3 the value from before the frame.
            if (w.t + shift < deadline) shown = w.value;
          }
          const uint8_t want = expected[size_t(y) * 32 + size_t(c)];
          if (shown == want) continue;
          // The test sees the count before it is raised, so only the first wrong cell, at the
          // lowest shift that has one, is recorded in detail.
          if (verdict.wrongCells++ == 0) {
            verdict.firstWrongLine = y;
            verdict.firstWrongColumn = c;
            verdict.firstWrongShift = shift;
            verdict.shown = shown;
            verdict.expected = want;
          }
        }
      }
    }
  }
  return verdict;
}
