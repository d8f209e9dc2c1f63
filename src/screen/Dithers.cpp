/*
 * Looks up a dither's table row; with asserts off, an out-of-range value gets row 0.
 */
#include "screen/Dithers.h"

#include <cassert>
#include <iterator>

const TDitherRow& DitherRowOf(TDither dither) {
  const size_t index = size_t(dither);
  assert(index < std::size(kDitherTable) && kDitherTable[index].id == dither);
  return kDitherTable[index < std::size(kDitherTable) ? index : 0];
}
