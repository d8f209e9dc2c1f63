// The Spectrum's palette and the light measure its colour choices use.
//
// Colours: the common emulator palette, each component 0x00, 0xD7 (normal) or
// 0xFF (BRIGHT); colour number c has blue in bit 0, red in bit 1, green in
// bit 2. Black is the same in both halves, so there are 15 colours.
// Light: each sRGB byte's linear light scaled to 0..65535 (kLinearLight), so
// errors are measured as the eye adds light, in integers that every system
// computes alike.
#pragma once

#include "convert/Kernels.h"
#include "picture/TBitmap.h"

#include <cstdint>

class TWorkerPool;

inline constexpr uint8_t kNormalComponent = 0xD7;
inline constexpr uint8_t kBrightComponent = 0xFF;

extern const uint16_t kLinearLight[256];

struct TRgb {
  uint8_t red, green, blue;
};

// colour 0..7 (blue bit 0, red bit 1, green bit 2).
TRgb SpectrumRgb(int colour, bool bright);

// Brightness and contrast on one colour channel, as the gray stage does them on
// gray: the channel value plus brightness - 250, clamped; then stretched by
// exp((contrast - 250) / 75) around the mean of those values over every
// channel of the picture, truncated and clamped. brightness and contrast are
// slider positions 0..500, 250 neutral (the identity).
struct TChannelTable {
  uint8_t value[256];
};
TChannelTable MakeChannelTable(const TBitmap& source, int brightness, int contrast);

// The count of each byte value over every channel of a picture: the table's
// mean depends on the picture only through it, so it is counted once per
// picture and every later setting's table is made from it. pool (may be
// null) counts bands of rows side by side.
struct TChannelHistogram {
  uint64_t counts[256] = {};
  uint64_t samples = 0;
};
TChannelHistogram ChannelHistogram(const TBitmap& source, TWorkerPool* pool = nullptr);
TChannelTable MakeChannelTable(const TChannelHistogram& histogram, int brightness, int contrast);

// source (24-bit) through MakeChannelTable's table into adjusted (same size;
// may be source itself).
void ApplyColourAdjust(const TBitmap& source, TBitmap& adjusted, int brightness, int contrast);
// rows of source through table into those rows of adjusted (24-bit, of
// source's size), bands of rows on pool (may be null).
void ApplyChannelTable(const TBitmap& source, TBitmap& adjusted, const TChannelTable& table, TRowRange rows,
                       TWorkerPool* pool = nullptr);
