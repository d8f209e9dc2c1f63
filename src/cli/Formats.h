// The files the command line can write for a picture: one row each, with the
// name --format takes, the name the file gets beside its picture (the name,
// then suffix, then extension, through OutputPath) and the encoder that gives
// its bytes. The first three are the files of the window's save buttons, the
// others the Spectrum-ready screens and tape.
#pragma once

#include "picture/TBitmap.h"
#include "platform/ByteSink.h"

#include <span>
#include <string>
#include <string_view>

struct TFormatSettings {
  bool brightBit = false;  // "Set BRIGHT bit"
};

struct TFormat {
  const char* name;
  const char* suffix;
  const char* extension;
  // preview is the conversion; source the picture's path as given.
  void (*encode)(const TBitmap& preview, const TFormatSettings& settings, const std::string& source,
                 TByteSink& sink);
};

std::span<const TFormat> Formats();

// nullptr for a name no row has.
const TFormat* FindFormat(std::string_view name);

// "mlt, raw, bmp": for messages.
std::string FormatNames();
