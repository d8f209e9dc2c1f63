// The main window's two hot paths, on Qt's offscreen platform:
// - listing a directory of 10,000 BMP files: ListBmpFiles itself (the search,
//   the bulk add into Files and the load of the first, a 1 x 1 picture), and
//   the bulk add alone, each beside a plain read of the same directory;
// - one slider step: the full Recompute with its immediate repaint of the shown
//   window, on 256 x 192 and on a 24-megapixel picture, beside a memcpy of the
//   picture's bytes; on 4096 x 4096 and 6000 x 4000 beside the one-pass floor
//   (OnePassFloor.h: vs_baseline) and the earlier 24-bit layout's floor
//   (vs_24bit_floor); on 256 x 192 beside the one-pass conversion alone.
//   VELMORA_THREADS sets the program's thread count;
// - the View menu at 256 x 192: a slider step in every combination of zoom
//   (1, 2, 4) and levels in Spectrum colours (off, on), and each view change
//   itself (a zoom step, the colours on and off), paint included, beside a
//   memcpy of the picture's bytes;
// - the Picture and Conversion menus with a fit (a 256 x 192 picture fitted):
//   a slider step in every combination of palette, dithering and cells, paint
//   included, beside the same memcpy; and on a 4096 x 4096 picture a slider
//   step with a fit (the fitted picture kept) and a change of the fit (the
//   picture fitted again), beside a memcpy of the picture.
#include "Baseline.h"
#include "ManyBmpFiles.h"
#include "OnePassFloor.h"
#include "app/Chandir.h"
#include "app/FileList.h"
#include "app/Pipeline.h"
#include "app/View.h"
#include "app/main.h"
#include "browse/BmpSearch.h"
#include "convert/Kernels.h"
#include "platform/WorkerPool.h"
#include "screen/Dithers.h"
#include "support/TempDirectory.h"

#include <QApplication>
#include <QEvent>

#include <chrono>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_ListBmpFiles10000(benchmark::State& state) {
  static TManyBmpFiles fixture;
  size_t read = 0;
  RunAgainstBaseline(
      state, [&] { ListBmpFiles(fixture.directory); },
      [&] {
        read = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fixture.directory)) {
          read += entry.path().filename().string()[0] != '.';
        }
      },
      TManyBmpFiles::kFiles);
  if (Form1->Files->Items->Count() != TManyBmpFiles::kFiles || read != size_t(TManyBmpFiles::kFiles) ||
      CurrentFile.empty()) {
    state.SkipWithError("wrong count, or the first file was not loaded");
  }
}
BENCHMARK(BM_ListBmpFiles10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The list's part alone: the bulk add of the 10,000 names already found.
void BM_FilesBulkAdd10000(benchmark::State& state) {
  static TManyBmpFiles fixture;
  const std::vector<std::string> names = FindBmpFiles(fixture.directory);
  size_t read = 0;
  RunAgainstBaseline(
      state,
      [&] {
        Form1->Files->Items->Clear();
        Form1->Files->Items->AddStrings(names);
        Form1->Files->SetItemIndex(0);
      },
      [&] {
        read = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fixture.directory)) {
          read += entry.path().filename().string()[0] != '.';
        }
      },
      TManyBmpFiles::kFiles);
}
BENCHMARK(BM_FilesBulkAdd10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loads a width x height picture into the window, as a click in the list would.
bool LoadPicture(int width, int height) {
  const TTempDirectory directory;
  {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < width * 3; ++x) row[x] = uint8_t(x * 7 + y * 13);
    }
    picture.SaveToFile(directory / "picture.bmp");
  }
  ListBmpFiles(directory.Path());
  return Form1->Original->Picture->Bitmap->Width() == width;
}

void BM_SliderStep(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  if (!LoadPicture(width, height)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(height);
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  RunAgainstBaseline(
      state, [&] { Form1->Bright->SetPosition(250 + (++step & 1)); },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}

// The step beside the floor of its memory traffic, into images of its own.
void BM_SliderStepVsFloor(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  if (!LoadPicture(width, height)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  TBitmap a(width, height, TPixelFormat::pf8bit), b = a, c = a;
  TBitmap wideA(width, height), wideB(width, height), wideC(width, height);
  int step = 0;
  RunAgainstBaselines(
      state, [&] { Form1->Bright->SetPosition(250 + (++step & 1)); },
      [&] {
        OnePassFloor(original, a, b, c);
        benchmark::ClobberMemory();
      },
      "24bit_floor",
      [&] {
        TwentyFourBitFloor(original, wideA, wideB, wideC);
        benchmark::ClobberMemory();
      });
  state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}

// The step beside the one-pass conversion alone, on the same images.
void BM_SliderStepVsKernels(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  if (!LoadPicture(width, height)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  TBitmap gray(width, height, TPixelFormat::pf8bit), zx = gray, zx2 = gray;
  static TWorkerPool pool([] {
    const char* threads = std::getenv("VELMORA_THREADS");
    return threads != nullptr ? std::atoi(threads) : 0;
  }());
  int step = 0;
  RunAgainstBaseline(
      state, [&] { Form1->Bright->SetPosition(250 + (++step & 1)); },
      [&] {
        ApplyConversions(original, gray, zx, zx2, 250 + (step & 1), Form1->Contrast->Position(), pool);
        benchmark::ClobberMemory();
      });
  state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}
BENCHMARK(BM_SliderStepVsFloor)
    ->Args({4096, 4096})
    ->Args({6000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderStepVsKernels)->Args({256, 192})->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SliderStep)
    ->Args({256, 192})
    ->Args({6000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The view of the combination (zoom, levels in colour).
void SetView(int zoom, bool levels) {
  (zoom == 4 ? Form1->Zoom4 : zoom == 2 ? Form1->Zoom2 : Form1->Zoom1)->SetChecked(true);
  Form1->SpectrumLevels->SetChecked(levels);
  SetViewZoom(zoom);
}

void BM_SliderStepInView(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const bool levels = state.range(1) != 0;
  if (!LoadPicture(256, 192)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  SetView(zoom, levels);
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(original.Height());
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  RunAgainstBaseline(
      state, [&] { Form1->Bright->SetPosition(250 + (++step & 1)); },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  if (Form1->Gray->Zoom() != zoom) state.SkipWithError("the view was not set");
  state.SetLabel("zoom " + std::to_string(zoom) + (levels ? ", Spectrum colours" : ", gray"));
  SetView(1, false);
}
BENCHMARK(BM_SliderStepInView)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A view change and its paint: 0 a zoom step 1 <-> 2 (the region recentred),
// 1 the levels' colours on and off.
void BM_ViewChange(benchmark::State& state) {
  const bool colours = state.range(0) != 0;
  if (!LoadPicture(256, 192)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(original.Height());
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  RunAgainstBaseline(
      state, [&] { colours ? SetView(1, (++step & 1) != 0) : SetView((++step & 1) ? 2 : 1, false); },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  state.SetLabel(colours ? "levels in colour on / off" : "zoom 1x / 2x");
  SetView(1, false);
}
BENCHMARK(BM_ViewChange)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The menus back at their defaults, for the benchmarks after a mode's.
void MenusBack() {
  for (TMenuItem* item : {Form1->FitNone, Form1->GrayLevels, Form1->DitherNone, Form1->Cells[0]})
    item->SetChecked(true);
  Form1->BestPairRight->SetChecked(false);
  Recompute();
}

void BM_SliderStepInMode(benchmark::State& state) {
  const bool spectrum = state.range(0) != 0;
  const int dither = int(state.range(1));
  const int cellIndex = int(state.range(2));
  if (!LoadPicture(256, 192)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  Form1->FitContain->SetChecked(true);
  (spectrum ? Form1->SpectrumColours : Form1->GrayLevels)->SetChecked(true);
  (dither == 2   ? Form1->DitherDiffusion
   : dither == 1 ? Form1->DitherOrdered
                 : Form1->DitherNone)
      ->SetChecked(true);
  Form1->Cells[cellIndex]->SetChecked(true);
  Form1->BestPairRight->SetChecked(true);
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(original.Height());
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  RunAgainstBaseline(
      state, [&] { Form1->Bright->SetPosition(250 + (++step & 1)); },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  if (MenusAtDefaults()) state.SkipWithError("the menus were not set");
  state.SetLabel(std::string(spectrum ? "spectrum" : "gray") + ", " + kDitherTable[dither].name + ", 8 x " +
                 std::to_string(1 << cellIndex));
  MenusBack();
}
BENCHMARK(BM_SliderStepInMode)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 0: a slider step with the Spectrum's colours and diffusion on the fitted
// picture; 1: the fit switched between contain and cover.
void BM_LargePictureInMode(benchmark::State& state) {
  const bool refit = state.range(0) != 0;
  if (!LoadPicture(4096, 4096)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  Form1->FitContain->SetChecked(true);
  Form1->SpectrumColours->SetChecked(true);
  Form1->DitherDiffusion->SetChecked(true);
  Recompute();
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(original.Height());
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  RunAgainstBaseline(
      state,
      [&] {
        if (refit) {
          ((++step & 1) ? Form1->FitCover : Form1->FitContain)->SetChecked(true);
          Recompute();
        } else {
          Form1->Bright->SetPosition(250 + (++step & 1));
        }
      },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  state.SetLabel(refit ? "4096 x 4096, fit contain <-> cover" : "4096 x 4096 fitted, slider step");
  for (TMenuItem* item : {Form1->FitNone, Form1->GrayLevels, Form1->DitherNone}) item->SetChecked(true);
  Recompute();
}
BENCHMARK(BM_LargePictureInMode)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The end of the last paint of the boxes while the right-hand caption says
// they show a preview (the dithering before its refinement).
class TPreviewPaints : public QObject {
 public:
  std::chrono::steady_clock::time_point last{};
  bool seen = false;
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool result = QObject::eventFilter(object, event);
    if (event->type() == QEvent::Paint && Form1->Label2->Caption().find("(preview)") != std::string::npos) {
      last = std::chrono::steady_clock::now();
      seen = true;
    }
    return result;
  }
};

// A slider step in every mode: paint_ms from the step to the boxes painted
// (the part in view; with a refinement, its fast pass), refined_ms to the
// boxes painted refined (the step's return), whole_ms to the whole
// conversion; the time is whole_ms beside the picture's memcpy. Arguments:
// 4096 x 4096 (else 256 x 192), a fit (contain), the Spectrum's colours, the
// dither, the cells.
void BM_StepEveryMode(benchmark::State& state) {
  const bool large = state.range(0) != 0;
  if (!LoadPicture(large ? 4096 : 256, large ? 4096 : 192)) {
    state.SkipWithError("picture not loaded");
    return;
  }
  const bool fit = state.range(1) != 0, spectrum = state.range(2) != 0;
  const int dither = int(state.range(3)), cellIndex = int(state.range(4));
  (fit ? Form1->FitContain : Form1->FitNone)->SetChecked(true);
  (spectrum ? Form1->SpectrumColours : Form1->GrayLevels)->SetChecked(true);
  (dither == 2   ? Form1->DitherDiffusion
   : dither == 1 ? Form1->DitherOrdered
                 : Form1->DitherNone)
      ->SetChecked(true);
  Form1->Cells[cellIndex]->SetChecked(true);
  Form1->BestPairRight->SetChecked(true);
  Recompute();
  FinishConversion();
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  const size_t bytes = original.Stride() * size_t(original.Height());
  std::vector<uint8_t> copy(bytes);
  int step = 0;
  double paint = 0, refined = 0, whole = 0;
  int steps = 0;
  TPreviewPaints previews;
  QApplication::instance()->installEventFilter(&previews);
  const auto ms = [](auto from, auto to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  RunAgainstBaseline(
      state,
      [&] {
        previews.seen = false;
        const auto start = std::chrono::steady_clock::now();
        Form1->Bright->SetPosition(250 + (++step & 1));
        const auto painted = std::chrono::steady_clock::now();
        FinishConversion();
        const auto done = std::chrono::steady_clock::now();
        paint += ms(start, previews.seen ? previews.last : painted);
        refined += ms(start, painted);
        whole += ms(start, done);
        ++steps;
      },
      [&] {
        std::memcpy(copy.data(), original.ScanLine(0), bytes);
        benchmark::DoNotOptimize(copy.data());
      });
  QApplication::instance()->removeEventFilter(&previews);
  if (steps > 0) {
    state.counters["paint_ms"] = paint / steps;
    state.counters["refined_ms"] = refined / steps;
    state.counters["whole_ms"] = whole / steps;
  }
  state.SetLabel(std::string(large ? "4096 x 4096" : "256 x 192") + (fit ? ", fit" : "") + ", " +
                 (spectrum ? "spectrum" : "gray") + ", " + kDitherTable[dither].name + ", 8 x " +
                 std::to_string(1 << cellIndex));
  MenusBack();
}
// Cells 8 x 1 and 8 x 8 at 4096 x 4096 keep the run short; every cell at
// 256 x 192.
BENCHMARK(BM_StepEveryMode)
    ->ArgsProduct({{0}, {0, 1}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}})
    ->ArgsProduct({{1}, {0, 1}, {0, 1}, {0, 1, 2}, {0, 3}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  // The window as the program makes it, started in an empty directory.
  const TTempDirectory empty;
  if (::chdir(empty.Path().c_str()) != 0) return 1;
  int qtArgc = 1;
  char name[] = "guibench";
  char* qtArgv[] = {name, nullptr};
  TApplication application(qtArgc, qtArgv);
  TErrorBoxCapture errors;
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Form1->Show();
  QApplication::processEvents();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& box : errors.Boxes()) std::fprintf(stderr, "error box: %s\n", box.text.c_str());
  return errors.Boxes().empty() ? 0 : 1;
}
