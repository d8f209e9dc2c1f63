// The pieces of a .tap file that every tape shares (layout at the top of
// TapEncoder.cpp): BASIC tokens and numbers, a program line, the standard
// blocks and a header with its data block.
#pragma once

#include "platform/ByteSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tape {

using TBytes = std::vector<uint8_t>;

constexpr uint8_t kScreen = 0xAA;  // SCREEN$
constexpr uint8_t kCode = 0xAF;
constexpr uint8_t kUsr = 0xC0;
constexpr uint8_t kOut = 0xDF;
constexpr uint8_t kLoad = 0xEF;
constexpr uint8_t kPause = 0xF2;
constexpr uint8_t kRandomize = 0xF9;
constexpr uint8_t kClear = 0xFD;
constexpr uint8_t kNumber = 0x0E;
constexpr uint8_t kEndOfLine = 0x0D;

constexpr int kStartLine = 10;               // the loaders' one line, where they start themselves
constexpr uint8_t kProgram = 0, kBytes = 3;  // header types

void PutWord(TBytes& out, unsigned value);
// A number as BASIC stores it: its digits, then 0x0E and its 5-byte form.
void PutNumber(TBytes& out, unsigned value);
void PutText(TBytes& out, const char* text);
// Line kStartLine with text (which ends in kEndOfLine).
TBytes ProgramLine(const TBytes& text);
// One standard block: its size, flag, the bytes and the checksum.
void PutBlock(TByteSink& sink, uint8_t flag, const uint8_t* data, size_t size);
// A header of type and name (10 characters) and its data block.
void PutFile(TByteSink& sink, uint8_t type, const std::string& name, const uint8_t* data, size_t size,
             unsigned parameter1, unsigned parameter2);
// A tape of a loader that starts itself, `10 CLEAR origin - 1: LOAD ""CODE :
// RANDOMIZE USR entry`, and one CODE block of code at origin.
void PutCodeTape(TByteSink& sink, const std::string& pictureName, const TBytes& code, unsigned origin,
                 unsigned entry);

}  // namespace tape
