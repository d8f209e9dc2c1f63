// The three conversion stages in the program's order (grayscale, mean-split,
// dominant-level) beside the memory floor: three memcpy copies of the same image
// (source to gray, gray to each preview), in the same run. ns_per_item is per
// pixel. Single stages are shown too, each beside the one copy it stands for.
#include "Baseline.h"
#include "convert/Kernels.h"
#include "platform/TBitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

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

}  // namespace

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
