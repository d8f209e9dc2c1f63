// Sharpening: an unsharp mask. Each channel's value v moves away from its
// 3 x 3 blur b (weights 1 2 1 / 2 4 2 / 1 2 1 over 16, the edge pixels
// repeated beyond the picture) by amount / 50: v + (v - b) x amount / 50,
// truncated towards v and clamped, so 100 adds twice the difference. Integer
// arithmetic, row by row: the same on every system and thread count.
#pragma once

#include "picture/TBitmap.h"

class TWorkerPool;

// source (24-bit) into sharpened (source's size, written over where it has it; not source itself); amount
// 0..100, 0 a copy. pool (may be null) takes the rows side by side.
void ApplySharpen(const TBitmap& source, TBitmap& sharpened, int amount, TWorkerPool* pool);
