// The display routine's tape, for a stock ROM: a BASIC loader that starts
// itself, 10 CLEAR 32767: LOAD ""CODE : RANDOMIZE USR <start>, and one CODE
// block at 32768 with the routine and the screen (which it copies to 0x4000
// as it starts, so the ROM's "Bytes:" message cannot land on the picture).
// Blocks are named TapeName(pictureName).
#pragma once

#include "machine/DisplayRoutine.h"
#include "platform/ByteSink.h"

#include <string>

void EncodeRoutineTap(const TDisplayRoutine& routine, const std::string& pictureName, TByteSink& sink);
