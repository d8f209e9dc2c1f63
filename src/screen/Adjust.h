// The picture adjustments before a palette's stage: hue, saturation and gamma
// on each pixel, then sharpening (Sharpen.h). They act on the picture as the
// boxes show it (after any fit) and before the gray formula or the Spectrum
// palette, in this order:
//   1. hue: a rotation of the colour about the gray axis (R = G = B) by
//      hue degrees; 120 takes red to green, green to blue, blue to red;
//   2. saturation: each colour moved from the gray formula's gray of it
//      (2 blue + 4 green + red, over 7) by 1 + saturation / 100, so -100
//      leaves that gray on all three channels;
//   3. gamma: each channel v to 255 (v / 255)^(1 / gamma), rounded: mid-tones
//      brighter above 1;
//   4. sharpen: an unsharp mask (Sharpen.h).
// Hue and saturation are one 3 x 3 matrix of 16.16 fixed point and gamma a
// table of 256 values, made once; the pixels then take integer arithmetic
// alone, the same on every system and thread count. Every adjustment at its
// neutral value leaves the picture untouched.
#pragma once

#include "picture/TBitmap.h"

#include <cstdint>

class TWorkerPool;

inline constexpr int kSaturationRange = 100;  // -100..100 percent
inline constexpr int kHueRange = 180;         // -180..180 degrees
inline constexpr int kGammaMin = 25;          // hundredths: 0.25..4.00
inline constexpr int kGammaMax = 400;
inline constexpr int kGammaNeutral = 100;
inline constexpr int kSharpenMax = 100;  // 0..100

struct TAdjustments {
  int saturation = 0;
  int gamma = kGammaNeutral;  // hundredths
  int hue = 0;
  int sharpen = 0;
  bool Neutral() const { return saturation == 0 && gamma == kGammaNeutral && hue == 0 && sharpen == 0; }
  bool ColourNeutral() const { return saturation == 0 && gamma == kGammaNeutral && hue == 0; }
  friend bool operator==(const TAdjustments&, const TAdjustments&) = default;
};

// Hue, saturation and gamma as the pixels take them.
struct TColourTransform {
  int32_t matrix[3][3];  // rows and columns red, green, blue; 16.16
  bool identity;         // the matrix leaves every colour as it is
  uint8_t gamma[256];
};
TColourTransform MakeColourTransform(const TAdjustments& adjustments);

// source (24-bit) into adjusted (24-bit, source's size; may be source
// itself), steps 1 to 3; pool (may be null) takes the rows side by side.
void ApplyColourTransform(const TBitmap& source, TBitmap& adjusted, const TColourTransform& transform,
                          TWorkerPool* pool);

// Every step, into adjusted (24-bit, source's size; not source itself).
void ApplyAdjustments(const TBitmap& source, TBitmap& adjusted, const TAdjustments& adjustments,
                      TWorkerPool* pool);
