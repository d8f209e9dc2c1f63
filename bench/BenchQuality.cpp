// How the screens look: per picture of bench/data and per mode, the seen PSNR,
// the PSNR in sRGB of the 256 x 192 picture and of its screen drawn in the
// palette, both first blurred (a Gaussian of sigma 1 px, in linear light, as
// light mixes in the eye). Gray modes are measured against the gray stage's
// picture, spectrum modes against the colour picture. Each benchmark runs
// once and reports the counter seen_psnr (dB); the photo_mean lines average
// the photos. spectrum/diffusion-unrefined is the spectrum diffusion without
// its refinement (the screen it starts from). The QualityTime lines weigh
// the refinement's settings: the photos' mean seen PSNR at 8 x 1, and the
// time of the whole spectrum diffusion per photo, beside the unrefined
// diffusion's (vs_baseline), on one thread and on the pool.
#include "Baseline.h"
#include "convert/Kernels.h"
#include "picture/PictureRead.h"
#include "platform/WorkerPool.h"
#include "screen/Dithers.h"
#include "screen/Gigascreen.h"
#include "screen/Palette.h"
#include "screen/Refine.h"
#include "screen/Screen.h"
#include "screen/ScreenMaker.h"
#include "screen/UlaPlus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct TPicture {
  std::string name;
  TBitmap colour;
  TBitmap gray;
};

std::vector<TPicture>& Pictures() {
  static std::vector<TPicture> pictures = [] {
    std::vector<TPicture> list;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_BENCH_DATA)) {
      if (entry.path().extension() == ".png") {
        paths.push_back(entry.path());
      }
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      TPicture picture{path.stem().string(), LoadPicture(path.string()), {}};
      picture.gray = TBitmap(picture.colour.Width(), picture.colour.Height());
      ApplyGrayscale(picture.colour, picture.gray, 250, 250);
      list.push_back(std::move(picture));
    }
    return list;
  }();
  return pictures;
}

double ToLinear(uint8_t v) { return kLinearLight[v] / 65535.0; }
double ToSrgb(double l) {
  l = std::clamp(l, 0.0, 1.0);
  return 255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
}

// Each channel blurred in linear light, edges clamped, then back to sRGB.
std::vector<double> SeenPicture(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  double kernel[7];
  double total = 0;
  for (int i = -3; i <= 3; ++i) {
    total += kernel[i + 3] = std::exp(-0.5 * i * i);
  }
  for (double& k : kernel) {
    k /= total;
  }
  std::vector<double> a(size_t(w) * h * 3), b(a.size());
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < 3 * w; ++i) {
      a[size_t(y) * 3 * w + i] = ToLinear(picture.ScanLine(y)[i]);
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = -3; i <= 3; ++i) {
          s += kernel[i + 3] * a[(size_t(y) * w + std::clamp(x + i, 0, w - 1)) * 3 + c];
        }
        b[(size_t(y) * w + x) * 3 + c] = s;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = -3; i <= 3; ++i) {
          s += kernel[i + 3] * b[(size_t(std::clamp(y + i, 0, h - 1)) * w + x) * 3 + c];
        }
        a[(size_t(y) * w + x) * 3 + c] = ToSrgb(s);
      }
    }
  }
  return a;
}

double SeenPsnr(const TBitmap& original, const TBitmap& screen) {
  const std::vector<double> a = SeenPicture(original), b = SeenPicture(screen);
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sum += (a[i] - b[i]) * (a[i] - b[i]);
  }
  const double mse = sum / double(a.size());
  return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

struct TMode {
  bool spectrum;
  TDither dither;
  int cellHeight;
  bool unrefined = false;
  // Gigascreen or ULAplus (their palettes with spectrum set): 8 x 8 cells.
  const char* more = nullptr;
};

// The refinement's settings for the scope of one measure.
struct TRefineScope {
  explicit TRefineScope(const TRefineSettings& settings) : saved(RefineSettings()) {
    SetRefineSettings(settings);
  }
  ~TRefineScope() { SetRefineSettings(saved); }
  TRefineSettings saved;
};

double Measure(const TPicture& picture, const TMode& mode) {
  TScreen screen;
  TBitmap shown;
  if (mode.more != nullptr) {
    const bool giga = std::string(mode.more) == "gigascreen";
    if (giga) {
      ApplyGigascreen(picture.colour, screen, 8, mode.dither);
    } else {
      ApplyUlaPlusScreen(picture.colour, screen, 8, mode.dither);
    }
    shown = TBitmap(screen.width, screen.height);
    for (int y = 0; y < screen.height; ++y) {
      (giga ? DrawGigascreenRow : DrawUlaPlusRow)(screen, y, shown.ScanLine(y));
    }
  } else if (mode.spectrum) {
    const TRefineScope scope(mode.unrefined ? TRefineSettings{0, 0, false} : RefineSettings());
    ApplySpectrumScreen(picture.colour, screen, mode.cellHeight, mode.dither);
  } else {
    ApplyGrayScreen(GrayPlaneOf(picture.gray), screen, mode.cellHeight, mode.dither);
  }
  if (mode.more == nullptr) DrawScreen(screen, mode.spectrum, shown);
  const TBitmap& original = mode.spectrum ? picture.colour : picture.gray;
  if (const char* folder = std::getenv("VELMORA_QUALITY_PICTURES")) {
    // The original and its screen side by side, to look at.
    TBitmap both(2 * shown.Width(), shown.Height());
    for (int y = 0; y < shown.Height(); ++y) {
      std::copy_n(original.ScanLine(y), 3 * size_t(shown.Width()), both.ScanLine(y));
      std::copy_n(shown.ScanLine(y), 3 * size_t(shown.Width()), both.ScanLine(y) + 3 * size_t(shown.Width()));
    }
    both.SaveToFile(std::string(folder) + "/" + picture.name + "-" +
                    (mode.more != nullptr ? mode.more
                     : mode.spectrum      ? "spectrum"
                                          : "gray") +
                    "-" + std::to_string(int(mode.dither)) + (mode.unrefined ? "-unrefined" : "") + "-8x" +
                    std::to_string(mode.cellHeight) + ".bmp");
  }
  return SeenPsnr(original, shown);
}

// Today's Spectrum files: mean-split on the gray stage, level L shown as
// colour L (normal half), against the colour picture.
double MeasureFalseColour(const TPicture& picture) {
  TBitmap split(picture.gray.Width(), picture.gray.Height());
  ApplyMeanSplit(picture.gray, split);
  TBitmap shown(split.Width(), split.Height());
  for (int y = 0; y < split.Height(); ++y) {
    for (int x = 0; x < split.Width(); ++x) {
      const TRgb rgb = SpectrumRgb(split.ScanLine(y)[3 * x] >> 5, false);
      uint8_t* p = shown.ScanLine(y) + 3 * x;
      p[0] = rgb.blue;
      p[1] = rgb.green;
      p[2] = rgb.red;
    }
  }
  return SeenPsnr(picture.colour, shown);
}

const char* DitherName(TDither d) { return DitherRowOf(d).name; }

std::vector<const TPicture*> Photos() {
  std::vector<const TPicture*> photos;
  for (const TPicture& picture : Pictures()) {
    if (picture.name.rfind("photo-", 0) == 0) {
      photos.push_back(&picture);
    }
  }
  return photos;
}

// The refinement's settings against its time: the spectrum diffusion of every
// photo at 8 x 1 with them, beside the unrefined diffusion.
void QualityTime(benchmark::State& state, TRefineSettings settings, bool pooled) {
  static TWorkerPool pool(std::getenv("VELMORA_THREADS") ? std::atoi(std::getenv("VELMORA_THREADS")) : 0);
  const std::vector<const TPicture*> photos = Photos();
  TScreen screen;
  const auto run = [&](const TRefineSettings& with) {
    const TRefineScope scope(with);
    for (const TPicture* photo : photos) {
      ApplySpectrumScreen(photo->colour, screen, 1, TDither::Diffusion, false, pooled ? &pool : nullptr);
      benchmark::DoNotOptimize(screen.pixels.data());
    }
  };
  RunAgainstBaseline(
      state, [&] { run(settings); },
      [&] {
        run(TRefineSettings{0, 0, false});
      },
      int64_t(photos.size()));
  double sum = 0;
  for (const TPicture* photo : photos) {
    const TRefineScope scope(settings);
    sum += Measure(*photo, TMode{true, TDither::Diffusion, 1});
  }
  state.counters["seen_psnr"] = photos.empty() ? 0 : sum / double(photos.size());
}

void RegisterQualityTime() {
  const TRefineSettings settings[] = {{1, 2, true}, {2, 2, true}, {2, 4, false},
                                      {2, 4, true}, {3, 4, true}, {4, 6, true}};
  for (const bool pooled : {false, true}) {
    for (const TRefineSettings& s : settings) {
      const std::string name = std::string("QualityTime/photo_mean/spectrum/diffusion/8x1/sweeps:") +
                               std::to_string(s.sweeps) + "/candidates:" + std::to_string(s.candidates) +
                               (s.swaps ? "" : "/no_swaps") + (pooled ? "/pool" : "/one_thread");
      benchmark::RegisterBenchmark(name.c_str(), QualityTime, s, pooled)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void Register() {
  std::vector<TMode> modes;
  for (const bool spectrum : {false, true}) {
    for (const TDitherRow& row : kDitherTable) {
      const TDither dither = row.id;
      for (const int k : {1, 2, 4, 8}) {
        modes.push_back(TMode{spectrum, dither, k});
        if (spectrum && dither == TDither::Diffusion) {
          modes.push_back(TMode{spectrum, dither, k, true});
        }
      }
    }
  }
  for (const char* more : {"gigascreen", "ulaplus"}) {
    for (const TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
      modes.push_back(TMode{true, dither, 8, false, more});
    }
  }
  for (const TMode& mode : modes) {
    const std::string palette = mode.more != nullptr ? mode.more : mode.spectrum ? "spectrum" : "gray";
    const std::string suffix = palette + "/" + DitherName(mode.dither) +
                               (mode.unrefined ? "-unrefined" : "") + "/8x" + std::to_string(mode.cellHeight);
    for (size_t i = 0; i < Pictures().size(); ++i) {
      benchmark::RegisterBenchmark(("Quality/" + Pictures()[i].name + "/" + suffix).c_str(),
                                   [i, mode](benchmark::State& state) {
                                     double psnr = 0;
                                     for (auto _ : state) {
                                       psnr = Measure(Pictures()[i], mode);
                                     }
                                     state.counters["seen_psnr"] = psnr;
                                   })
          ->Iterations(1);
    }
    benchmark::RegisterBenchmark(("Quality/photo_mean/" + suffix).c_str(), [mode](benchmark::State& state) {
      double mean = 0;
      for (auto _ : state) {
        double sum = 0;
        int count = 0;
        for (const TPicture& picture : Pictures()) {
          if (picture.name.rfind("photo-", 0) == 0) {
            sum += Measure(picture, mode);
            ++count;
          }
        }
        mean = count ? sum / count : 0;
      }
      state.counters["seen_psnr"] = mean;
    })->Iterations(1);
  }
  RegisterQualityTime();
  benchmark::RegisterBenchmark("Quality/photo_mean/today_false_colour", [](benchmark::State& state) {
    double mean = 0;
    for (auto _ : state) {
      double sum = 0;
      int count = 0;
      for (const TPicture& picture : Pictures()) {
        if (picture.name.rfind("photo-", 0) == 0) {
          sum += MeasureFalseColour(picture);
          ++count;
        }
      }
      mean = count ? sum / count : 0;
    }
    state.counters["seen_psnr"] = mean;
  })->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
