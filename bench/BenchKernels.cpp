// The three conversion stages in the program's order (grayscale, mean-split,
// dominant-level) beside the memory floor: three memcpy copies of the same image
// (source to gray, gray to each preview), in the same run. ns_per_item is per
// pixel. Single stages are shown too, each beside the one copy it stands for.
//
// The one-pass conversion (ApplyConversions) is shown beside the floor of its
// work: one thread that reads the source once and writes three images of its
// size with streaming stores. The thread count is the fifth argument (0: the
// program's, the cores up to 16); VELMORA_THREADS overrides it for every
// figure, so the same run can be repeated on 2 threads.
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

void Copy(const TBitmap& from, TBitmap& to) {
  std::memcpy(to.ScanLine(0), from.ScanLine(0), from.Stride() * size_t(from.Height()));
}

struct TImages {
  explicit TImages(const benchmark::State& state)
      : source(RandomColours(int(state.range(0)), int(state.range(1)))),
        gray(source.Width(), source.Height()),
        zx(source.Width(), source.Height()),
        zx2(source.Width(), source.Height()) {
    ApplyGrayscale(source, gray, 250, 250);  // realistic gray input for the cell stages
  }
  int64_t Pixels() const { return int64_t(source.Width()) * source.Height(); }
  TBitmap source, gray, zx, zx2;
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

void OnePassFloor(const TImages& images) {
  OnePassFloor(images.source, const_cast<TBitmap&>(images.gray), const_cast<TBitmap&>(images.zx),
               const_cast<TBitmap&>(images.zx2));
}

// Arguments: width, height, brightness, contrast, threads; the histogram is
// made once, as the program makes it once per picture.
void BM_OnePass(benchmark::State& state) {
  TImages images(state);
  TWorkerPool pool(Threads(state));
  const TWeightedHistogram histogram = WeightedHistogram(images.source, pool);
  const int brightness = int(state.range(2));
  const int contrast = int(state.range(3));
  RunAgainstBaseline(
      state,
      [&] {
        ApplyConversions(images.source, images.gray, images.zx, images.zx2, brightness, contrast, pool,
                         &histogram);
        benchmark::ClobberMemory();
      },
      [&] {
        OnePassFloor(images);
        benchmark::ClobberMemory();
      },
      images.Pixels());
  state.SetLabel(std::to_string(pool.Threads()) + " threads");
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
