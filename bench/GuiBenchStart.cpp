// The start: from creating the main window in a directory whose first picture
// is large to the window's first paint (its creation handler lists the
// directory, loads the picture and converts it), beside loading the same file
// alone, on Qt's offscreen platform. On Linux, peak_MB is the process's peak
// resident memory over the window's starts, counted from just before the
// first (the picture written for them is gone by then). whole_ms is the time
// from the start until the whole conversion is done (a big picture's rows out
// of view are converted beside the first paint). vs_empty_start sets the
// start against one in an empty directory, in the same run.
#include "Baseline.h"
#include "app/Pipeline.h"
#include "app/main.h"
#include "picture/TBitmap.h"
#include "support/TempDirectory.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

#ifdef __linux__
// The peak resident memory starts again from what the process holds now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory since the last reset, in MB; 0 where unknown.
double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kilobytes = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kilobytes;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return kilobytes * 1024 / 1e6;
}
#endif

// Notes the first paint of the widget it watches.
class TPaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

void BM_StartToFirstPaint(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const TTempDirectory directory;
  const std::string path = directory / "picture.bmp";
  {
    TBitmap picture = TBitmap::ForOverwrite(width, height);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < width * 3; ++x) row[x] = uint8_t(x * 7 + y * 13);
    }
    picture.SaveToFile(path);
  }
  const TTempDirectory emptyDirectory;
  char previous[4096];
  if (::getcwd(previous, sizeof previous) == nullptr || ::chdir(directory.Path().c_str()) != 0) std::abort();
  // The window is destroyed outside the timed part: only the way to the first
  // paint counts.
  using Clock = std::chrono::steady_clock;
  bool loaded = true;
  double workSeconds = 0, baselineSeconds = 0, wholeSeconds = 0, emptySeconds = 0;
  // The window created in the working directory, to its first paint.
  const auto startToPaint = [] {
    const auto t0 = Clock::now();
    Application->CreateForm(Form1);
    TPaintWatch watch;
    Form1->Handle()->installEventFilter(&watch);
    Form1->Show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  // One start first, untimed, in the empty directory: the toolkit's first
  // window loads its fonts and styles once per process.
  if (::chdir(emptyDirectory.Path().c_str()) != 0) std::abort();
  startToPaint();
  delete Form1;
  Form1 = nullptr;
  if (::chdir(directory.Path().c_str()) != 0) std::abort();
#ifdef __linux__
  ResetPeakMemory();
#endif
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double w = startToPaint();
    FinishConversion();
    wholeSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    loaded = loaded && Form1->Original->Picture->Bitmap->Width() == width;
    delete Form1;
    Form1 = nullptr;
    const auto t2 = Clock::now();
    {
      TBitmap alone;
      alone.LoadFromFile(path);
      benchmark::DoNotOptimize(alone.ScanLine(0));
    }
    const auto t3 = Clock::now();
    workSeconds += w;
    baselineSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(w);
    if (::chdir(emptyDirectory.Path().c_str()) != 0) std::abort();
    emptySeconds += startToPaint();
    delete Form1;
    Form1 = nullptr;
    if (::chdir(directory.Path().c_str()) != 0) std::abort();
  }
  state.counters["vs_baseline"] = workSeconds / baselineSeconds;
  state.counters["vs_empty_start"] = workSeconds / emptySeconds;
  state.counters["whole_ms"] = 1e3 * wholeSeconds / double(state.iterations());
#ifdef __linux__
  state.counters["peak_MB"] = PeakMemoryMB();
#endif
  if (::chdir(previous) != 0) std::abort();
  if (!loaded) state.SkipWithError("picture not loaded");
  state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}
BENCHMARK(BM_StartToFirstPaint)
    ->Args({4096, 4096})
    ->Args({16384, 8192})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  int qtArgc = 1;
  char name[] = "guibench";
  char* qtArgv[] = {name, nullptr};
  TApplication application(qtArgc, qtArgv);
  TErrorBoxCapture errors;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& box : errors.Boxes()) std::fprintf(stderr, "error box: %s\n", box.text.c_str());
  return errors.Boxes().empty() ? 0 : 1;
}
