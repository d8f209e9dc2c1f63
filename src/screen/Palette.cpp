// The Spectrum's colours, light in linear terms, and brightness and contrast
// on each colour channel.
#include "screen/Palette.h"

#include "convert/GrayRows.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cassert>
#include <vector>

// Rounded from the sRGB curve once, so every system reads the same numbers
// (a pow() of another C library may round differently).
const uint16_t kLinearLight[256] = {
    0,     20,    40,    60,    80,    99,    119,   139,   159,   179,   199,   219,   241,   264,   288,
    313,   340,   367,   396,   427,   458,   491,   526,   562,   599,   637,   677,   718,   761,   805,
    851,   898,   947,   997,   1048,  1101,  1156,  1212,  1270,  1330,  1391,  1453,  1517,  1583,  1651,
    1720,  1790,  1863,  1937,  2013,  2090,  2170,  2250,  2333,  2418,  2504,  2592,  2681,  2773,  2866,
    2961,  3058,  3157,  3258,  3360,  3464,  3570,  3678,  3788,  3900,  4014,  4129,  4247,  4366,  4488,
    4611,  4736,  4864,  4993,  5124,  5257,  5392,  5530,  5669,  5810,  5953,  6099,  6246,  6395,  6547,
    6700,  6856,  7014,  7174,  7335,  7500,  7666,  7834,  8004,  8177,  8352,  8528,  8708,  8889,  9072,
    9258,  9445,  9635,  9828,  10022, 10219, 10417, 10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090,
    12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909, 14146, 14387, 14629, 14874, 15122, 15371, 15623,
    15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001, 18277, 18556, 18837, 19121, 19407, 19696,
    19987, 20281, 20577, 20876, 21177, 21481, 21787, 22096, 22407, 22721, 23038, 23357, 23678, 24002, 24329,
    24658, 24990, 25325, 25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094, 28452, 28813, 29176, 29542,
    29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143, 34544, 34948, 35355,
    35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138, 39572, 40009, 40449, 40891, 41337, 41785,
    42236, 42690, 43147, 43606, 44069, 44534, 45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359, 48850,
    49344, 49841, 50341, 50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221, 63795, 64372, 64952,
    65535,
};

// Bit 1 of colour switches the first component, bit 2 the second and bit 0 the third, so 6 lights
// the first two. Colour 0 is the same black whether bright or not.
TRgb SpectrumRgb(int colour, bool bright) {
  const uint8_t on = bright ? kBrightComponent : kNormalComponent;
  return TRgb{uint8_t(colour & 2 ? on : 0), uint8_t(colour & 4 ? on : 0), uint8_t(colour & 1 ? on : 0)};
}

namespace {
// Rows a band of the count or the table takes.
constexpr int kBandRows = 64;

// Rounds up, so a short last band is still counted: 64 rows make one band, 65 make two and 0 make
// none.
int Bands(int rows) { return (rows + kBandRows - 1) / kBandRows; }
}  // namespace

// Counts the bytes of all three channels together in one table. Each band fills its own histogram,
// so parallel bands share no counter, and the bands are added up once RunParts is done.
TChannelHistogram ChannelHistogram(const TBitmap& source, TWorkerPool* pool) {
  const int height = source.Height();
  const size_t samples = 3 * size_t(std::max(source.Width(), 0));
  std::vector<TChannelHistogram> bands(size_t(Bands(height)));
  auto band = [&](int i) {
    TChannelHistogram& counts = bands[size_t(i)];
    // Four tables, so that a run of equal bytes does not wait on one count.
    uint64_t four[4][256] = {};
    // The last band ends at the picture's height: with 100 rows, band 1 covers rows 64 to 99.
    for (int y = i * kBandRows; y < std::min(height, (i + 1) * kBandRows); ++y) {
      const uint8_t* in = source.ScanLine(y);
      size_t k = 0;
      for (; k + 4 <= samples; k += 4) {
        ++four[0][in[k]];
        ++four[1][in[k + 1]];
        ++four[2][in[k + 2]];
        ++four[3][in[k + 3]];
      }
      // Takes the samples left after the groups of four: a row 3 pixels wide has 9 samples, two
      // groups and one over. Stopping at samples also keeps any row padding out of the counts.
      for (; k < samples; ++k) ++four[0][in[k]];
    }
    for (int c = 0; c < 256; ++c) counts.counts[c] = four[0][c] + four[1][c] + four[2][c] + four[3][c];
  };
  RunParts(pool, int(bands.size()), band);
  TChannelHistogram all;
  for (const TChannelHistogram& counts : bands) {
    for (int c = 0; c < 256; ++c) all.counts[c] += counts.counts[c];
  }
  // Set only on the total; the bands' own samples fields are not used. It must match the sum of
  // the counts, since MakeChannelTable divides by it to get the mean.
  all.samples = samples * size_t(std::max(height, 0));
  return all;
}

// Borrows the gray tables to build one lookup for a channel byte. The order matters: brightness
// comes first, because the mean that contrast stretches around is taken from the brightened
// values, not from the source's.
TChannelTable MakeChannelTable(const TChannelHistogram& histogram, int brightness, int contrast) {
  TGrayTables tables;
  SetBrightness(tables, brightness);
  // brightened[] is indexed by 7 x (a gray value) for a gray value, so 7 * c
  // gives clamp(c + offset) for a channel value c.
  uint64_t sum = 0;
  // Weights each brightened value by how often its source value occurs: three samples brightened
  // to 40 and one to 100 sum to 220, a mean of 55.
  for (int c = 0; c < 256; ++c) sum += histogram.counts[c] * tables.brightened[7 * c];
  // One mean for all three channels: each channel stretched around its own
  // would tint the grays.
  SetStretch(tables, histogram.samples == 0 ? 0 : int(sum / histogram.samples), contrast);
  TChannelTable table;
  for (int c = 0; c < 256; ++c) {
    table.value[c] = tables.finalGray[7 * c];
  }
  return table;
}

// Reads the whole picture to count it. A caller that keeps the histogram can use the other
// overload for new settings without another pass.
TChannelTable MakeChannelTable(const TBitmap& source, int brightness, int contrast) {
  return MakeChannelTable(ChannelHistogram(source), brightness, contrast);
}

// Maps each channel byte of the chosen rows through the table; rows outside the range are left as
// they are in adjusted. Both bitmaps must already have the same size, as nothing here resizes
// them.
void ApplyChannelTable(const TBitmap& source, TBitmap& adjusted, const TChannelTable& table, TRowRange rows,
                       TWorkerPool* pool) {
  assert(adjusted.Width() == source.Width() && adjusted.Height() == source.Height());
  const int first = std::clamp(rows.first, 0, source.Height());
  // A negative end means down to the bottom. Clamping end to at least first makes a reversed range
  // empty: 50 to 20 becomes 50 to 50, which gives no bands.
  const int end = rows.end < 0 ? source.Height() : std::clamp(rows.end, first, source.Height());
  const size_t samples = 3 * size_t(std::max(source.Width(), 0));
  auto band = [&](int i) {
    // Bands are counted from first, not from the top: rows 10 to 150 split into 10..73, 74..137
    // and 138..149.
    for (int y = first + i * kBandRows; y < std::min(end, first + (i + 1) * kBandRows); ++y) {
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = adjusted.ScanLine(y);
      for (size_t k = 0; k < samples; ++k) out[k] = table.value[in[k]];
    }
  };
  RunParts(pool, Bands(end - first), band);
}

void ApplyColourAdjust(const TBitmap& source, TBitmap& adjusted, int brightness, int contrast) {
  assert(adjusted.Width() == source.Width() && adjusted.Height() == source.Height());
  // The table is complete before any row is written, so the mean comes from the unadjusted
  // picture.
  ApplyChannelTable(source, adjusted, MakeChannelTable(source, brightness, contrast), {});
}
