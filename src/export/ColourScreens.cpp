// The gigascreen and ULAplus files.
//
// img, 13824 bytes: a gigascreen's two standard screens, each as scr holds it.
//
//   offset     size    content
//   0          6912    screen one: bitmap (display-file order), attributes
//   6912       6912    screen two, the same
//
// scr with ULAplus, 6976 bytes:
//
//   offset     size    content
//   0          6912    the standard screen; FLASH and BRIGHT of an attribute
//                      pick its palette group
//   6912       64      the palette, entry 0 first, each GGGRRRBB
//
// The tapes (blocks as TapEncoder.cpp writes them), both:
//   header, program  10 CLEAR 32767: LOAD ""CODE : RANDOMIZE USR 32768
//   header, CODE     32768: the routine below, then its screens
// The screens travel inside the CODE block and the routine copies them into
// place, so the ROM's "Bytes:" message cannot land on them.
//
// The gigascreen tape, for a 128K (its two screen banks, 5 and 7): with bank
// 7 paged at 0xC000 (OUT 0x7FFD), screen one goes to 0x4000 and screen two to
// 0xC000; then, after any key held at the start is released, every frame
// (HALT) shows the other bank (bit 3 of 0x7FFD) until a key is pressed; then
// the normal screen and bank 0 again, as BANKM (0x5B5C) records, and back to
// BASIC.
//
// The ULAplus tape: the screen to 0x4000; each palette entry i through the
// register port 0xBF3B (i, group 00) and the data port 0xFF3B; ULAplus on
// (register 0x40, the mode group, data 1); wait for a key, released first;
// ULAplus off (data 0) and back to BASIC.
#include "export/ColourScreens.h"

#include "export/Encoders.h"
#include "export/TapeBlocks.h"
#include "machine/Z80Ops.h"
#include "screen/UlaPlus.h"
#include "screen/ZxScreen.h"

#include <cassert>

using namespace tape;

namespace {

constexpr unsigned kOrigin = 32768;
constexpr unsigned kScreenAddress = 16384;
constexpr unsigned kBankAddress = 0xC000;
constexpr unsigned kPagingPort = 0x7FFD;
constexpr unsigned kBankM = 0x5B5C;  // the 128K's record of the last OUT to 0x7FFD
// 0x7FFD: ROM 1 (bit 4), bank 7 at 0xC000 (bits 0-2), screen of bank 5 or 7 (bit 3).
constexpr unsigned kShowFive = 0x17, kShowSeven = 0x1F, kBasicPaging = 0x10;
constexpr unsigned kUlaRegister = 0xBF3B;
constexpr unsigned kModeGroup = 0x40;

// Code at a known address, written through the opcode table.
class TCode {
 public:
  explicit TCode(unsigned origin) : origin(origin) {}
  void Op(TZ80Op op, unsigned operand = 0) {
    const TZ80OpInfo& info = OpInfo(op);
    bytes.insert(bytes.end(), info.code.begin(), info.code.begin() + info.codeSize);
    for (int k = 0; k < info.operandSize; ++k) bytes.push_back(uint8_t(operand >> (8 * k)));
  }
  // A relative jump to target (an address already passed or Here() later).
  void Jump(TZ80Op op, unsigned target) {
    const int offset = int(target) - int(Here() + 2);
    assert(offset >= -128 && offset <= 127);
    Op(op, unsigned(offset) & 0xFF);
  }
  unsigned Here() const { return origin + unsigned(bytes.size()); }
  // Patch the offset of the jump at address from to land here.
  void Land(unsigned from) { bytes[from - origin + 1] = uint8_t(int(Here()) - int(from + 2)); }
  void Copy(unsigned from, unsigned to, unsigned size) {
    Op(TZ80Op::LdHlNn, from);
    Op(TZ80Op::LdDeNn, to);
    Op(TZ80Op::LdBcNn, size);
    Op(TZ80Op::Ldir);
  }
  void Out(unsigned port, unsigned value) {
    Op(TZ80Op::LdBcNn, port);
    Op(TZ80Op::LdAN, value);
    Op(TZ80Op::OutCA);
  }
  // Z set when no key is down.
  void ReadKeys() {
    Op(TZ80Op::XorA);
    Op(TZ80Op::InAN, 0xFE);
    Op(TZ80Op::Cpl);
    Op(TZ80Op::AndN, 0x1F);
  }
  void WaitRelease() {
    const unsigned loop = Here();
    ReadKeys();
    Jump(TZ80Op::JrNzE, loop);
  }
  // ULAplus register then data: port 0xBF3B, then 0xFF3B (B to 0xFF).
  void UlaPlus(unsigned reg, unsigned value) {
    Out(kUlaRegister, reg);
    Op(TZ80Op::LdBN, 0xFF);
    Op(TZ80Op::LdAN, value);
    Op(TZ80Op::OutCA);
  }

  const unsigned origin;
  TBytes bytes;
};

TBytes GigascreenCode(unsigned data) {
  TCode code(kOrigin);
  code.Out(kPagingPort, kShowFive);
  code.Copy(data, kScreenAddress, unsigned(kZxStandardSize));
  code.Copy(data + unsigned(kZxStandardSize), kBankAddress, unsigned(kZxStandardSize));
  code.WaitRelease();
  const unsigned loop = code.Here();
  code.Op(TZ80Op::Halt);
  code.Out(kPagingPort, kShowSeven);
  code.ReadKeys();
  const unsigned toEnd = code.Here();
  code.Op(TZ80Op::JrNzE, 0);
  code.Op(TZ80Op::Halt);
  code.Out(kPagingPort, kShowFive);
  code.ReadKeys();
  code.Jump(TZ80Op::JrZE, loop);
  code.Land(toEnd);
  code.Out(kPagingPort, kBasicPaging);
  code.Op(TZ80Op::LdNnFromA, kBankM);
  code.Op(TZ80Op::Ret);
  return code.bytes;
}

TBytes UlaPlusCode(unsigned data, const std::vector<uint8_t>& palette) {
  TCode code(kOrigin);
  code.Copy(data, kScreenAddress, unsigned(kZxStandardSize));
  for (size_t i = 0; i < palette.size(); ++i) code.UlaPlus(unsigned(i), palette[i]);
  code.UlaPlus(kModeGroup, 1);
  code.WaitRelease();
  const unsigned wait = code.Here();
  code.ReadKeys();
  code.Jump(TZ80Op::JrZE, wait);
  code.UlaPlus(kModeGroup, 0);
  code.Op(TZ80Op::Ret);
  return code.bytes;
}

// The code (made for data at its end, so made twice), then the data.
template <class Make>
TBytes CodeBlock(const Make& make, const TBytes& data) {
  const size_t size = make(kOrigin).size();
  TBytes block = make(kOrigin + unsigned(size));
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

void PutTape(const TBytes& block, const std::string& pictureName, TByteSink& sink) {
  PutCodeTape(sink, pictureName, block, kOrigin, kOrigin);
}

TBytes Screens(const TScreen& screen, bool brightBit) {
  assert(screen.alternate.size() == 1);
  TBytes bytes;
  for (const TScreen* one : {&screen, &screen.alternate.front()}) {
    const TZxStandardScreen scr = MakeStandardScreen(MakeZxScreen(*one, brightBit));
    bytes.insert(bytes.end(), scr.begin(), scr.end());
  }
  return bytes;
}

TBytes UlaPlusBytes(const TScreen& screen) {
  const TZxStandardScreen scr = MakeStandardScreen(MakeUlaPlusZxScreen(screen));
  TBytes bytes(scr.begin(), scr.end());
  bytes.insert(bytes.end(), screen.ulaPalette.begin(), screen.ulaPalette.end());
  return bytes;
}

}  // namespace

void EncodeImg(const TScreen& screen, bool brightBit, TByteSink& sink) {
  const TBytes bytes = Screens(screen, brightBit);
  sink.Write(bytes.data(), bytes.size());
}

void EncodeUlaPlusScr(const TScreen& screen, TByteSink& sink) {
  const TBytes bytes = UlaPlusBytes(screen);
  sink.Write(bytes.data(), bytes.size());
}

void EncodeGigascreenTap(const TScreen& screen, bool brightBit, const std::string& pictureName,
                         TByteSink& sink) {
  PutTape(CodeBlock(GigascreenCode, Screens(screen, brightBit)), pictureName, sink);
}

void EncodeUlaPlusTap(const TScreen& screen, const std::string& pictureName, TByteSink& sink) {
  const TBytes screenBytes = UlaPlusBytes(screen);
  const TBytes standard(screenBytes.begin(), screenBytes.begin() + kZxStandardSize);
  PutTape(CodeBlock([&](unsigned data) { return UlaPlusCode(data, screen.ulaPalette); }, standard),
          pictureName, sink);
}
