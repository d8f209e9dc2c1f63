// The grayscale stage by rows, for ApplyGrayscale and the one-pass conversion.
// Everything a setting decides sits in TGrayTables, made once per call; the
// row functions read a source row and write gray values.
#pragma once

#include "convert/GrayFormula.h"
#include "platform/Simd.h"

#include <cstdint>

struct TGrayTables {
  int offset = 0;                        // brightness - kOffsetRange, bounded
  uint8_t brightened[kMaxWeighted + 1];  // pass-1 value of a weighted sum
  uint8_t stretched[256];                // final value of a pass-1 value
  uint8_t finalGray[kMaxWeighted + 1];   // both at once
  // The vector stretch: the 16-entry slices of stretched from firstSlice
  // below topSlice are looked up, those below are 0, those above 255.
  int firstSlice = 0;
  int topSlice = 16;
  bool identity = false;
  // Where it gives every byte of stretched (most settings), the vector
  // stretch is arithmetic instead: with d = v - mean, mean + sign(d) *
  // (|d| * whole + (|d| * fraction) >> 16), clamped to 0..255.
  bool arithmetic = false;
  int mean = 0;
  int whole = 0;
  int fraction = 0;
};

// brightened and offset from the brightness slider (0..2 * kOffsetRange,
// kOffsetRange neutral).
void SetBrightness(TGrayTables& tables, int brightness);

// stretched, finalGray and the slices from the picture's mean and the
// contrast slider.
void SetStretch(TGrayTables& tables, int mean, int contrast);

// Sum of the pass-1 values of the width pixels at in.
uint64_t BrightenedSum(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code);

// The final gray values of the width pixels at in, one byte each, at values.
void FinalGrayValues(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code,
                     uint8_t* values);

// BrightenedSum that also keeps the pass-1 values, one byte each, at kept;
// StretchedValues then makes the final values from them (values may be
// kept): a second pass reads one byte a pixel instead of the source's three.
uint64_t BrightenedSumKept(const uint8_t* in, int width, const TGrayTables& tables, TVectorCode code,
                           uint8_t* kept);
void StretchedValues(const uint8_t* kept, int width, const TGrayTables& tables, TVectorCode code,
                     uint8_t* values);
