// The files of the screens with more colours than an attribute holds: the
// gigascreen's two screens (img, and its 128K tape) and the ULAplus screen
// with its palette (scr of 6976 bytes, and its tape). Layouts at the top of
// ColourScreens.cpp.
#pragma once

#include "platform/ByteSink.h"
#include "screen/Screen.h"

#include <string>

// A gigascreen (a screen with its alternate): screen one's 6912 bytes, then
// screen two's. brightBit as in MakeZxScreen.
void EncodeImg(const TScreen& screen, bool brightBit, TByteSink& sink);
// A ULAplus screen: the standard screen's 6912 bytes, then the 64 palette
// bytes.
void EncodeUlaPlusScr(const TScreen& screen, TByteSink& sink);

// The tapes, their blocks named TapeName(pictureName).
void EncodeGigascreenTap(const TScreen& screen, bool brightBit, const std::string& pictureName,
                         TByteSink& sink);
void EncodeUlaPlusTap(const TScreen& screen, const std::string& pictureName, TByteSink& sink);
