// The three stages of the pipeline as pure functions: a const source first, a
// destination of the same size second, plain settings last. They touch nothing
// global. The program's MakeGray, ConvertMeanSplit and ConvertDominant read the
// window's controls and call these.
#pragma once

#include "platform/TBitmap.h"

// Level index of a gray value is g >> 5 (0..7); its level value index * 32 + 15.
constexpr int LevelValue(int gray) { return (gray >> 5) * 32 + 15; }

// Grayscale with brightness and contrast: source (24-bit colour) into gray, which
// has the size of source. brightness and contrast are the slider positions 0..500,
// 250 neutral. Every pixel of gray is written, its three bytes equal.
void ApplyGrayscale(const TBitmap& source, TBitmap& gray, int brightness, int contrast);

// Mean-split cells: every whole 8 x 1 cell of gray into preview (same size).
// The Width % 8 right-hand columns of preview are neither read nor written.
void ApplyMeanSplit(const TBitmap& gray, TBitmap& preview);

// Dominant-level cells: every whole 8 x 1 cell of gray into preview (same size).
// The Width % 8 right-hand columns of preview are neither read nor written.
void ApplyDominant(const TBitmap& gray, TBitmap& preview);
