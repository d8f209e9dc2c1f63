// The display routine's cost, each beside the 256 x 192 conversion of the
// same picture for the same cells (on one thread, as the command line
// converts each picture), timed in the same run (vs_baseline):
// - Routine: generating one routine and judging it in the beam model at
//   every HALT phase and start shift (MakeDisplayRoutine does both);
// - Z80: writing the .z80 snapshot of a converted picture, as the export
//   table does (the routine made and judged, then encoded). Aim: under 20 ms.
#include "Baseline.h"
#include "export/Formats.h"
#include "machine/DisplayRoutine.h"
#include "pipeline/RoutinePicture.h"
#include "platform/ByteSink.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A photo-like picture: smooth gradients with a little noise.
TBitmap Photo() {
  TBitmap picture = TBitmap::ForOverwrite(256, 192);
  std::mt19937 random(1);
  for (int y = 0; y < 192; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < 256; ++x) {
      const int n = int(random() % 16);
      p[3 * x] = uint8_t((x * 255 / 256 + n) & 255);
      p[3 * x + 1] = uint8_t((y * 255 / 192 + n) & 255);
      p[3 * x + 2] = uint8_t(((x + y) * 127 / 448 + 64 + n) & 255);
    }
  }
  return picture;
}

TConvertSettings SettingsFor(TMachineModel machine, int k) {
  TConvertSettings settings;
  settings.palette = TPaletteKind::Spectrum;
  settings.conversion = TConversion::BestPair;
  settings.cellHeight = k;
  settings.machine = machine;
  return settings;
}

// The baseline: the plain conversion of the picture for the same cells.
void Conversion(const TBitmap& source, const TConvertSettings& settings) {
  TConvertSettings plain = settings;
  plain.machine = TMachineModel::None;
  const TConvertResult result = ConvertPicture(source, plain);
  benchmark::DoNotOptimize(result.preview.ScanLine(0));
}

void BM_Routine(benchmark::State& state, TMachineModel model, int k) {
  const TBitmap source = Photo();
  const TConvertSettings settings = SettingsFor(model, k);
  const TConvertResult converted = ConvertRoutinePicture(source, settings);
  const TZxScreen zx = MakeZxScreen(converted.screen, false);
  const TMachine& machine = MachineOf(model);
  const TRoutineColumns columns = RoutineColumns(model, k);
  size_t bytes = 0;
  RunAgainstBaseline(
      state,
      [&] {
        const TDisplayRoutine routine = MakeDisplayRoutine(machine, zx, k, columns);
        bytes = routine.codeBytes;
        benchmark::DoNotOptimize(routine.block.data());
      },
      [&] { Conversion(source, settings); });
  state.counters["code_bytes"] = double(bytes);
  state.counters["columns"] = columns.Count();
}

void BM_Z80(benchmark::State& state, TMachineModel model, int k) {
  const TBitmap source = Photo();
  const TConvertSettings settings = SettingsFor(model, k);
  const TConvertResult converted = ConvertRoutinePicture(source, settings);
  const TFormat& z80 = FormatOf(TFormatId::Z80);
  RunAgainstBaseline(
      state,
      [&] {
        TVectorSink sink;
        z80.encode(converted.preview, &converted.screen, settings, "photo.bmp", sink);
        benchmark::DoNotOptimize(sink.bytes.data());
      },
      [&] { Conversion(source, settings); });
}

}  // namespace

BENCHMARK_CAPTURE(BM_Routine, 48k_8x2, TMachineModel::Spectrum48, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Routine, 48k_8x1, TMachineModel::Spectrum48, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Routine, 128k_8x2, TMachineModel::Spectrum128, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Routine, plus2a_8x2, TMachineModel::Plus2A, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Z80, 48k_8x2, TMachineModel::Spectrum48, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Z80, 48k_8x1, TMachineModel::Spectrum48, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Z80, 128k_8x4, TMachineModel::Spectrum128, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
