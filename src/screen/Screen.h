// Pictures into Spectrum screens: cells of 8 x k pixels (k = 1, 2, 4 or 8),
// each showing two members of a palette, chosen per cell.
//
// Palettes: gray, the eight levels (level L has the value L * 32 + 15); and
// spectrum, two of the 15 colours from one half (normal or BRIGHT; black is
// in both), so BRIGHT is chosen per cell (see Palette.h).
// The pair: best-pair, the pair and the pixels' choice between its members that
// minimise the cell's squared error: gray against the gray values, colour on
// the colours' bytes (summed over the channels); dithered colour in linear
// light (kLinearLight), where the dots' light adds.
// Dithering: none, ordered or diffusion, each a row of the dither table
// (Dithers.h) and a file of its own (Undithered.h, Ordered.h, Diffusion.h).
// Everything is integer arithmetic, so the bytes are the same on every run,
// thread count and system.
#pragma once

#include "picture/TBitmap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TWorkerPool;

enum class TDither { None, Ordered, Diffusion, FloydSteinberg, Atkinson, Jarvis, Stucki, Sierra, BlueNoise };

// Colours a screen may not use: bit c for colour c (0..7) of the normal half,
// bit 8 + c for the bright half. The gray palette reads bits 0..7 as its
// levels (level L is shown as colour L). 0: every colour.
using TExcluded = uint16_t;

// What of a screen to make. The window makes the part its boxes show first,
// and the rest after it; a maker then writes at least the cells of these rows
// (the refinement: of this rectangle), with the bytes the whole screen has
// there, and may leave the others as they are. The default is all of it.
struct TScreenPart {
  int left = 0, right = -1;  // columns; -1: the last
  int top = 0, bottom = -1;  // rows
  // The dithering alone, before the Spectrum diffusion's refinement: a preview
  // only, never the screen's bytes.
  bool unrefined = false;
  // Set by another thread: the maker stops soon, leaving the screen unfinished
  // (its owner throws it away).
  const std::atomic<bool>* stop = nullptr;
  bool Stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
  bool Whole() const { return left <= 0 && right < 0 && top <= 0 && bottom < 0 && !unrefined; }
};

// One cell's attribute. Gray: ink and paper are levels 0..7; colour: Spectrum
// colour numbers 0..7 with bright for the half. The ink is the higher number
// (the brighter level); the paper the lower. ULAplus (UlaPlus.h): the ink
// 0..7 and the paper 8..15, numbers within the group that flash and bright
// pick.
struct TCellAttribute {
  uint8_t ink = 0;
  uint8_t paper = 0;
  bool bright = false;
  bool flash = false;
  friend bool operator==(const TCellAttribute&, const TCellAttribute&) = default;
};

// A converted screen as plain data. Only whole columns of cells are
// converted: width is the picture's width rounded down to a multiple of 8; a
// last row of cells may be shorter than cellHeight where height is not a
// multiple of it.
struct TScreen {
  int width = 0;
  int height = 0;
  int cellHeight = 1;
  // width x height, rows top to bottom: each pixel's level (gray) or colour
  // number 0..7 (spectrum), always its cell's ink or paper.
  std::vector<uint8_t> pixels;
  // CellRows() x CellColumns(), rows top to bottom.
  std::vector<TCellAttribute> cells;
  // What the makers are asked to make of it (kept by ResizeScreen).
  TScreenPart part;
  // Gigascreen: the screen shown on the other frames, of the same size and
  // cells (Gigascreen.h). Empty for every other palette.
  std::vector<TScreen> alternate;
  // ULAplus: the 64 palette bytes, GGGRRRBB (UlaPlusPalette.h). Empty for
  // every other palette.
  std::vector<uint8_t> ulaPalette;

  int CellColumns() const { return width / 8; }
  int CellRows() const { return cellHeight <= 0 ? 0 : (height + cellHeight - 1) / cellHeight; }
  uint8_t Pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const TCellAttribute& Cell(int x, int y) const {
    return cells[size_t(y / cellHeight) * size_t(CellColumns()) + size_t(x / 8)];
  }
  // The bitmap bit: set where the pixel shows the ink of a cell whose ink and
  // paper differ.
  bool InkBit(int x, int y) const {
    const TCellAttribute& cell = Cell(x, y);
    return cell.ink != cell.paper && Pixel(x, y) == cell.ink;
  }
};

// Gray values to read: pixel (x, y) is data[y * stride + x * step].
struct TGrayPlane {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;
  int step = 1;
  uint8_t At(int x, int y) const { return data[size_t(y) * stride + size_t(x) * size_t(step)]; }
};
// A gray picture of 24-bit pixels (its first byte is the value).
inline TGrayPlane GrayPlaneOf(const TBitmap& gray) {
  return TGrayPlane{gray.Empty() ? nullptr : gray.ScanLine(0), gray.Width(), gray.Height(), gray.Stride(), 3};
}

inline constexpr bool ValidCellHeight(int k) { return k == 1 || k == 2 || k == 4 || k == 8; }

// The rows of cells that cover the part's rows: [first, end).
struct TCellRows {
  int first = 0, end = 0;
};
TCellRows PartCellRows(const TScreen& screen);

// screen of width rounded down to whole cells (8 pixels), every pixel and
// cell 0, with no alternate screen and no ULAplus palette. cellHeight must satisfy ValidCellHeight.
void ResizeScreen(TScreen& screen, int width, int height, int cellHeight);

// The screen as it shows: gray levels as their values (spectrum == false), or
// the palette's RGB. picture is resized to the screen.
void DrawScreen(const TScreen& screen, bool spectrum, TBitmap& picture);
// Row y of the screen as it shows into out: gray levels as their values, one
// byte a pixel where bytesPerPixel is 1, else three (blue, green, red); the
// palette's RGB three bytes a pixel.
void DrawScreenRow(const TScreen& screen, bool spectrum, int y, int bytesPerPixel, uint8_t* out);
