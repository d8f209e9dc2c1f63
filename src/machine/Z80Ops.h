// The Z80 instructions the display routine's generator emits: their bytes,
// their T-states with no contention, and the T-offsets (from the
// instruction's first T) at which their data accesses start, the ones that
// may meet a contended address. Code, stack and the vector table live in
// uncontended memory and I is kept outside 0x40-0x7F, so only these data
// accesses can be delayed.
#pragma once

#include <array>
#include <cstdint>

enum class TZ80Op : uint8_t {
  Nop,
  LdBcNn,
  LdDeNn,
  LdHlNn,
  LdSpNn,
  LdIxNn,
  LdIyNn,
  PushBc,
  PushDe,
  PushHl,
  PushIx,
  PushIy,
  Exx,
  LdAN,        // LD A,n
  LdAFromNn,   // LD A,(nn)
  LdNnFromA,   // LD (nn),A
  LdNnFromHl,  // LD (nn),HL
  LdHlFromNn,  // LD HL,(nn)
  LdNnFromSp,  // LD (nn),SP
  LdSpFromNn,  // LD SP,(nn)
  LdIyFromNn,  // LD IY,(nn)
  LdNnFromIy,  // LD (nn),IY
  LdNnFromIx,  // LD (nn),IX
  Di,
  Ei,
  Im1,
  Im2,
  LdIA,  // LD I,A
  Halt,
  JpNn,
  JrE,
  JrNzE,
  JrZE,
  InAN,  // IN A,(n)
  AndN,
  Cpl,
  XorA,
  Ldir,
  Ret,
  Djnz,
  IncSp,
  LdHlN,  // LD (HL),n
  LdBN,   // LD B,n
  OutCA,  // OUT (C),A
  PushAf,
  PopAf,
  ExAf,  // EX AF,AF'
  Count
};

struct TZ80OpInfo {
  TZ80Op op;
  const char* mnemonic;
  std::array<uint8_t, 2> code;  // the opcode, with its prefix first where it has one
  uint8_t codeSize;
  uint8_t operandSize;  // bytes of immediate data or address after the opcode
  uint8_t t;            // T-states, uncontended (a branch: taken; LDIR: repeating)
  uint8_t tOther;       // a branch not taken; LDIR's last round
  // Data accesses that may be contended: their count and starts.
  uint8_t accesses;
  std::array<uint8_t, 2> accessAt;
};

const TZ80OpInfo& OpInfo(TZ80Op op);
