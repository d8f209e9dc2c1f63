// The refinement's model of what the eye sees (see Refine.h): the blur's
// taps, the sRGB curve as a table, the block mean term, and the screen as
// Spectrum palette entries. Shared by the refiner, its vector code and the
// objective.
#pragma once

#include "platform/Simd.h"
#include "screen/PairSearch.h"
#include "screen/Palette.h"
#include "screen/Screen.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int kLightShift = 4;  // kLinearLight's 16 bits to 12
constexpr int kRadius = 2;      // the blur's reach
constexpr int kTaps[2 * kRadius + 1] = {4, 15, 26, 15, 4};
constexpr int kCurveBits = 12;
constexpr int kCurveEntries = 1 << kCurveBits;
constexpr int kCurveShift = 24 - kCurveBits;  // a blurred light to the curve's index
constexpr int kTile = 32;
// A tile's region: the screen is read two reaches around it (Bs one reach
// around the tile, and c of the tile's pixels needs Bs one reach around them).
constexpr int kHalo = 2 * kRadius;
constexpr int kRegion = kTile + 2 * kHalo;
constexpr int kMaxCell = kMaxCellPixels;
constexpr int kMaxCandidates = 16;

// 2-D taps and their squares.
struct TBlurTables {
  int32_t tap[5][5];
  int64_t tapSquare[5][5];
};
constexpr TBlurTables MakeBlurTables() {
  TBlurTables t{};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      t.tap[y][x] = kTaps[y] * kTaps[x];
      t.tapSquare[y][x] = int64_t(t.tap[y][x]) * t.tap[y][x];
    }
  }
  return t;
}
constexpr TBlurTables kBlur = MakeBlurTables();

// The sRGB curve by 12-bit light (a blurred light's top bits; finer steps
// gain nothing and leave the table out of the first cache): its value (16ths
// of a level, between kLinearLight's points linearly) and its slope (256ths
// of a 16th per step of 12-bit light).
struct TCurve {
  uint16_t value[kCurveEntries];
  uint16_t slope[kCurveEntries];
  uint16_t end[2];  // what a vector gather of the last slope reads past it
};
const TCurve& Curve();
inline int CurveIndex(int64_t blurred) {
  return int(std::clamp<int64_t>(blurred >> kCurveShift, 0, kCurveEntries - 1));
}

// Beside the sRGB term, one of each 16 x 16 block's mean light: the sRGB
// term alone, its curve bent, would let the dots' ripple lift (or a flat
// colour drop) an area's mean light, which the eye sees from afar. The term
// is the square of the block's summed error (12-bit light), shifted.
constexpr int kBlock = 16;  // whole blocks in a tile, its grid moved or not
constexpr int kBlocks = kTile / kBlock;
// Taller cells mix fewer colours in a block (an 8 x 8 cell has one pair for
// a quarter of it), so the sRGB term pulls their mean further: the term
// holds them harder.
inline int MeanShift(int cellHeight) { return cellHeight == 1 ? 8 : cellHeight == 8 ? 5 : 7; }

// The entries' light per channel (12 bits).
struct TLights {
  int entries = 0;
  int32_t value[kMaxEntries][3] = {};
};

// The screen as entries (0 black, 1..7 normal, 8..14 bright) and each cell's
// pair and half.
struct TWork {
  int width = 0, height = 0, cellHeight = 1, columns = 0, cellRows = 0;
  bool brightOnly = false;
  int meanShift = 8;  // the block mean term: (summed error)^2 >> meanShift
  int64_t MeanTerm(int64_t m) const { return (m * m) >> meanShift; }
  std::vector<uint8_t> entry;
  std::vector<TEntryPair> pair;
  std::vector<uint8_t> bright;
  const std::vector<TEntryPair>* pairs = nullptr;  // the pairs a cell may take
  TLights lights;
};

inline uint8_t EntryOf(uint8_t colour, bool bright) {
  return colour == 0 ? 0 : uint8_t(bright ? colour + 7 : colour);
}
inline uint8_t ColourOf(uint8_t entry) { return entry >= 8 ? uint8_t(entry - 7) : entry; }

// The screen as the refinement works on it, with the Spectrum palette's pairs
// (of the BRIGHT half alone with brightOnly) and lights. rows: only the
// pixels of those rows of cells are read (a part's reach); the others' are 0.
// pool (may be null) reads bands of rows side by side.
TWork ReadScreen(const TScreen& screen, bool brightOnly, TCellRows rows = {0, -1},
                 TWorkerPool* pool = nullptr);

// As the dithering stores a cell: a cell whose pixels all show one member
// shows it alone; the ink is the higher number. rows: only those rows of
// cells are written.
void WriteScreen(const TWork& work, TScreen& screen, TCellRows rows = {0, -1}, TWorkerPool* pool = nullptr);

// The original's light: channel c of pixel (x, y), 12 bits.
struct TColourSource {
  static constexpr int kChannels = 3;
  const TBitmap& picture;
  int32_t Light(int x, int y, int c) const {
    return kLinearLight[picture.ScanLine(y)[3 * x + 2 - c]] >> kLightShift;
  }
};

#ifdef VELMORA_AVX2
// The vector forms of the refiner's windows (RefineAvx2.cpp). Every window's
// rows are kRegion apart; inside marks the positions that count.
// J's change over one channel's 5 x 5 window if its centre's light changed
// by d: as TTileState::Gain summed.
VELMORA_TARGET_AVX2 int64_t WindowGainAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                           const uint8_t* inside, int32_t d, const TCurve& curve);
// As WindowGainAvx2 for two changes d1 and d2 of the centre at once, the
// window read once.
VELMORA_TARGET_AVX2 void WindowGainsAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                         const uint8_t* inside, int32_t d1, int32_t d2, const TCurve& curve,
                                         int64_t& gain1, int64_t& gain2);
// The sum over n (a multiple of 4) of the lesser of a[i] and b[i].
VELMORA_TARGET_AVX2 int64_t MinSumAvx2(const int64_t* a, const int64_t* b, int n);
// J's change over the 6 x 6 window of two neighbouring pixels' changes,
// their blurs db (rows of 8, the last two 0).
VELMORA_TARGET_AVX2 int64_t PairGainAvx2(const int32_t* bs, const int32_t* fo, const int32_t* r,
                                         const uint8_t* inside, const int32_t (*db)[8], const TCurve& curve);
// The window's Bs moved by d's blur, r after it where counted.
VELMORA_TARGET_AVX2 void WindowApplyAvx2(int32_t* bs, const int32_t* fo, int32_t* r, const uint8_t* inside,
                                         int32_t d, const TCurve& curve);
#endif
