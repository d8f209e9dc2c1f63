/*
 * Chooses the 64 palette bytes for a picture and turns such bytes back into colours. Sampled cells
 * are each reduced to a lighter and a darker colour, the cells are sorted into four groups by
 * those pairs, and each group's colours are clustered into inks and papers. This first palette is
 * then refined by letting the sampled cells pick from it and moving each entry to the mean of its
 * pixels. Means are taken on 64-bit integers in linear light, and the threaded work is cut into a
 * fixed number of parts, so the result does not hang on the thread count.
 */
#include "screen/UlaPlusPalette.h"

#include "platform/WorkerPool.h"
#include "screen/CellOptions.h"
#include "screen/WorkingPalette.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr int kGroups = 4;
constexpr int kPerSide = 8;       // inks, and papers, of a group
constexpr int kMaxCells = 4096;   // cells read at most: a big picture's are sampled evenly
constexpr int kMeansRounds = 10;  // rounds of each k-means over the cells' colours
constexpr int kPixelRounds = 4;   // rounds over the pixels
constexpr int kParts = 16;        // the pixel rounds' parts, summed in order

// Repeats the three bits to fill the byte: level 5 (101) gives 160 + 20 + 2 = 0xB6.
uint8_t Level8(int level) { return uint8_t(level << 5 | level << 2 | level >> 1); }
// Blue 0, 1, 2, 3 become levels 0, 3, 5, 7, so both ends of the range are reached.
int BlueLevel(int blue) { return blue << 1 | ((blue >> 1) | (blue & 1)); }

using TColour = std::array<int64_t, 3>;  // red, green, blue in linear light

// The weights add up to 256 and the sum is not divided back, since it serves only for comparing
// and sorting.
int64_t Luma(const TColour& c) { return 54 * c[0] + 183 * c[1] + 19 * c[2]; }

int64_t Distance(const TColour& a, const TColour& b) {
  int64_t sum = 0;
  for (int c = 0; c < 3; ++c) sum += (a[size_t(c)] - b[size_t(c)]) * (a[size_t(c)] - b[size_t(c)]);
  return sum;
}

// The palette byte nearest c in linear light, channel by channel.
uint8_t Quantise(const TColour& c) {
  // The strict comparison keeps the lower level on a tie. Levels are turned into bytes first and
  // then into linear light, the scale v is in.
  const auto nearest = [](int64_t v, int count, auto level) {
    int best = 0;
    for (int k = 1; k < count; ++k) {
      if (std::abs(v - kLinearLight[level(k)]) < std::abs(v - kLinearLight[level(best)])) best = k;
    }
    return best;
  };
  const int red = nearest(c[0], 8, [](int k) { return Level8(k); });
  const int green = nearest(c[1], 8, [](int k) { return Level8(k); });
  const int blue = nearest(c[2], 4, [](int k) { return Level8(BlueLevel(k)); });
  // The byte's order is green, red, blue, unlike the red, green, blue of TColour.
  return UlaPlusByte(green, red, blue);
}

struct TWeighted {
  TColour colour;
  int64_t weight;
};

// k-means of points into k centres: the points sorted by luma start as k runs
// of equal weight; empty centres stay where they were.
std::vector<TColour> KMeans(std::vector<TWeighted> points, int k) {
  std::vector<TColour> centres(size_t(k), TColour{});
  // No points leave all k centres at zero, so the caller still gets k colours.
  if (points.empty()) return centres;
  std::stable_sort(points.begin(), points.end(),
                   [](const TWeighted& a, const TWeighted& b) { return Luma(a.colour) < Luma(b.colour); });
  std::vector<int> owner(points.size());
  int64_t total = 0;
  // A weight of 0 counts as 1 here and in the sums below, so total cannot be 0 when it divides.
  for (const TWeighted& p : points) total += std::max<int64_t>(p.weight, 1);
  int64_t seen = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // The owner comes from the weight before the point: weights 1, 1, 2 with k = 8 give owners 0,
    // 2, 4. The other centres start empty at zero and may win points later.
    owner[i] = int(std::min<int64_t>(k - 1, seen * k / total));
    seen += std::max<int64_t>(points[i].weight, 1);
  }
  // The last round stops after the means, so the centres returned are the means of the final
  // owners.
  for (int round = 0; round <= kMeansRounds; ++round) {
    std::vector<TColour> sums(size_t(k), TColour{});
    std::vector<int64_t> weights(size_t(k), 0);
    for (size_t i = 0; i < points.size(); ++i) {
      const int64_t w = std::max<int64_t>(points[i].weight, 1);
      for (int c = 0; c < 3; ++c) sums[size_t(owner[i])][size_t(c)] += points[i].colour[size_t(c)] * w;
      weights[size_t(owner[i])] += w;
    }
    for (int j = 0; j < k; ++j) {
      if (weights[size_t(j)] == 0) continue;
      for (int c = 0; c < 3; ++c)
        centres[size_t(j)][size_t(c)] = sums[size_t(j)][size_t(c)] / weights[size_t(j)];
    }
    if (round == kMeansRounds) break;
    for (size_t i = 0; i < points.size(); ++i) {
      int best = 0;
      for (int j = 1; j < k; ++j) {
        if (Distance(points[i].colour, centres[size_t(j)]) <
            Distance(points[i].colour, centres[size_t(best)]))
          best = j;
      }
      owner[i] = best;
    }
  }
  return centres;
}

// One cell's two colours: the lighter, the darker, and how many pixels each.
struct TCellPair {
  TColour light, dark;
  int64_t lightCount, darkCount;
};

// Starts from the lightest and darkest pixel and runs four rounds of assigning and averaging.
// count must be at least 1, as the first pixel is read unasked.
TCellPair TwoMeans(const TColour* pixels, int count) {
  int lightest = 0, darkest = 0;
  for (int i = 1; i < count; ++i) {
    if (Luma(pixels[i]) > Luma(pixels[lightest])) lightest = i;
    if (Luma(pixels[i]) < Luma(pixels[darkest])) darkest = i;
  }
  TColour centre[2] = {pixels[lightest], pixels[darkest]};
  int64_t counts[2] = {0, 0};
  for (int round = 0; round < 4; ++round) {
    TColour sums[2] = {};
    counts[0] = counts[1] = 0;
    for (int i = 0; i < count; ++i) {
      // A tie goes to side 0, so a cell of one colour leaves side 1 empty, which is handled after
      // the rounds.
      const int j = Distance(pixels[i], centre[1]) < Distance(pixels[i], centre[0]) ? 1 : 0;
      for (int c = 0; c < 3; ++c) sums[j][size_t(c)] += pixels[i][size_t(c)];
      ++counts[j];
    }
    for (int j = 0; j < 2; ++j) {
      if (counts[j] == 0) continue;
      for (int c = 0; c < 3; ++c) centre[j][size_t(c)] = sums[j][size_t(c)] / counts[j];
    }
  }
  if (counts[1] == 0) {
    // One colour: it counts for both sides.
    centre[1] = centre[0];
    counts[0] = counts[1] = count / 2;
  }
  // Inks are later built from the first colour and papers from the second, so the lighter must
  // come first, and its count must move with it.
  if (Luma(centre[1]) > Luma(centre[0])) {
    std::swap(centre[0], centre[1]);
    std::swap(counts[0], counts[1]);
  }
  return TCellPair{centre[0], centre[1], counts[0], counts[1]};
}

}  // namespace

// Byte 0xE3 has green 7, red 0 and blue 3, and so gives red 0, green 255, blue 255.
TRgb UlaPlusRgb(uint8_t entry) {
  return TRgb{Level8(entry >> 2 & 7), Level8(entry >> 5 & 7), Level8(BlueLevel(entry & 3))};
}

TUlaPlusPalette ChooseUlaPlusPalette(const TBitmap& colour, int cellHeight, TWorkerPool* pool) {
  TUlaPlusPalette palette{};
  // Both divisions round down, so a partial cell at the right or bottom edge has no say in the
  // palette. A cell height of 0 ends in the fallback below instead of a division by zero.
  const int columns = colour.Width() / 8;
  const int rows = cellHeight > 0 ? colour.Height() / cellHeight : 0;
  const int64_t cells = int64_t(columns) * rows;
  if (cells == 0) {
    // Nothing to fit: the Spectrum's own colours in every group.
    for (int g = 0; g < kGroups; ++g) {
      for (int e = 0; e < kPerSide; ++e) {
        const TRgb rgb = SpectrumRgb(e, (g & 1) != 0);
        // An ink and the paper of the same number get the same colour.
        palette[size_t(UlaPlusInkEntry(g, e))] = palette[size_t(UlaPlusPaperEntry(g, e))] =
            Quantise({kLinearLight[rgb.red], kLinearLight[rgb.green], kLinearLight[rgb.blue]});
      }
    }
    return palette;
  }
  // Rounded up so that no more than kMaxCells are taken: 10000 cells give step 3 and 3334 chosen
  // cells.
  const int64_t step = (cells + kMaxCells - 1) / kMaxCells;
  std::vector<int64_t> chosen;
  for (int64_t c = 0; c < cells; c += step) chosen.push_back(c);
  const int pixels = 8 * cellHeight;
  // Fills out with 8 x cellHeight colours row by row, turning the bitmap's blue, green, red into
  // red, green, blue. The callers' buffers hold kMaxCellPixels, so cellHeight must keep the cell
  // within that.
  const auto readCell = [&](int64_t cell, TColour* out) {
    const int cx = int(cell % columns), cy = int(cell / columns);
    for (int r = 0; r < cellHeight; ++r) {
      const uint8_t* in = colour.ScanLine(cy * cellHeight + r) + 24 * cx;
      for (int j = 0; j < 8; ++j) {
        out[8 * r + j] = {kLinearLight[in[3 * j + 2]], kLinearLight[in[3 * j + 1]], kLinearLight[in[3 * j]]};
      }
    }
  };

  // Each cell's pair, then the groups over the pairs.
  std::vector<TCellPair> pairs(chosen.size());
  {
    auto part = [&](int p) {
      TColour values[kMaxCellPixels];
      // Part p takes cells p, p + 16, p + 32 and so on, so no two parts write the same pair and no
      // lock is needed.
      for (size_t i = size_t(p); i < chosen.size(); i += kParts) {
        readCell(chosen[i], values);
        pairs[i] = TwoMeans(values, pixels);
      }
    };
    RunParts(pool, kParts, part);
  }
  // A pair as a point of six values: the lighter colour, then the darker.
  std::vector<int> group(pairs.size(), 0);
  {
    std::vector<size_t> order(pairs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto luma = [&](size_t i) { return Luma(pairs[i].light) + Luma(pairs[i].dark); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return luma(a) < luma(b); });
    // The first groups are quarters of the cells by brightness: of 10 cells, ranks 0 to 2 go to
    // group 0, 3 and 4 to 1, 5 to 7 to 2, and 8 and 9 to 3. The stable sort keeps equal cells in
    // picture order.
    for (size_t i = 0; i < order.size(); ++i) group[order[i]] = int(i * kGroups / order.size());
    std::array<std::array<int64_t, 6>, kGroups> centres{};
    // Each side's error counts by its pixels, so a colour that few pixels of the cell show has
    // little pull on the group. The means below count each cell once.
    const auto distance = [&](size_t i, int g) {
      const TCellPair& p = pairs[i];
      const TColour light{centres[size_t(g)][0], centres[size_t(g)][1], centres[size_t(g)][2]};
      const TColour dark{centres[size_t(g)][3], centres[size_t(g)][4], centres[size_t(g)][5]};
      return Distance(p.light, light) * p.lightCount + Distance(p.dark, dark) * p.darkCount;
    };
    for (int round = 0; round <= kMeansRounds; ++round) {
      std::array<std::array<int64_t, 6>, kGroups> sums{};
      std::array<int64_t, kGroups> weights{};
      for (size_t i = 0; i < pairs.size(); ++i) {
        const size_t g = size_t(group[i]);
        for (int c = 0; c < 3; ++c) {
          sums[g][size_t(c)] += pairs[i].light[size_t(c)];
          sums[g][size_t(c) + 3] += pairs[i].dark[size_t(c)];
        }
        ++weights[g];
      }
      for (size_t g = 0; g < kGroups; ++g) {
        // A group that lost all its cells keeps its last centre, which also avoids dividing by
        // zero.
        if (weights[g] == 0) continue;
        for (size_t c = 0; c < 6; ++c) centres[g][c] = sums[g][c] / weights[g];
      }
      if (round == kMeansRounds) break;
      for (size_t i = 0; i < pairs.size(); ++i) {
        int best = 0;
        for (int g = 1; g < kGroups; ++g) {
          if (distance(i, g) < distance(i, best)) best = g;
        }
        group[i] = best;
      }
    }
  }
  // Each group's inks from its cells' lighter colours, its papers from the
  // darker ones.
  for (int g = 0; g < kGroups; ++g) {
    // A group without cells passes empty lists on, so its inks and papers all start from zero
    // centres.
    std::vector<TWeighted> lights, darks;
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (group[i] != g) continue;
      lights.push_back({pairs[i].light, pairs[i].lightCount});
      darks.push_back({pairs[i].dark, pairs[i].darkCount});
    }
    const std::vector<TColour> inks = KMeans(lights, kPerSide);
    const std::vector<TColour> papers = KMeans(darks, kPerSide);
    for (int e = 0; e < kPerSide; ++e) {
      palette[size_t(UlaPlusInkEntry(g, e))] = Quantise(inks[size_t(e)]);
      palette[size_t(UlaPlusPaperEntry(g, e))] = Quantise(papers[size_t(e)]);
    }
  }

  // Rounds over the pixels: every cell its best group, ink and paper; every
  // entry then to the mean of its pixels.
  for (int round = 0; round < kPixelRounds; ++round) {
    // Built anew each round, because the entries moved at the end of the round before.
    TCellOptions options;
    options.width = 2;
    for (const uint8_t entry : palette) {
      const TRgb rgb = UlaPlusRgb(entry);
      options.colours.push_back(OptionColour(rgb.red, rgb.green, rgb.blue));
    }
    for (int g = 0; g < kGroups; ++g) {
      for (int ink = 0; ink < kPerSide; ++ink) {
        for (int paper = 0; paper < kPerSide; ++paper) {
          options.options.push_back(
              {uint16_t(UlaPlusInkEntry(g, ink)), uint16_t(UlaPlusPaperEntry(g, paper)), 0, 0});
        }
      }
    }
    // Each part adds into its own table, so threads share no sums; the tables are joined after
    // RunParts.
    std::vector<std::array<TColour, kUlaPlusEntries>> sums(kParts);
    std::vector<std::array<int64_t, kUlaPlusEntries>> counts(kParts);
    auto part = [&](int p) {
      sums[size_t(p)] = {};
      counts[size_t(p)] = {};
      TColour values[kMaxCellPixels];
      int32_t xs[kMaxCellPixels * 3];
      uint8_t choice[kMaxCellPixels];
      for (size_t i = size_t(p); i < chosen.size(); i += kParts) {
        readCell(chosen[i], values);
        for (int k = 0; k < pixels; ++k) {
          for (int c = 0; c < 3; ++c) xs[3 * k + c] = int32_t(values[k][size_t(c)]);
        }
        const int option = ChooseOption(xs, pixels, options, true, choice);
        for (int k = 0; k < pixels; ++k) {
          // choice gives the place within the option, 0 for ink and 1 for paper; the option turns
          // it into a palette entry from 0 to 63.
          const size_t entry = options.options[size_t(option)][choice[k]];
          for (int c = 0; c < 3; ++c) sums[size_t(p)][entry][size_t(c)] += values[k][size_t(c)];
          ++counts[size_t(p)][entry];
        }
      }
    };
    RunParts(pool, kParts, part);
    for (size_t e = 0; e < kUlaPlusEntries; ++e) {
      TColour sum{};
      int64_t count = 0;
      for (int p = 0; p < kParts; ++p) {
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += sums[size_t(p)][e][size_t(c)];
        count += counts[size_t(p)][e];
      }
      // An entry that no sampled pixel took keeps its colour and can still be chosen in the next
      // round.
      if (count == 0) continue;
      palette[e] = Quantise({sum[0] / count, sum[1] / count, sum[2] / count});
    }
  }
  return palette;
}
