/*
 * Builds two Spectrum screens whose averaged light approximates a picture, and draws that average.
 * Each choice of one colour pair per screen becomes a cell option with four mixed colours; the
 * shared option search picks an option per cell and a mix per pixel, and a callback splits each
 * pick into the two screens. The option tables are built once and shared by later calls. Drawing
 * needs the second screen already attached to the first.
 */
#include "screen/Gigascreen.h"

#include "screen/CellOptions.h"
#include "screen/CellStore.h"
#include "screen/PairSearch.h"

#include <cassert>
#include <utility>

namespace {

constexpr int kEntries = 15;  // 0 black, 1..7 normal, 8..14 bright (PairSearch.h)

TRgb EntryRgb(int entry) { return SpectrumRgb(EntryColour(uint8_t(entry)), entry >= 8); }

// The mean is taken of light, not of sRGB bytes, so black with full white gives about 188 rather
// than 128. Adding 1 rounds halves up.
TRgb Mix(const TRgb& a, const TRgb& b) {
  const auto mix = [](uint8_t x, uint8_t y) {
    return SrgbOfLinear((int32_t(kLinearLight[x]) + int32_t(kLinearLight[y]) + 1) / 2);
  };
  return TRgb{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// The options of a cell: every unordered pair of pairs, with the pairs each
// option stands for.
struct TGigaOptions {
  TCellOptions cells;
  std::vector<std::pair<TEntryPair, TEntryPair>> pairs;
};

TGigaOptions MakeOptions(bool brightOnly) {
  TGigaOptions out;
  // The mixes, entry e with entry f (e <= f) at index[e][f] and index[f][e].
  uint16_t index[kEntries][kEntries];
  // Mixing is symmetric, so 15 entries need 15 * 16 / 2 = 120 colours: entry 0 takes indices 0 to
  // 14, and entry 1 with itself is 15.
  for (int e = 0; e < kEntries; ++e) {
    for (int f = e; f < kEntries; ++f) {
      const TRgb rgb = Mix(EntryRgb(e), EntryRgb(f));
      index[e][f] = index[f][e] = uint16_t(out.cells.colours.size());
      out.cells.colours.push_back(OptionColour(rgb.red, rgb.green, rgb.blue));
    }
  }
  out.cells.width = 4;
  // About the distance between neighbouring mixed levels of a channel.
  out.cells.orderedStep = 16384;
  out.cells.candidates = 64;
  const std::vector<TEntryPair>& pairs = SpectrumPairs(brightOnly);
  for (size_t a = 0; a < pairs.size(); ++a) {
    // Starting at a skips options that only swap the screens, while a pair with itself stays,
    // since it gives unmixed colours.
    for (size_t b = a; b < pairs.size(); ++b) {
      const TEntryPair& one = pairs[a];
      const TEntryPair& two = pairs[b];
      // Choice k shows member k >> 1 of screen one's pair and k & 1 of two's.
      out.cells.options.push_back({index[one.first][two.first], index[one.first][two.second],
                                   index[one.second][two.first], index[one.second][two.second]});
      // Must grow in step with cells.options: the store callback looks up pairs by option number.
      out.pairs.emplace_back(one, two);
    }
  }
  return out;
}

const TGigaOptions& Options(bool brightOnly) {
  static const TGigaOptions both = MakeOptions(false);
  static const TGigaOptions bright = MakeOptions(true);
  return brightOnly ? bright : both;
}

}  // namespace

TRgb GigascreenMix(int a, bool aBright, int b, bool bBright) {
  return Mix(SpectrumRgb(a, aBright), SpectrumRgb(b, bBright));
}

void ApplyGigascreen(const TBitmap& colour, TScreen& screen, int cellHeight, TDither dither, bool brightOnly,
                     TWorkerPool* pool) {
  ResizeScreen(screen, colour.Width(), colour.Height(), cellHeight);
  TScreen two;
  ResizeScreen(two, colour.Width(), colour.Height(), cellHeight);
  const TGigaOptions& options = Options(brightOnly);
  MakeOptionScreen(
      colour, screen, options.cells, dither,
      [&](int cx, int y0, int rows, int option, const uint8_t* choice) {
        const auto& [first, second] = options.pairs[size_t(option)];
        uint8_t one[kMaxCellPixels], other[kMaxCellPixels];
        for (int i = 0; i < 8 * rows; ++i) {
          // Choice 2, for example, takes the second member on screen one and the first on screen
          // two.
          one[i] = choice[i] >> 1 ? first.second : first.first;
          other[i] = choice[i] & 1 ? second.second : second.first;
        }
        StoreSpectrumCell(screen, cx, y0, rows, first, brightOnly, one);
        StoreSpectrumCell(two, cx, y0, rows, second, brightOnly, other);
      },
      pool);
  // Moved only once the cells are stored, because the callback writes into two by reference.
  screen.alternate.push_back(std::move(two));
}

void DrawGigascreenRow(const TScreen& screen, int y, uint8_t* out) {
  // Blue, green, red of every mix, by colour | bright << 3 of each screen.
  struct TMixes {
    uint8_t bgr[16][16][3];
  };
  // Indices here run to 15, unlike the 15 entries above: 8 is bright black, and bright colour 2 is
  // 10.
  static const TMixes mixes = [] {
    TMixes t{};
    for (int a = 0; a < 16; ++a) {
      for (int b = 0; b < 16; ++b) {
        const TRgb rgb = GigascreenMix(a & 7, a >= 8, b & 7, b >= 8);
        t.bgr[a][b][0] = rgb.blue;
        t.bgr[a][b][1] = rgb.green;
        t.bgr[a][b][2] = rgb.red;
      }
    }
    return t;
  }();
  assert(screen.alternate.size() == 1);
  const TScreen& two = screen.alternate.front();
  for (int x = 0; x < screen.width; ++x) {
    const int a = (screen.Pixel(x, y) & 7) | (screen.Cell(x, y).bright ? 8 : 0);
    const int b = (two.Pixel(x, y) & 7) | (two.Cell(x, y).bright ? 8 : 0);
    const uint8_t* bgr = mixes.bgr[a][b];
    out[3 * x] = bgr[0];
    out[3 * x + 1] = bgr[1];
    out[3 * x + 2] = bgr[2];
  }
}
