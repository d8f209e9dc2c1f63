// Screens whose cells show more than one pair: a cell takes one option of a
// list, each option two or four colours of a colour table, and each pixel
// the option's colour nearest it. A gigascreen cell's options are the pairs
// of its two screens (four mixes each), a ULAplus cell's a group's ink and
// paper (two colours). Used by Gigascreen.cpp, UlaPlus.cpp and the ULAplus
// palette's choice.
//
// Dithers: none compares the colours' bytes; ordered adds the Bayer map
// (scaled by the table's step) in linear light; diffusion (Floyd-Steinberg in
// linear light, cell by cell) takes the options of least error on a cell's
// values as they stand, error included, diffuses each on the cell alone and
// keeps the one whose 2 x 2 means come nearest, then diffuses its pixels among
// that option's colours. Diffusion goes in stripes of three cell rows, each
// first diffusing the cell row above it, so stripes run side by side on the
// pool and the bytes never depend on the threads.
#pragma once

#include "picture/TBitmap.h"
#include "screen/Screen.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TWorkerPool;

struct TOptionColour {
  uint8_t red, green, blue;       // as shown, sRGB bytes
  std::array<int32_t, 3> linear;  // red, green, blue in kLinearLight's scale
};

struct TCellOptions {
  std::vector<TOptionColour> colours;
  int width = 2;  // colours per option, 2 or 4
  // Each option's colours, indices into colours (the first width used).
  std::vector<std::array<uint16_t, 4>> options;
  // The ordered dither's step in linear light: about the distance between
  // neighbouring colours of the table.
  int32_t orderedStep = 8192;
  // The options a diffused cell tries, those of least error on its values
  // (at most 256).
  int candidates = 32;
};

// The sRGB byte whose linear light is nearest linear (0..65535).
uint8_t SrgbOfLinear(int32_t linear);
TOptionColour OptionColour(uint8_t red, uint8_t green, uint8_t blue);

// A cell's choice: store(cx, y0, rows, option, choice), choice[8 * r + j]
// the option's colour (0..width-1) of the cell's pixel (j, r).
using TOptionStore = std::function<void(int cx, int y0, int rows, int option, const uint8_t* choice)>;

// Every cell of screen (sized for colour, a 24-bit picture) with dither; pool
// may be null.
void MakeOptionScreen(const TBitmap& colour, const TScreen& screen, const TCellOptions& options,
                      TDither dither, const TOptionStore& store, TWorkerPool* pool);

// The exact best option of one cell: xs holds pixels x 3 values (red, green,
// blue) in the domain of table (linear light where linear, else bytes);
// choice gets each pixel's colour. Returns the option (the first on a tie).
int ChooseOption(const int32_t* xs, int pixels, const TCellOptions& options, bool linear, uint8_t* choice,
                 uint64_t* error = nullptr);
