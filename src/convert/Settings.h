// The conversion's settings: one value that the window and the command line
// hand to the same entry. Offsets are the value labels' figures.
#pragma once

enum class TConversion { MeanSplit, Dominant };

// The offsets run from -kOffsetRange to kOffsetRange; a slider's position is
// its offset plus kOffsetRange, so kOffsetRange is the neutral position.
inline constexpr int kOffsetRange = 250;

struct TConvertSettings {
  int brightness = 0;  // offset, -kOffsetRange..kOffsetRange
  int contrast = 0;
  TConversion conversion = TConversion::MeanSplit;
  bool brightBit = false;  // "Set BRIGHT bit"
};
