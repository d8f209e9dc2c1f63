// Snapshots that start a display routine: .z80 version 3 for every machine
// and .sna for the 48K. Layouts at the top of Snapshot.cpp.
#pragma once

#include "machine/DisplayRoutine.h"
#include "platform/ByteSink.h"

// The routine's machine picks the .z80 hardware mode (48K 0, 128K 4, +2A 13).
void EncodeZ80(const TDisplayRoutine& routine, TByteSink& sink);
// 48K only: throws Exception for a routine of another machine.
void EncodeSna(const TDisplayRoutine& routine, TByteSink& sink);
