// Best-pair cells, dithering and the colour palette, checked against brute
// force and against what each method promises on large areas.
#include "convert/Kernels.h"
#include "convert/Pictures.h"
#include "platform/WorkerPool.h"
#include "screen/PairSearch.h"
#include "screen/Palette.h"
#include "screen/Screen.h"
#include "screen/ScreenMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>

namespace {

constexpr int kCellHeights[] = {1, 2, 4, 8};

// The colour error of an undithered screen as the kernels measure it: the
// bytes' distances, squared, summed over red, green and blue.
uint64_t ColourError(const uint8_t* bgr, TRgb rgb) {
  const int source[3] = {bgr[2], bgr[1], bgr[0]};
  const int shown[3] = {rgb.red, rgb.green, rgb.blue};
  uint64_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const uint64_t d = uint64_t(std::abs(source[c] - shown[c]));
    sum += d * d;
  }
  return sum;
}

// A screen's bytes as one number (FNV-1a): its pixels, its cells and, where
// given, the picture drawn of it.
uint64_t ScreenHash(const TScreen& screen, const TBitmap* drawn = nullptr) {
  uint64_t h = 1469598103934665603u;
  const auto add = [&h](uint8_t byte) { h = (h ^ byte) * 1099511628211u; };
  for (const uint8_t p : screen.pixels) add(p);
  for (const TCellAttribute& cell : screen.cells) {
    add(cell.ink);
    add(cell.paper);
    add(cell.bright);
  }
  for (int y = 0; drawn != nullptr && y < drawn->Height(); ++y) {
    for (int i = 0; i < 3 * drawn->Width(); ++i) add(drawn->ScanLine(y)[i]);
  }
  return h;
}

// The least error of any two palette members and any choice of the pixels
// between them: every pair, every one of the 2^n choices.
template <class Error>
uint64_t BruteForce(int pixels, const std::vector<std::pair<int, int>>& pairs, Error error) {
  uint64_t best = std::numeric_limits<uint64_t>::max();
  for (const auto& [a, b] : pairs) {
    for (uint32_t mask = 0; mask < (1u << pixels); ++mask) {
      uint64_t sum = 0;
      for (int i = 0; i < pixels; ++i) {
        sum += error(i, mask >> i & 1 ? b : a);
      }
      best = std::min(best, sum);
    }
  }
  return best;
}

KERNEL_TEST(BestPair, GrayCellsEqualTheBruteForceOptimum) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < 8; ++a) {
    for (int b = a; b < 8; ++b) {
      pairs.emplace_back(a, b);
    }
  }
  std::mt19937 random(7);
  for (const int k : {1, 2}) {
    // Random values, and values bunched near a few levels (ties and
    // midpoints), in one picture of 16 cells.
    TBitmap gray = GrayPicture(std::vector<int>(32, 0), k == 1 ? 8 : 2 * k);
    for (int y = 0; y < gray.Height(); ++y) {
      for (int x = 0; x < gray.Width(); ++x) {
        const int v = x < 16 ? int(random() % 256) : int(31 + 32 * (random() % 7) + random() % 3);
        uint8_t* p = gray.ScanLine(y) + 3 * x;
        p[0] = p[1] = p[2] = uint8_t(v);
      }
    }
    TScreen screen;
    ApplyGrayScreen(GrayPlaneOf(gray), screen, k, TDither::None);
    for (int cy = 0; cy < screen.CellRows(); ++cy) {
      for (int cx = 0; cx < screen.CellColumns(); ++cx) {
        const auto value = [&](int i) { return int(gray.ScanLine(k * cy + i / 8)[3 * (8 * cx + i % 8)]); };
        const auto error = [&](int i, int level) {
          const int d = value(i) - LevelValue(32 * level);
          return uint64_t(d * d);
        };
        const TCellAttribute& cell = screen.Cell(8 * cx, k * cy);
        uint64_t got = 0;
        for (int i = 0; i < 8 * k; ++i) {
          const int level = screen.Pixel(8 * cx + i % 8, k * cy + i / 8);
          ASSERT_TRUE(level == cell.ink || level == cell.paper);
          got += error(i, level);
        }
        EXPECT_GE(cell.ink, cell.paper);
        EXPECT_EQ(got, BruteForce(8 * k, pairs, error)) << "k " << k << " cell " << cx << "," << cy;
      }
    }
  }
}

KERNEL_TEST(BestPair, ColourCellsEqualTheBruteForceOptimumWithinAHalf) {
  for (const bool brightOnly : {false, true}) {
    // Members: (colour, bright); pairs from one half.
    std::vector<std::pair<int, int>> pairs;
    for (int half = brightOnly ? 1 : 0; half < 2; ++half) {
      for (int a = 0; a < 8; ++a) {
        for (int b = a; b < 8; ++b) {
          pairs.emplace_back(a + 8 * half, b + 8 * half);
        }
      }
    }
    const TBitmap picture = RandomColour(64, 3, brightOnly ? 11 : 12);
    TScreen screen;
    ApplySpectrumScreen(picture, screen, 1, TDither::None, brightOnly);
    for (int y = 0; y < 3; ++y) {
      for (int cx = 0; cx < 8; ++cx) {
        const auto error = [&](int i, int member) {
          return ColourError(picture.ScanLine(y) + 3 * (8 * cx + i), SpectrumRgb(member & 7, member >= 8));
        };
        const TCellAttribute& cell = screen.Cell(8 * cx, y);
        EXPECT_TRUE(cell.bright || !brightOnly);
        uint64_t got = 0;
        for (int i = 0; i < 8; ++i) {
          got += ColourError(picture.ScanLine(y) + 3 * (8 * cx + i),
                             SpectrumRgb(screen.Pixel(8 * cx + i, y), cell.bright));
        }
        EXPECT_EQ(got, BruteForce(8, pairs, error)) << "cell " << cx << "," << y;
      }
    }
  }
}

TEST(BestPair, TiesGoToTheFirstPairAndTheFirstMember) {
  const std::vector<uint32_t> errors = {
      5, 1,  // entry 0
      1, 5,  // entry 1
      1, 5,  // entry 2
  };
  const std::vector<TEntryPair> pairs = {{1, 2}, {0, 1}, {0, 2}};
  uint64_t error = 0;
  EXPECT_EQ(BestPairIndex(errors.data(), 2, pairs.data(), 3, &error), 1);
  EXPECT_EQ(error, 2u);
}

// A 256 x 192 ramp of gray values, darkest at the left and the top.
TBitmap Ramp() {
  TBitmap gray(256, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = gray.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = uint8_t((3 * x + y) / 4);
    }
  }
  return gray;
}

TEST(Dither, OrderedKeepsEveryBlockWithinALevelOfItsInput) {
  const TBitmap gray = Ramp();
  for (const int k : kCellHeights) {
    TScreen screen;
    ApplyGrayScreen(GrayPlaneOf(gray), screen, k, TDither::Ordered);
    TBitmap shown;
    DrawScreen(screen, false, shown);
    int dithered = 0;
    for (int by = 0; by < 192; by += 8) {
      for (int bx = 0; bx < 256; bx += 8) {
        int input = 0, output = 0;
        std::set<int> levels;
        for (int y = by; y < by + 8; ++y) {
          for (int x = bx; x < bx + 8; ++x) {
            input += gray.ScanLine(y)[3 * x];
            output += shown.ScanLine(y)[3 * x];
            levels.insert(screen.Pixel(x, y));
          }
        }
        EXPECT_LE(std::abs(output - input), 32 * 64) << "k " << k << " block " << bx << "," << by;
        dithered += levels.size() > 1;
      }
    }
    // A ramp between levels is dithered, not banded.
    EXPECT_GT(dithered, 24 * 32 / 2) << "k " << k;
  }
}

double LinearMean(const TBitmap& picture, int channel) {
  double sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      sum += kLinearLight[picture.ScanLine(y)[3 * x + channel]];
    }
  }
  return sum / (double(picture.Width()) * picture.Height() * 65535);
}

TEST(Dither, DiffusionKeepsTheMeanLightOfAFlatArea) {
  for (const int value : {20, 70, 128, 171, 230}) {
    const TBitmap gray = GrayPicture(std::vector<int>(256, value), 192);
    for (const int k : kCellHeights) {
      TScreen screen;
      ApplyGrayScreen(GrayPlaneOf(gray), screen, k, TDither::Diffusion);
      TBitmap shown;
      DrawScreen(screen, false, shown);
      EXPECT_NEAR(LinearMean(shown, 0), LinearMean(gray, 0), 0.005) << "gray " << value << " k " << k;
    }
  }
  for (const TColour colour :
       {TColour{0, 128, 255}, TColour{200, 150, 100}, TColour{60, 60, 60}, TColour{240, 250, 245}}) {
    const TBitmap picture = Flat(256, 192, colour);
    for (const int k : kCellHeights) {
      TScreen screen;
      ApplySpectrumScreen(picture, screen, k, TDither::Diffusion);
      TBitmap shown;
      DrawScreen(screen, true, shown);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(LinearMean(shown, c), LinearMean(picture, c), 0.01)
            << "colour " << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue) << " k "
            << k << " channel " << c;
      }
    }
  }
}

// A tall picture diffuses in stripes side by side: the bytes must not depend
// on the threads, and the stripes' seams must keep the mean light. A gray
// screen of the Spectrum's height has shorter stripes, no more of the threads.
TEST(Dither, DiffusionOfATallPictureIsTheSameOnAnyThreadsAndKeepsTheMean) {
  const TBitmap flat = Flat(64, 1400, TColour{100, 150, 200});
  const TBitmap noisy = RandomColour(64, 1400, 31);
  const TBitmap small = RandomColour(64, 192, 32);
  TWorkerPool one(1), four(4);
  for (const int k : kCellHeights) {
    TScreen a, b;
    ApplySpectrumScreen(noisy, a, k, TDither::Diffusion, false, &one);
    ApplySpectrumScreen(noisy, b, k, TDither::Diffusion, false, &four);
    EXPECT_TRUE(a.pixels == b.pixels && a.cells == b.cells) << "k " << k;
    for (const TBitmap* picture : {&noisy, &small}) {
      ApplyGrayScreen(GrayPlaneOf(*picture), a, k, TDither::Diffusion, &one);
      ApplyGrayScreen(GrayPlaneOf(*picture), b, k, TDither::Diffusion, &four);
      EXPECT_TRUE(a.pixels == b.pixels && a.cells == b.cells) << "k " << k << " rows " << picture->Height();
    }

    ApplySpectrumScreen(flat, a, k, TDither::Diffusion, false, &four);
    TBitmap shown;
    DrawScreen(a, true, shown);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(LinearMean(shown, c), LinearMean(flat, c), 0.01) << "k " << k << " channel " << c;
    }
  }
}

TEST(Palette, NoCellMixesTheHalves) {
  TBitmap picture = RandomColour(256, 64, 3);
  // Smooth parts too, where the halves compete.
  for (int y = 32; y < 64; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(255 - x);
      p[2] = uint8_t(8 * y - 256);
    }
  }
  for (const bool brightOnly : {false, true}) {
    for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
      for (const int k : kCellHeights) {
        TScreen screen;
        ApplySpectrumScreen(picture, screen, k, dither, brightOnly);
        TBitmap shown;
        DrawScreen(screen, true, shown);
        std::set<int> halves;
        for (int cy = 0; cy < screen.CellRows(); ++cy) {
          for (int cx = 0; cx < screen.CellColumns(); ++cx) {
            std::set<uint8_t> components;
            for (int y = k * cy; y < k * cy + k; ++y) {
              for (int x = 8 * cx; x < 8 * cx + 8; ++x) {
                const uint8_t* p = shown.ScanLine(y) + 3 * x;
                components.insert({p[0], p[1], p[2]});
              }
            }
            EXPECT_FALSE(components.count(kNormalComponent) && components.count(kBrightComponent));
            EXPECT_FALSE(brightOnly && components.count(kNormalComponent));
            halves.insert(components.count(kBrightComponent)   ? 1
                          : components.count(kNormalComponent) ? 0
                                                               : 2);
          }
        }
        // Both halves are used where both may be.
        EXPECT_EQ(halves.count(0) && halves.count(1), !brightOnly) << int(dither) << " k " << k;
      }
    }
  }
}

TEST(Palette, ChannelAdjustIsTheGrayStageOnEachChannel) {
  // On a gray picture every channel must come out as the gray stage's value.
  std::mt19937 random(5);
  TBitmap gray = GrayPicture(std::vector<int>(40, 0), 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = gray.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = uint8_t(random() % 256);
    }
  }
  for (const auto& [brightness, contrast] : std::vector<std::pair<int, int>>{
           {250, 250}, {0, 250}, {500, 250}, {250, 0}, {250, 500}, {180, 330}, {400, 120}}) {
    TBitmap expected(40, 7), adjusted(40, 7);
    ApplyGrayscale(gray, expected, brightness, contrast);
    ApplyColourAdjust(gray, adjusted, brightness, contrast);
    EXPECT_TRUE(adjusted == expected) << brightness << "," << contrast;
  }
  const TBitmap colour = RandomColour(16, 4, 9);
  TBitmap same(16, 4);
  ApplyColourAdjust(colour, same, 250, 250);
  EXPECT_TRUE(same == colour);
}

TEST(Screen, ShapeAndBitmapBits) {
  // 21 x 5 pixels: two whole columns of cells, a short last row of cells.
  TScreen screen;
  ApplyGrayScreen(GrayPlaneOf(GrayPicture(std::vector<int>(21, 200), 5)), screen, 4, TDither::None);
  EXPECT_EQ(screen.width, 16);
  EXPECT_EQ(screen.height, 5);
  EXPECT_EQ(screen.CellRows(), 2);
  EXPECT_EQ(screen.pixels.size(), 80u);
  ASSERT_EQ(screen.cells.size(), 4u);
  // One level only: ink and paper alike, no bit set.
  EXPECT_EQ(screen.Cell(0, 4).ink, screen.Cell(0, 4).paper);
  EXPECT_FALSE(screen.InkBit(3, 4));

  const TBitmap split = GrayPicture({0, 255, 0, 255, 0, 255, 0, 255});
  ApplyGrayScreen(GrayPlaneOf(split), screen, 1, TDither::None);
  EXPECT_EQ(screen.Cell(0, 0), (TCellAttribute{7, 0, false}));
  EXPECT_FALSE(screen.InkBit(0, 0));
  EXPECT_TRUE(screen.InkBit(1, 0));
}

// The same bytes on every system: integer arithmetic only, so the 32-bit
// Windows build must give these too, and so must the plain code.
KERNEL_TEST(Screen, TheSameBytesOnEverySystem) {
  const TBitmap picture = RandomColour(64, 16, 21);
  std::vector<uint64_t> hashes;
  for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
    TScreen screen;
    ApplySpectrumScreen(picture, screen, 2, dither);
    hashes.push_back(ScreenHash(screen));
    ApplyGrayScreen(GrayPlaneOf(picture), screen, 2, dither);
    hashes.push_back(ScreenHash(screen));
  }
  const std::vector<uint64_t> expected = {6451305797771350508u, 16939236105089698598u, 13222123755536988824u,
                                          5515529275752058940u, 11137748629638147800u, 16881114585500240128u};
  EXPECT_EQ(hashes, expected);
}

// Every palette, dither and cell height on a photo-like picture whose height
// leaves a short last band of cells, and the screen as drawn: these bytes were
// taken before the kernels were sped up and must never move (the spectrum
// diffusion's were taken again when its refinement against the seen error
// came, the undithered spectrum's when it came to compare the bytes, the gray
// diffusion's when small gray screens came to take stripes of 16 rows).
KERNEL_TEST(Screen, EveryCombinationKeepsItsBytes) {
  TBitmap picture(136, 44);
  std::mt19937 random(5);
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const int n = int(random() % 24);
      p[3 * x] = uint8_t(std::min(255, x * 255 / 136 + n));
      p[3 * x + 1] = uint8_t(std::min(255, y * 255 / 44 + n));
      p[3 * x + 2] = uint8_t(std::min(255, (x + 3 * y) % 97 * 2 + n));
    }
  }
  std::vector<uint64_t> hashes;
  for (const bool spectrum : {false, true}) {
    for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
      for (const int k : kCellHeights) {
        for (const bool brightOnly : {false, true}) {
          if (brightOnly && !spectrum) {
            continue;
          }
          TScreen screen;
          if (spectrum) {
            ApplySpectrumScreen(picture, screen, k, dither, brightOnly);
          } else {
            ApplyGrayScreen(GrayPlaneOf(picture), screen, k, dither);
          }
          TBitmap drawn;
          DrawScreen(screen, spectrum, drawn);
          hashes.push_back(ScreenHash(screen, &drawn));
        }
      }
    }
  }
  const std::vector<uint64_t> expected = {
      242937890787224794u,   9103582232888392944u,  11859663243859134041u, 21691029438056116u,
      8482140368142246899u,  7371401711720944009u,  4620390568155537349u,  16943485116740207255u,
      14050311061760966730u, 982931453989926157u,   13792341939978959813u, 10652382738579259430u,
      11163926891124345290u, 11194958928442474151u, 3431175532165627526u,  6265629660586380683u,
      15479945366064577731u, 10263029467539346571u, 9290764231182160750u,  10593944281285210402u,
      4950595696373355824u,  6877087305695642938u,  3393042727724160546u,  8590470536984454588u,
      15001628253185747872u, 5013926972505562436u,  1661152781828742840u,  6430390921371674056u,
      18070510710318237888u, 8990940810386258782u,  14237119581571522184u, 18221473577054412839u,
      7554922295636838236u,  2947525318601315735u,  14160121889309988704u, 10861652822585061267u,
  };
  EXPECT_EQ(hashes, expected);
}

// Diffusion runs in stripes of rows, each warmed up on the rows above it: a
// picture of three colour stripes or eight gray ones (the last one short), on
// threads, keeps these bytes in every vector code.
KERNEL_TEST(Screen, DiffusionInStripesKeepsItsBytes) {
  const TBitmap picture = RandomColour(72, 120, 9);
  TWorkerPool pool(3);
  std::vector<uint64_t> hashes;
  for (const int k : kCellHeights) {
    for (const int mode : {0, 1, 2}) {
      TScreen screen;
      if (mode == 0) {
        ApplyGrayScreen(GrayPlaneOf(picture), screen, k, TDither::Diffusion, &pool);
      } else {
        ApplySpectrumScreen(picture, screen, k, TDither::Diffusion, mode == 2, &pool);
      }
      hashes.push_back(ScreenHash(screen));
    }
  }
  const std::vector<uint64_t> expected = {
      520740196276481334u,   16762654808489346737u, 12649495763179940073u, 17326322574552433756u,
      11984202745829325531u, 17844745898171625476u, 7683414522803197215u,  1789106353542645130u,
      1131009427386053907u,  9735381649049038922u,  5220321131148742588u,  8865238883209360648u,
  };
  EXPECT_EQ(hashes, expected);
}

}  // namespace
