// The screens' speed, each beside a floor timed in the same run (vs_baseline):
// at 256 x 192 every palette, dither and cell against the gray one pass of the
// same picture (the aim is under 1 ms each: see the time column); at
// 4096 x 4096 spectrum diffusion against the gray one pass (aim: 4x); and
// fitting a 6000 x 4000 photo against one read of its pixels (aim: 5x); at
// 256 x 192 the gigascreen and ULAplus screens against the standard 8 x 8
// screen of the same dither (aim: under 50 ms each: see the time column).
#include "Baseline.h"
#include "convert/Kernels.h"
#include "platform/WorkerPool.h"
#include "screen/Adjust.h"
#include "screen/Dithers.h"
#include "screen/Fit.h"
#include "screen/Gigascreen.h"
#include "screen/Screen.h"
#include "screen/ScreenMaker.h"
#include "screen/UlaPlus.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// A photo-like picture: smooth gradients with a little noise.
TBitmap Photo(int width, int height) {
  TBitmap picture = TBitmap::ForOverwrite(width, height);
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const int n = int(random() % 16);
      p[3 * x] = uint8_t((x * 255 / width + n) & 255);
      p[3 * x + 1] = uint8_t((y * 255 / height + n) & 255);
      p[3 * x + 2] = uint8_t(((x + y) * 127 / (width + height) + 64 + n) & 255);
    }
  }
  return picture;
}

// One thread per core (at most 16); VELMORA_THREADS sets another count.
TWorkerPool& Pool() {
  static TWorkerPool pool(std::getenv("VELMORA_THREADS") ? std::atoi(std::getenv("VELMORA_THREADS")) : 0);
  return pool;
}

void GrayOnePass(const TBitmap& source, TBitmap& gray, TBitmap& a, TBitmap& b) {
  ApplyConversions(source, gray, a, b, 250, 250, Pool());
}

void Screens256(benchmark::State& state, bool spectrum, TDither dither, int k) {
  const TBitmap source = Photo(256, 192);
  TBitmap gray(256, 192), a(256, 192), b(256, 192);
  GrayOnePass(source, gray, a, b);
  TScreen screen;
  RunAgainstBaseline(
      state,
      [&] {
        if (spectrum) {
          ApplySpectrumScreen(source, screen, k, dither, false, &Pool());
        } else {
          ApplyGrayScreen(GrayPlaneOf(gray), screen, k, dither, &Pool());
        }
        benchmark::DoNotOptimize(screen.pixels.data());
      },
      [&] { GrayOnePass(source, gray, a, b); });
}

void MoreColours256(benchmark::State& state, bool gigascreen, TDither dither) {
  const TBitmap source = Photo(256, 192);
  TScreen screen, standard;
  RunAgainstBaseline(
      state,
      [&] {
        if (gigascreen) {
          ApplyGigascreen(source, screen, 8, dither, false, &Pool());
        } else {
          ApplyUlaPlusScreen(source, screen, 8, dither, &Pool());
        }
        benchmark::DoNotOptimize(screen.pixels.data());
      },
      [&] {
        ApplySpectrumScreen(source, standard, 8, dither, false, &Pool());
        benchmark::DoNotOptimize(standard.pixels.data());
      });
}

void Diffusion4096(benchmark::State& state) {
  const TBitmap source = Photo(4096, 4096);
  TBitmap gray(4096, 4096), a(4096, 4096), b(4096, 4096);
  TScreen screen;
  RunAgainstBaseline(
      state,
      [&] {
        ApplySpectrumScreen(source, screen, 1, TDither::Diffusion, false, &Pool());
        benchmark::DoNotOptimize(screen.pixels.data());
      },
      [&] { GrayOnePass(source, gray, a, b); });
}

// The adjustments beside the gray one pass of the same picture (aims: under
// 1 ms at 256 x 192; at 4096 x 4096 within 2x, sharpening within 4x).
void Adjust(benchmark::State& state, int size, TAdjustments adjustments) {
  const TBitmap source = Photo(size, size == 256 ? 192 : size);
  TBitmap gray(source.Width(), source.Height()), a(source.Width(), source.Height()),
      b(source.Width(), source.Height());
  TBitmap adjusted;
  ApplyAdjustments(source, adjusted, adjustments, &Pool());
  RunAgainstBaseline(
      state,
      [&] {
        ApplyAdjustments(source, adjusted, adjustments, &Pool());
        benchmark::DoNotOptimize(adjusted.ScanLine(0));
      },
      [&] { GrayOnePass(source, gray, a, b); });
}

void Fit6000(benchmark::State& state) {
  const TBitmap source = Photo(6000, 4000);
  TBitmap fitted;
  RunAgainstBaseline(
      state,
      [&] {
        ApplyFit(source, fitted, TFit::Cover, TPad::White, &Pool());
        benchmark::DoNotOptimize(fitted.ScanLine(0));
      },
      [&] {
        uint64_t sum = 0;
        for (int y = 0; y < source.Height(); ++y) {
          const uint8_t* p = source.ScanLine(y);
          for (size_t i = 0; i < 3 * size_t(source.Width()); ++i) {
            sum += p[i];
          }
        }
        benchmark::DoNotOptimize(sum);
      });
}

void Register() {
  for (const bool spectrum : {false, true}) {
    for (const TDitherRow& row : kDitherTable) {
      for (const int k : {1, 2, 4, 8}) {
        const std::string name = std::string("Screen256/") + (spectrum ? "spectrum/" : "gray/") + row.name +
                                 "/8x" + std::to_string(k);
        benchmark::RegisterBenchmark(name.c_str(), Screens256, spectrum, row.id, k)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  for (const bool gigascreen : {true, false}) {
    for (int d = 0; d < 3; ++d) {
      const std::string name = std::string("Screen256/") + (gigascreen ? "gigascreen/" : "ulaplus/") +
                               kDitherTable[d].name + "/8x8";
      benchmark::RegisterBenchmark(name.c_str(), MoreColours256, gigascreen, TDither(d))
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("Screen4096/spectrum/diffusion/8x1", Diffusion4096)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  TAdjustments colour;
  colour.saturation = 30;
  colour.gamma = 140;
  colour.hue = 20;
  TAdjustments sharpen;
  sharpen.sharpen = 50;
  TAdjustments gammaOnly;
  gammaOnly.gamma = 140;
  for (const int size : {256, 4096}) {
    const std::string at = size == 256 ? "256x192" : "4096x4096";
    for (const auto& [name, a] : {std::pair{"hue+saturation+gamma", colour}, std::pair{"gamma", gammaOnly},
                                  std::pair{"sharpen", sharpen}}) {
      benchmark::RegisterBenchmark(("Adjust/" + at + "/" + name).c_str(), Adjust, size, a)
          ->UseManualTime()
          ->Unit(size == 256 ? benchmark::kMicrosecond : benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("Fit/6000x4000/cover", Fit6000)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
