#include "screen/Dithers.h"

#include "screen/Diffusion.h"
#include "screen/Ordered.h"
#include "screen/Undithered.h"

#include <cassert>

namespace {

constexpr TDitherRow kDithers[] = {
    {TDither::None, "none", UnditheredGrayScreen, UnditheredSpectrumScreen},
    {TDither::Ordered, "ordered", OrderedGrayScreen, OrderedSpectrumScreen},
    {TDither::Diffusion, "diffusion", DiffusedGrayScreen, DiffusedSpectrumScreen},
};

}  // namespace

std::span<const TDitherRow> DitherTable() { return kDithers; }

const TDitherRow& DitherRowOf(TDither dither) {
  const size_t index = size_t(dither);
  assert(index < std::size(kDithers) && kDithers[index].id == dither);
  return kDithers[index < std::size(kDithers) ? index : 0];
}
