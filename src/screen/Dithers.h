// The dithers, one row each: the name the command line takes, and the screen
// maker of each palette. A new dither is a row of this table and a file of
// its own beside Undithered.cpp, Ordered.cpp, Diffusion.cpp,
// KernelDiffusion.cpp and BlueNoise.cpp.
#pragma once

#include "screen/BlueNoise.h"
#include "screen/Diffusion.h"
#include "screen/KernelDiffusion.h"
#include "screen/Ordered.h"
#include "screen/Screen.h"
#include "screen/Undithered.h"

class TWorkerPool;

// A maker fills a screen already sized for the picture (ResizeScreen); pool
// may be null, and the bytes never depend on its threads
// on them. excluded: the colours no cell takes (TExcluded).
using TGrayScreenMaker = void (*)(const TGrayPlane& gray, TScreen& screen, TExcluded excluded,
                                  TWorkerPool* pool);
using TColourScreenMaker = void (*)(const TBitmap& colour, TScreen& screen, bool brightOnly,
                                    TExcluded excluded, TWorkerPool* pool);

struct TDitherRow {
  TDither id;
  const char* name;
  TGrayScreenMaker gray;      // the gray palette's best pair
  TColourScreenMaker colour;  // the Spectrum palette
};

// Every dither, in TDither's order (the first is the default).
inline constexpr TDitherRow kDitherTable[] = {
    {TDither::None, "none", UnditheredGrayScreen, UnditheredSpectrumScreen},
    {TDither::Ordered, "ordered", OrderedGrayScreen, OrderedSpectrumScreen},
    {TDither::Diffusion, "diffusion", DiffusedGrayScreen, DiffusedSpectrumScreen},
    {TDither::FloydSteinberg, "floyd-steinberg", KernelGrayScreen<kFloydSteinberg>,
     KernelSpectrumScreen<kFloydSteinberg>},
    {TDither::Atkinson, "atkinson", KernelGrayScreen<kAtkinson>, KernelSpectrumScreen<kAtkinson>},
    {TDither::Jarvis, "jarvis", KernelGrayScreen<kJarvis>, KernelSpectrumScreen<kJarvis>},
    {TDither::Stucki, "stucki", KernelGrayScreen<kStucki>, KernelSpectrumScreen<kStucki>},
    {TDither::Sierra, "sierra", KernelGrayScreen<kSierra>, KernelSpectrumScreen<kSierra>},
    {TDither::BlueNoise, "blue-noise", BlueNoiseGrayScreen, BlueNoiseSpectrumScreen},
};

const TDitherRow& DitherRowOf(TDither dither);
