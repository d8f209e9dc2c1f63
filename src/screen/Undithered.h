// No dithering: each pixel takes the nearer member of its cell's best pair,
// compared on the values as they are (gray values, or the colours' bytes: a
// pixel shows the one colour it is given, so the choice is made as the eye
// compares colours, not in linear light).
#pragma once

#include "screen/Screen.h"

class TWorkerPool;

// screen is sized for the picture (ResizeScreen).
// excluded: the colours no cell takes (TExcluded).
void UnditheredGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool);
void UnditheredSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                              TWorkerPool* pool);
