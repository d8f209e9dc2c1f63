// The three conversion stages in the program's order (grayscale, mean-split,
// dominant-level) beside the memory floor: three memcpy copies of the derived
// images' bytes (source to gray, gray to each preview), in the same run. ns_per_item is per
// pixel. Single stages are shown too, each beside the one copy it stands for.
//
// The one-pass conversion (ApplyConversions) into one-byte images, as the
// program holds them, is shown beside the floor of its work (OnePassFloor.h):
// one thread that reads the source once and writes one byte a pixel to each
// of three images with streaming stores (vs_baseline), and beside the floor of
// the earlier 24-bit layout, three whole copies of the source
// (vs_24bit_floor). The thread count is the fifth argument (0: the program's,
// the cores up to 16); VELMORA_THREADS overrides it for every figure, so the
// same run can be repeated on 2 threads. BM_OnePass24bit is the one pass into
// 24-bit images, beside the same two floors.
#include "Baseline.h"
#include "OnePassFloor.h"
#include "convert/Kernels.h"
#include "picture/TBitmap.h"
#include "platform/Simd.h"
#include "platform/WorkerPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

TBitmap RandomColours(int width, int height) {
  std::mt19937 engine(1);
  TBitmap bitmap = TBitmap::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int i = 0; i < width * 3; ++i) {
      row[i] = uint8_t(engine() & 0xFF);
    }
  }
  return bitmap;
}

// As many bytes as to holds (from holds at least as many).
void Copy(const TBitmap& from, TBitmap& to) {
  std::memcpy(to.ScanLine(0), from.ScanLine(0), to.Stride() * size_t(to.Height()));
}

// The derived images in format: pf8bit as the program holds them, pf24bit
// for the earlier layout.
struct TImages {
  explicit TImages(const benchmark::State& state, TPixelFormat format = TPixelFormat::pf8bit)
      : source(RandomColours(int(state.range(0)), int(state.range(1)))),
        gray(source.Width(), source.Height(), format),
        zx(source.Width(), source.Height(), format),
        zx2(source.Width(), source.Height(), format) {
    ApplyGrayscale(source, gray, 250, 250);  // realistic gray input for the cell stages
  }
  int64_t Pixels() const { return int64_t(source.Width()) * source.Height(); }
  TBitmap source, gray, zx, zx2;
};

// Three 24-bit images of source's size, for the earlier layout's floor.
struct TWideImages {
  explicit TWideImages(const TBitmap& source)
      : a(source.Width(), source.Height()),
        b(source.Width(), source.Height()),
        c(source.Width(), source.Height()) {}
  TBitmap a, b, c;
};

// Settings away from neutral, so that both clamps and the stretch do work.
constexpr int kBrightness = 270;
constexpr int kContrast = 320;

// Arguments: width, height, brightness, contrast.
void BM_Pipeline(benchmark::State& state) {
  TImages images(state);
  const int brightness = int(state.range(2));
  const int contrast = int(state.range(3));
  RunAgainstBaseline(
      state,
      [&] {
        ApplyGrayscale(images.source, images.gray, brightness, contrast);
        ApplyMeanSplit(images.gray, images.zx);
        ApplyDominant(images.gray, images.zx2);
        benchmark::ClobberMemory();
      },
      [&] {
        Copy(images.source, images.gray);
        Copy(images.gray, images.zx);
        Copy(images.gray, images.zx2);
        benchmark::ClobberMemory();
      },
      images.Pixels());
}

void BM_Grayscale(benchmark::State& state) {
  TImages images(state);
  RunAgainstBaseline(
      state,
      [&] {
        ApplyGrayscale(images.source, images.gray, kBrightness, kContrast);
        benchmark::ClobberMemory();
      },
      [&] {
        Copy(images.source, images.gray);
        benchmark::ClobberMemory();
      },
      images.Pixels());
}

void BM_MeanSplit(benchmark::State& state) {
  TImages images(state);
  RunAgainstBaseline(
      state,
      [&] {
        ApplyMeanSplit(images.gray, images.zx);
        benchmark::ClobberMemory();
      },
      [&] {
        Copy(images.gray, images.zx);
        benchmark::ClobberMemory();
      },
      images.Pixels());
}

void BM_Dominant(benchmark::State& state) {
  TImages images(state);
  RunAgainstBaseline(
      state,
      [&] {
        ApplyDominant(images.gray, images.zx2);
        benchmark::ClobberMemory();
      },
      [&] {
        Copy(images.gray, images.zx2);
        benchmark::ClobberMemory();
      },
      images.Pixels());
}

int Threads(const benchmark::State& state) {
  if (const char* threads = std::getenv("VELMORA_THREADS")) return std::atoi(threads);
  return int(state.range(4));
}

// Arguments: width, height, brightness, contrast, threads; the histogram is
// made once, as the program makes it once per picture.
void OnePassBesideFloors(benchmark::State& state, TPixelFormat format) {
  TImages images(state, format);
  TBitmap a(images.source.Width(), images.source.Height(), TPixelFormat::pf8bit);
  TBitmap b = a, c = a;
  TWideImages wide(images.source);
  TWorkerPool pool(Threads(state));
  const TWeightedHistogram histogram = WeightedHistogram(images.source, pool);
  const int brightness = int(state.range(2));
  const int contrast = int(state.range(3));
  RunAgainstBaselines(
      state,
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, brightness, contrast, pool,
                         &histogram);
        benchmark::ClobberMemory();
      },
      [&] {
        OnePassFloor(images.source, a, b, c);
        benchmark::ClobberMemory();
      },
      "24bit_floor",
      [&] {
        TwentyFourBitFloor(images.source, wide.a, wide.b, wide.c);
        benchmark::ClobberMemory();
      },
      images.Pixels());
  state.SetLabel(std::to_string(pool.Threads()) + " threads");
}

void BM_OnePass(benchmark::State& state) { OnePassBesideFloors(state, TPixelFormat::pf8bit); }
void BM_OnePass24bit(benchmark::State& state) { OnePassBesideFloors(state, TPixelFormat::pf24bit); }

// The new floor beside the earlier layout's: the traffic one byte a pixel
// saves, on one thread.
void BM_OnePassFloor(benchmark::State& state) {
  TImages images(state);
  TWideImages wide(images.source);
  RunAgainstBaseline(
      state,
      [&] {
        OnePassFloor(images.source, images.gray, images.zx, images.zx2);
        benchmark::ClobberMemory();
      },
      [&] {
        TwentyFourBitFloor(images.source, wide.a, wide.b, wide.c);
        benchmark::ClobberMemory();
      },
      images.Pixels());
}

// The mean from a first pass of its own instead of the histogram, beside the
// histogram's one-pass conversion: vs_baseline above 1 is the histogram's gain
// per step.
void BM_OnePassFirstPassMean(benchmark::State& state) {
  TImages images(state);
  TWorkerPool pool(Threads(state));
  const TWeightedHistogram histogram = WeightedHistogram(images.source, pool);
  RunAgainstBaseline(
      state,
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, kBrightness, kContrast, pool);
        benchmark::ClobberMemory();
      },
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, kBrightness, kContrast, pool,
                         &histogram);
        benchmark::ClobberMemory();
      },
      images.Pixels());
  state.SetLabel(std::to_string(pool.Threads()) + " threads");
}

// What the histogram costs once per picture, beside one first pass's worth of
// reading: a one-pass conversion without it.
void BM_WeightedHistogram(benchmark::State& state) {
  TImages images(state);
  TWorkerPool pool(Threads(state));
  RunAgainstBaseline(
      state, [&] { benchmark::DoNotOptimize(WeightedHistogram(images.source, pool).pixels); },
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, kBrightness, kContrast, pool);
        benchmark::ClobberMemory();
      },
      images.Pixels());
  state.SetLabel(std::to_string(pool.Threads()) + " threads");
}

// The one pass beside the three stages in a row, both on one picture.
void BM_OnePassVsStages(benchmark::State& state) {
  TImages images(state);
  TWorkerPool pool(Threads(state));
  const TWeightedHistogram histogram = WeightedHistogram(images.source, pool);
  RunAgainstBaseline(
      state,
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, kBrightness, kContrast, pool,
                         &histogram);
        benchmark::ClobberMemory();
      },
      [&] {
        ApplyGrayscale(images.source, images.gray, kBrightness, kContrast);
        ApplyMeanSplit(images.gray, images.zx);
        ApplyDominant(images.gray, images.zx2);
        benchmark::ClobberMemory();
      },
      images.Pixels());
  state.SetLabel(std::to_string(pool.Threads()) + " threads");
}

}  // namespace

BENCHMARK(BM_OnePass)
    ->Args({4096, 4096, kBrightness, kContrast, 0})
    ->Args({6000, 4000, kBrightness, kContrast, 0})
    ->Args({4096, 4096, kBrightness, kContrast, 1})
    ->Args({6000, 4000, kBrightness, kContrast, 1})
    ->Args({256, 192, kBrightness, kContrast, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePass24bit)
    ->Args({4096, 4096, kBrightness, kContrast, 0})
    ->Args({4096, 4096, kBrightness, kContrast, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassFloor)
    ->Args({4096, 4096})
    ->Args({6000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassFirstPassMean)
    ->Args({4096, 4096, kBrightness, kContrast, 0})
    ->Args({4096, 4096, kBrightness, kContrast, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeightedHistogram)
    ->Args({4096, 4096, kBrightness, kContrast, 0})
    ->Args({4096, 4096, kBrightness, kContrast, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassVsStages)
    ->Args({4096, 4096, kBrightness, kContrast, 0})
    ->Args({256, 192, kBrightness, kContrast, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline)
    ->Args({4096, 4096, kBrightness, kContrast})
    ->Args({256, 192, kBrightness, kContrast})
    ->Args({4096, 4096, 250, 250})  // the settings after start-up and reset
    ->Args({4096, 4096, 250, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grayscale)->Args({4096, 4096})->Args({256, 192})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanSplit)->Args({4096, 4096})->Args({256, 192})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dominant)->Args({4096, 4096})->Args({256, 192})->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
