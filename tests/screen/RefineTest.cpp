// The refinement of diffused Spectrum screens: it only ever lowers its objective, keeps
// every rule of a screen, and gives the same bytes on any threads.
#include "screen/Refine.h"

#include "platform/WorkerPool.h"
#include "screen/Palette.h"
#include "screen/Screen.h"
#include "screen/ScreenMaker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr int kCellHeights[] = {1, 2, 4, 8};

// Noise over smooth gradients, so both busy and flat parts are refined.
TBitmap Picture(int width, int height, uint32_t seed, int noise) {
  std::mt19937 random(seed);
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const int n = noise == 0 ? 0 : int(random() % unsigned(noise)) - noise / 2;
      p[3 * x] = uint8_t(std::clamp(x * 255 / width + n, 0, 255));
      p[3 * x + 1] = uint8_t(std::clamp(y * 255 / height + n, 0, 255));
      p[3 * x + 2] = uint8_t(std::clamp((x + 2 * y) % 160 + 40 + n, 0, 255));
    }
  }
  return picture;
}

// Every rule a screen keeps: each pixel its cell's ink or paper, ink the
// higher number, a cell of one member showing it alone; bright-only screens
// of bright cells alone.
void ExpectScreenRules(const TScreen& screen, bool brightOnly, const std::string& what) {
  for (int cy = 0; cy < screen.CellRows(); ++cy) {
    for (int cx = 0; cx < screen.CellColumns(); ++cx) {
      const TCellAttribute& cell = screen.Cell(8 * cx, cy * screen.cellHeight);
      ASSERT_GE(cell.ink, cell.paper) << what;
      ASSERT_TRUE(!brightOnly || cell.bright) << what;
      bool inkSeen = false, paperSeen = false;
      for (int y = cy * screen.cellHeight; y < std::min(screen.height, (cy + 1) * screen.cellHeight); ++y) {
        for (int x = 8 * cx; x < 8 * cx + 8; ++x) {
          const uint8_t p = screen.Pixel(x, y);
          ASSERT_TRUE(p == cell.ink || p == cell.paper) << what << " at " << x << "," << y;
          inkSeen = inkSeen || p == cell.ink;
          paperSeen = paperSeen || p == cell.paper;
        }
      }
      ASSERT_TRUE(inkSeen && paperSeen) << what << " cell " << cx << "," << cy;
    }
  }
}

// The diffusion alone (no refinement), then refined by hand.
struct TUnrefined {
  TUnrefined() : saved(RefineSettings()) { SetRefineSettings(TRefineSettings{0, 0, false}); }
  ~TUnrefined() { SetRefineSettings(saved); }
  TRefineSettings saved;
};

TEST(Refine, LowersItsObjectiveAndKeepsTheScreenRules) {
  // Sizes that leave tiles, blocks and a band of cells short at the edges.
  const struct {
    int width, height, noise;
    uint32_t seed;
  } pictures[] = {{72, 44, 0, 1}, {136, 75, 60, 2}, {40, 33, 255, 3}};
  for (const auto& p : pictures) {
    const TBitmap colour = Picture(p.width, p.height, p.seed, p.noise);
    for (const int k : kCellHeights) {
      for (const bool brightOnly : {false, true}) {
        const std::string what = std::to_string(p.width) + "x" + std::to_string(p.height) + " k " +
                                 std::to_string(k) + (brightOnly ? " bright only" : "");
        TScreen screen;
        {
          TUnrefined unrefined;
          ApplySpectrumScreen(colour, screen, k, TDither::Diffusion, brightOnly);
        }
        const uint64_t before = SpectrumObjective(colour, screen);
        RefineSpectrumScreen(colour, screen, brightOnly, nullptr, TRefineSettings{});
        // Error diffusion leaves plenty to gain on every one of these.
        EXPECT_LT(SpectrumObjective(colour, screen), before) << what;
        ExpectScreenRules(screen, brightOnly, what);
      }
    }
  }
}

TEST(Refine, TheSameBytesOnAnyThreads) {
  // Tiles in several phases and rows, edges short.
  const TBitmap colour = Picture(200, 150, 9, 80);
  TWorkerPool one(1), three(3), eight(8);
  for (const int k : {1, 8}) {
    TScreen start;
    {
      TUnrefined unrefined;
      ApplySpectrumScreen(colour, start, k, TDither::Diffusion);
    }
    TScreen a = start, b = start, c = start;
    RefineSpectrumScreen(colour, a, false, nullptr, TRefineSettings{});
    RefineSpectrumScreen(colour, b, false, &three, TRefineSettings{});
    RefineSpectrumScreen(colour, c, false, &eight, TRefineSettings{});
    EXPECT_FALSE(a.pixels == start.pixels) << "k " << k;
    EXPECT_TRUE(a.pixels == b.pixels && a.cells == b.cells) << "k " << k;
    EXPECT_TRUE(a.pixels == c.pixels && a.cells == c.cells) << "k " << k;
  }
}

}  // namespace
