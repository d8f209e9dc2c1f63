/*
 * Holds the encoding and timing of each instruction in one constant table, which OpInfo reads by
 * using the enum value as the index. That works only while rows and enumerators stand in the same
 * order, so a check at compile time guards it. Access offsets add up the cycles before them: LD
 * (nn),HL spends 4 T on its opcode and 3 + 3 on the address, so its writes start at 10 and 13 and
 * end at 16.
 */
#include "machine/Z80Ops.h"

#include <cstddef>
#include <iterator>

namespace {

using enum TZ80Op;

// T-states and access offsets as the Z80's machine cycles give them: an
// opcode fetch 4 T, a memory read or write 3 T; PUSH has one extra T before
// its writes (high byte first, to SP - 1).
constexpr TZ80OpInfo kOps[] = {
    {Nop, "NOP", {0x00}, 1, 0, 4, 4, 0, {}},
    {LdBcNn, "LD BC,nn", {0x01}, 1, 2, 10, 10, 0, {}},
    {LdDeNn, "LD DE,nn", {0x11}, 1, 2, 10, 10, 0, {}},
    {LdHlNn, "LD HL,nn", {0x21}, 1, 2, 10, 10, 0, {}},
    {LdSpNn, "LD SP,nn", {0x31}, 1, 2, 10, 10, 0, {}},
    {LdIxNn, "LD IX,nn", {0xDD, 0x21}, 2, 2, 14, 14, 0, {}},
    {LdIyNn, "LD IY,nn", {0xFD, 0x21}, 2, 2, 14, 14, 0, {}},
    {PushBc, "PUSH BC", {0xC5}, 1, 0, 11, 11, 2, {5, 8}},
    {PushDe, "PUSH DE", {0xD5}, 1, 0, 11, 11, 2, {5, 8}},
    {PushHl, "PUSH HL", {0xE5}, 1, 0, 11, 11, 2, {5, 8}},
    {PushIx, "PUSH IX", {0xDD, 0xE5}, 2, 0, 15, 15, 2, {9, 12}},
    {PushIy, "PUSH IY", {0xFD, 0xE5}, 2, 0, 15, 15, 2, {9, 12}},
    {Exx, "EXX", {0xD9}, 1, 0, 4, 4, 0, {}},
    {LdAN, "LD A,n", {0x3E}, 1, 1, 7, 7, 0, {}},
    {LdAFromNn, "LD A,(nn)", {0x3A}, 1, 2, 13, 13, 1, {10}},
    {LdNnFromA, "LD (nn),A", {0x32}, 1, 2, 13, 13, 1, {10}},
    {LdNnFromHl, "LD (nn),HL", {0x22}, 1, 2, 16, 16, 2, {10, 13}},
    {LdHlFromNn, "LD HL,(nn)", {0x2A}, 1, 2, 16, 16, 2, {10, 13}},
    {LdNnFromSp, "LD (nn),SP", {0xED, 0x73}, 2, 2, 20, 20, 2, {14, 17}},
    {LdSpFromNn, "LD SP,(nn)", {0xED, 0x7B}, 2, 2, 20, 20, 2, {14, 17}},
    {LdIyFromNn, "LD IY,(nn)", {0xFD, 0x2A}, 2, 2, 20, 20, 2, {14, 17}},
    {LdNnFromIy, "LD (nn),IY", {0xFD, 0x22}, 2, 2, 20, 20, 2, {14, 17}},
    {LdNnFromIx, "LD (nn),IX", {0xDD, 0x22}, 2, 2, 20, 20, 2, {14, 17}},
    {Di, "DI", {0xF3}, 1, 0, 4, 4, 0, {}},
    {Ei, "EI", {0xFB}, 1, 0, 4, 4, 0, {}},
    {Im1, "IM 1", {0xED, 0x56}, 2, 0, 8, 8, 0, {}},
    {Im2, "IM 2", {0xED, 0x5E}, 2, 0, 8, 8, 0, {}},
    {LdIA, "LD I,A", {0xED, 0x47}, 2, 0, 9, 9, 0, {}},
    {Halt, "HALT", {0x76}, 1, 0, 4, 4, 0, {}},
    {JpNn, "JP nn", {0xC3}, 1, 2, 10, 10, 0, {}},
    {JrE, "JR e", {0x18}, 1, 1, 12, 12, 0, {}},
    {JrNzE, "JR NZ,e", {0x20}, 1, 1, 12, 7, 0, {}},
    {JrZE, "JR Z,e", {0x28}, 1, 1, 12, 7, 0, {}},
    {InAN, "IN A,(n)", {0xDB}, 1, 1, 11, 11, 0, {}},
    {AndN, "AND n", {0xE6}, 1, 1, 7, 7, 0, {}},
    {Cpl, "CPL", {0x2F}, 1, 0, 4, 4, 0, {}},
    {XorA, "XOR A", {0xAF}, 1, 0, 4, 4, 0, {}},
    {Ldir, "LDIR", {0xED, 0xB0}, 2, 0, 21, 16, 0, {}},
    {Ret, "RET", {0xC9}, 1, 0, 10, 10, 0, {}},
    {Djnz, "DJNZ e", {0x10}, 1, 1, 13, 8, 0, {}},
    {IncSp, "INC SP", {0x33}, 1, 0, 6, 6, 0, {}},
    {LdHlN, "LD (HL),n", {0x36}, 1, 1, 10, 10, 1, {7}},
    {LdBN, "LD B,n", {0x06}, 1, 1, 7, 7, 0, {}},
    {OutCA, "OUT (C),A", {0xED, 0x79}, 2, 0, 12, 12, 0, {}},
    {PushAf, "PUSH AF", {0xF5}, 1, 0, 11, 11, 2, {5, 8}},
    {PopAf, "POP AF", {0xF1}, 1, 0, 10, 10, 2, {4, 7}},
    {ExAf, "EX AF,AF'", {0x08}, 1, 0, 4, 4, 0, {}},
};

// Being constexpr, it runs in the compiler and costs the program nothing.
constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kOps); ++i) {
    // Catches a swapped, repeated or skipped row: with PushBc and PushDe exchanged, index 7 would
    // hold the op of value 8.
    if (size_t(kOps[i].op) != i) return false;
  }
  // Rows missing at the end pass the loop, since those present still match their indexes; only
  // comparing the size with Count, which must stay the last enumerator, reveals them.
  return std::size(kOps) == size_t(TZ80Op::Count);
}
// A new instruction needs its enumerator and its row at the same position, or the build stops
// here.
static_assert(InOrder(), "OpInfo indexes the table by TZ80Op");

}  // namespace

// No range check: op must be a real instruction, as Count would index one past the last row.
const TZ80OpInfo& OpInfo(TZ80Op op) { return kOps[size_t(op)]; }
