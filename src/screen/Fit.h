// Fitting a picture to the 256 x 192 screen.
//
//   none     the picture as it is (the other stages take its top-left corner).
//   contain  scaled, keeping its aspect, to fit inside the screen, centred;
//            the rest is the pad colour.
//   cover    scaled, keeping its aspect, to cover the screen; the centre kept.
// Scaling filters in linear light (the sRGB curve undone and redone): the
// Mitchell filter to shrink, Catmull-Rom to enlarge, edges clamped. A picture
// already 256 x 192 is copied as it is.
#pragma once

#include "picture/TBitmap.h"

class TWorkerPool;

enum class TFit { None, Contain, Cover };
enum class TPad { White, Black };

inline constexpr int kScreenWidth = 256;
inline constexpr int kScreenHeight = 192;

// The rectangle of the screen that a contained picture covers.
struct TFitRect {
  int x = 0, y = 0, width = 0, height = 0;
};
TFitRect ContainRect(int width, int height);

// source (24-bit) into fitted: with None a copy of source, else 256 x 192.
// pool (may be null) spreads the work over fixed bands of rows, so the bytes
// never depend on its threads.
void ApplyFit(const TBitmap& source, TBitmap& fitted, TFit fit, TPad pad, TWorkerPool* pool = nullptr);
