// The tapes (.tap): a BASIC loader and the screen as CODE blocks. The standard
// tape shows the standard screen on every Spectrum; the hi-colour tape shows
// the picture in the Timex hi-colour mode. The file is a sequence of standard
// blocks, all fields little-endian:
//
//   offset     size    content
//   0          2       n: the size of the rest of the block (n - 2 bytes + 2)
//   2          1       flag: 0x00 header, 0xFF data
//   3          n - 2   the bytes
//   n + 1      1       checksum: XOR of the flag and every byte
//
// A header block holds 17 bytes and describes the data block after it:
//
//   offset     size    content
//   0          1       type: 0 program, 3 bytes (CODE)
//   1          10      name, padded with spaces
//   11         2       size of the data block's bytes
//   13         2       program: the line it starts at; CODE: the load address
//   15         2       program: the size of the program; CODE: 32768
//
// The standard tape's blocks, in this order:
//   header, program  10 LOAD ""SCREEN$: PAUSE 0
//   header, CODE     16384, 6912 bytes: the standard screen (ZxScreen.cpp)
//
// The hi-colour tape's blocks, in this order:
//   header, program  10 CLEAR 24575: LOAD ""CODE 24576: LOAD ""CODE 16384: OUT 255,2: PAUSE 0: OUT 255,0
//   header, CODE     24576, 6144 bytes: the attributes, display-file order
//   header, CODE     16384, 6144 bytes: the bitmap, display-file order
//
// The attributes load first: on finding a header the ROM prints "Bytes: <name>"
// in the bottom lines of the display file at 16384, so the bitmap has to come
// last to replace that text. OUT 255,2 selects hi-colour mode; PAUSE 0 holds the
// picture until a key is pressed; OUT 255,0 then returns to the normal screen,
// so the ROM's closing message shows as text rather than as hi-colour garble.
//
// Program line: its number (2 bytes, big-endian), the size of its text (2 bytes,
// little-endian), the text ending in 0x0D. Keywords are their one-byte tokens;
// every number is its digits, then 0x0E and its 5-byte form (for a whole number
// 0 to 65535: 0, 0, the number little-endian, 0).
#include "export/Encoders.h"
#include "export/TapeBlocks.h"
#include "screen/ZxScreen.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace tape {

void PutWord(TBytes& out, unsigned value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t(value >> 8));
}

void PutNumber(TBytes& out, unsigned value) {
  for (const char digit : std::to_string(value)) out.push_back(uint8_t(digit));
  out.insert(out.end(), {kNumber, 0x00, 0x00});
  PutWord(out, value);
  out.push_back(0x00);
}

void PutText(TBytes& out, const char* text) {
  for (; *text != '\0'; ++text) out.push_back(uint8_t(*text));
}

TBytes ProgramLine(const TBytes& text) {
  TBytes line(4 + text.size());
  line[0] = uint8_t(kStartLine >> 8);  // the line number is big-endian
  line[1] = uint8_t(kStartLine & 0xFF);
  line[2] = uint8_t(text.size() & 0xFF);
  line[3] = uint8_t(text.size() >> 8);
  std::copy(text.begin(), text.end(), line.begin() + 4);
  return line;
}

void PutCodeTape(TByteSink& sink, const std::string& pictureName, const TBytes& code, unsigned origin,
                 unsigned entry) {
  TBytes text;
  text.push_back(kClear);
  PutNumber(text, origin - 1);
  PutText(text, ":");
  text.push_back(kLoad);
  PutText(text, "\"\"");
  text.push_back(kCode);
  PutText(text, ":");
  text.push_back(kRandomize);
  text.push_back(kUsr);
  PutNumber(text, entry);
  text.push_back(kEndOfLine);
  const TBytes program = ProgramLine(text);
  const std::string name = TapeName(pictureName);
  PutFile(sink, kProgram, name, program.data(), program.size(), kStartLine, unsigned(program.size()));
  PutFile(sink, kBytes, name, code.data(), code.size(), origin, 32768);
}

void PutBlock(TByteSink& sink, uint8_t flag, const uint8_t* data, size_t size) {
  TBytes block;
  block.reserve(size + 4);
  PutWord(block, unsigned(size + 2));
  block.push_back(flag);
  uint8_t checksum = flag;
  for (size_t i = 0; i < size; ++i) {
    block.push_back(data[i]);
    checksum ^= data[i];
  }
  block.push_back(checksum);
  sink.Write(block.data(), block.size());
}

void PutFile(TByteSink& sink, uint8_t type, const std::string& name, const uint8_t* data, size_t size,
             unsigned parameter1, unsigned parameter2) {
  TBytes header;
  header.push_back(type);
  header.insert(header.end(), name.begin(), name.end());
  PutWord(header, unsigned(size));
  PutWord(header, parameter1);
  PutWord(header, parameter2);
  PutBlock(sink, 0x00, header.data(), header.size());
  PutBlock(sink, 0xFF, data, size);
}

}  // namespace tape

namespace {

using namespace tape;

constexpr int kBitmapAddress = 16384;
constexpr int kAttributeAddress = 24576;

void PutPause(TBytes& text) {
  PutText(text, ":");
  text.push_back(kPause);
  PutNumber(text, 0);
}

void PutOut(TBytes& text, unsigned value) {
  PutText(text, ":");
  text.push_back(kOut);
  PutNumber(text, 255);
  PutText(text, ",");
  PutNumber(text, value);
}

TBytes StandardLoader() {
  TBytes text;
  text.push_back(kLoad);
  PutText(text, "\"\"");
  text.push_back(kScreen);
  PutPause(text);
  text.push_back(kEndOfLine);
  return ProgramLine(text);
}

TBytes HiColourLoader() {
  TBytes text;
  text.push_back(kClear);
  PutNumber(text, kAttributeAddress - 1);
  for (const unsigned address : {kAttributeAddress, kBitmapAddress}) {
    PutText(text, ":");
    text.push_back(kLoad);
    PutText(text, "\"\"");
    text.push_back(kCode);
    PutNumber(text, address);
  }
  PutOut(text, 2);
  PutPause(text);
  PutOut(text, 0);
  text.push_back(kEndOfLine);
  return ProgramLine(text);
}

}  // namespace

std::string TapeName(const std::string& pictureName) {
  std::string name;
  for (size_t i = 0; i < pictureName.size() && name.size() < 10; ++i) {
    const uint8_t c = uint8_t(pictureName[i]);
    if (c >= 0x20 && c < 0x7F) {
      name.push_back(char(c));
      continue;
    }
    name.push_back('_');
    // One '_' for a whole UTF-8 character: a lead byte's continuation bytes are
    // skipped. Any other byte is one '_' of its own.
    const int continuations = c >= 0xC2 && c <= 0xDF   ? 1
                              : c >= 0xE0 && c <= 0xEF ? 2
                              : c >= 0xF0 && c <= 0xF4 ? 3
                                                       : 0;
    for (int k = 0;
         k < continuations && i + 1 < pictureName.size() && (uint8_t(pictureName[i + 1]) & 0xC0) == 0x80; ++k)
      ++i;
  }
  name.resize(10, ' ');
  return name;
}

void EncodeTap(const TZxScreen& screen, TTapeKind kind, const std::string& pictureName, TByteSink& sink) {
  const std::string name = TapeName(pictureName);
  if (kind == TTapeKind::kStandard) {
    const TBytes program = StandardLoader();
    PutFile(sink, 0, name, program.data(), program.size(), kStartLine, unsigned(program.size()));
    const TZxStandardScreen scr = MakeStandardScreen(screen);
    PutFile(sink, 3, name, scr.data(), scr.size(), kBitmapAddress, 32768);
    return;
  }
  const TBytes program = HiColourLoader();
  PutFile(sink, 0, name, program.data(), program.size(), kStartLine, unsigned(program.size()));
  const TZxPlane attributes = ToDisplayOrder(screen.attributes);
  PutFile(sink, 3, name, attributes.data(), attributes.size(), kAttributeAddress, 32768);
  const TZxPlane bitmap = ToDisplayOrder(screen.bitmap);
  PutFile(sink, 3, name, bitmap.data(), bitmap.size(), kBitmapAddress, 32768);
}

void EncodeTap(const TBitmap& preview, bool brightBit, const std::string& pictureName, TByteSink& sink) {
  EncodeTap(MakeZxScreen(preview, brightBit), TTapeKind::kHiColour, pictureName, sink);
}
