/*
 * Runs gray and Spectrum pictures through the shared ordered dithering, supplying one constant
 * threshold map, so the screens here keep no state of their own.
 */
#include "screen/BlueNoise.h"

#include <cstdint>

namespace {

// A list shorter than 4096 values still compiles, its missing thresholds becoming 0; a longer one
// does not.
constexpr uint16_t kBlueNoise[64 * 64] = {
#include "screen/BlueNoiseMap.inc"
};
constexpr TThresholdMap kBlueNoiseMap{kBlueNoise, 64, 64 * 64};

}  // namespace

const TThresholdMap& BlueNoiseMap() { return kBlueNoiseMap; }

void BlueNoiseGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool) {
  OrderedGrayScreenWith(gray, screen, excluded, pool, kBlueNoiseMap);
}

void BlueNoiseSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                             TWorkerPool* pool) {
  OrderedSpectrumScreenWith(colour, screen, brightOnly, excluded, pool, kBlueNoiseMap);
}
