// dapplework-cli's runner on a directory of 200 pictures of 1024 x 768, all
// three files each, into an output directory that is emptied before every run
// (outside the timing), as a first conversion finds it:
// - one job, beside the plain sum of its parts in one thread in the same run
//   (load, convert, encode and write each picture in a loop): the runner's own
//   cost;
// - one job per core, beside one job: the speed-up (1 / vs_baseline);
// - one job per core, beside the plain input and output on as many threads:
//   each picture's file read whole, then bytes of each output's size written
//   through a temporary file renamed in place (the runner's least cost); and
//   the peak of the resident memory in one more run, beside the running
//   jobs' images (peak_vs_images);
// - for the limit a job pool can reach when the work is bound by memory:
//   copying large buffers on every core at once, beside one core copying the
//   same per-thread amount (speedup_limit = cores x one core's time / the
//   pool's time);
// - one job per core beside one job again, the outputs of the run before left
//   in place: a second conversion, where every file replaces an earlier one;
// - one picture of 6000 x 4000 with one job (the runner as -j 1 runs it: a
//   picture too big to share the cores converts on all of them), beside one
//   thread reading its file whole and writing its outputs' bytes through
//   temporary files renamed in place; into an emptied directory (0) and over
//   the files of the run before (1), which that run started writing to the
//   disk (so each rename waits for the system to free the old file's blocks).
//   The counter seconds is the run's own time, to set against earlier
//   versions of the program;
// - a job's conversion of one picture (ConvertPicture, the one pass on the
//   job's own thread) beside the reference stages it replaced (the gray stage,
//   then the one cell conversion asked for).
#include "Baseline.h"

#include "cli/JobList.h"
#include "cli/Runner.h"
#include "convert/Kernels.h"
#include "picture/PictureRead.h"
#include "pipeline/ConvertPicture.h"
#include "platform/Memory.h"
#include "platform/OutputFile.h"
#include "support/TempDirectory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPictures = 200;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct TPictures {
  TTempDirectory dir;
  std::vector<const TFormat*> formats = DefaultFormats();
  std::vector<TJob> jobs;

  TPictures() {
    std::mt19937 random(7);
    TBitmap picture = TBitmap::ForOverwrite(kWidth, kHeight);
    for (int i = 0; i < kPictures; ++i) {
      // Smooth shading with noise, different in every picture.
      for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < 3 * kWidth; ++x) row[x] = uint8_t((x / 3 + y + i * 17) / 8 + random() % 48);
      }
      picture.SaveToFile(dir / ("p" + std::to_string(i) + ".bmp"));
    }
    jobs = MakeJobList({dir.Path()}, formats, dir / "out").jobs;
    std::filesystem::create_directories(dir / "out");
  }
};

TPictures& Pictures() {
  static TPictures pictures;
  return pictures;
}

size_t RunJobsOf(const std::vector<TJob>& jobs, const std::vector<const TFormat*>& formats,
                 const std::string& outputDir, int count) {
  TOptions options;
  options.settings.contrast = 60;
  options.formats = formats;
  options.outputDir = outputDir;
  options.jobs = count;
  TMemoryGate gate(AvailableMemory);
  TProgress progress(stderr, false, jobs.size());
  return RunJobs(jobs, options, gate, progress);
}

size_t Run(int jobs) {
  TPictures& p = Pictures();
  return RunJobsOf(p.jobs, p.formats, p.dir / "out", jobs);
}

void Serial() {
  TPictures& p = Pictures();
  for (const TJob& job : p.jobs) {
    TBitmap source = LoadPicture(job.source);
    TBitmap preview;
    TConvertSettings settings;
    settings.contrast = 60;
    ConvertPicture(source, preview, settings);
    for (size_t f = 0; f < p.formats.size(); ++f) {
      TOutputFile file(job.outputs[f]);
      p.formats[f]->encode(preview, nullptr, settings, job.source, file);
      file.Commit();
    }
  }
}

int Cores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

void EmptyDirectory(const std::string& directory) {
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
}

void EmptyOutputs() { EmptyDirectory(Pictures().dir / "out"); }

// RunAgainstBaseline's figures, with the outputs (in outputs) removed before
// the work and before the baseline, untimed, unless replacing. Both run once
// before the timing (the pictures into the page cache), and they take turns
// going first, as whichever runs second finds the system's caches warmer.
template <class Work, class Baseline>
void RunFreshAgainstBaseline(benchmark::State& state, Work&& work, Baseline&& baseline,
                             const std::string& outputs = Pictures().dir / "out", bool replacing = false,
                             int64_t pictures = kPictures) {
  using Clock = std::chrono::steady_clock;
  const auto timed = [&](auto&& run) {
    if (!replacing) EmptyDirectory(outputs);
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  timed(work);
  timed(baseline);
  double workSeconds = 0;
  double baselineSeconds = 0;
  bool workFirst = true;
  for (auto _ : state) {
    double w = 0;
    if (workFirst) {
      w = timed(work);
      baselineSeconds += timed(baseline);
    } else {
      baselineSeconds += timed(baseline);
      w = timed(work);
    }
    workFirst = !workFirst;
    workSeconds += w;
    state.SetIterationTime(w);
  }
  state.counters["vs_baseline"] = workSeconds / baselineSeconds;
  state.counters["seconds"] = workSeconds / double(state.iterations());
  state.counters["baseline_seconds"] = baselineSeconds / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * pictures);
}

void BM_OneJobVsSerialSum(benchmark::State& state) {
  Pictures();
  RunFreshAgainstBaseline(
      state, [] { benchmark::DoNotOptimize(Run(1)); }, Serial);
}

void BM_AllCoresVsOneJob(benchmark::State& state) {
  Pictures();
  RunFreshAgainstBaseline(
      state, [] { benchmark::DoNotOptimize(Run(Cores())); }, [] { benchmark::DoNotOptimize(Run(1)); });
  state.counters["cores"] = Cores();
  state.counters["speedup"] = 1.0 / state.counters["vs_baseline"];
}

// The plain input and output of a run on cores threads: what RunJobs cannot
// do without.
void PlainReadWrite(int cores) {
  TPictures& p = Pictures();
  static const std::vector<size_t> sizes = [&] {
    EmptyOutputs();
    Run(1);
    std::vector<size_t> found;
    for (const std::string& output : p.jobs.front().outputs)
      found.push_back(std::filesystem::file_size(output));
    return found;
  }();
  static const std::vector<uint8_t> bytes(*std::max_element(sizes.begin(), sizes.end()), 0x5a);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    std::vector<char> input;
    for (size_t i; (i = next.fetch_add(1)) < p.jobs.size();) {
      std::ifstream in(p.jobs[i].source, std::ios::binary);
      input.resize(std::filesystem::file_size(p.jobs[i].source));
      in.read(input.data(), std::streamsize(input.size()));
      benchmark::DoNotOptimize(input.data());
      for (size_t f = 0; f < sizes.size(); ++f) {
        TOutputFile file(p.jobs[i].outputs[f]);
        file.Write(bytes.data(), sizes[f]);
        file.Commit();
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < cores; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

#ifdef __linux__
// The process's resident memory now (VmRSS) or at its peak since the last
// reset (VmHWM), in bytes; 0 where unknown.
uint64_t ResidentBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kilobytes = 0;
  while (status >> key) {
    if (key == field) {
      status >> kilobytes;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return kilobytes * 1024;
}

// The run of this program started with "--peak-run <pictures> <outputs>": a
// fresh process, which holds nothing from earlier runs, runs the job list of
// the pictures on every core and prints how far its resident memory rose
// over what it held before the run.
int PeakRun(const std::string& pictures, const std::string& outputs) {
  const std::vector<const TFormat*> formats = DefaultFormats();
  const std::vector<TJob> jobs = MakeJobList({pictures}, formats, outputs).jobs;
  const uint64_t before = ResidentBytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
  RunJobsOf(jobs, formats, outputs, Cores());
  const uint64_t peak = ResidentBytes("VmHWM:");
  std::printf("%llu\n", static_cast<unsigned long long>(peak > before ? peak - before : 0));
  return 0;
}
#endif

// One more run of the batch, untimed, into an emptied directory, in a fresh
// process: the rise of its resident memory at the peak, in MB and beside
// what the running jobs' images take (JobBytes for each job at once).
void PeakMemoryOfARun(benchmark::State& state) {
#ifdef __linux__
  EmptyOutputs();
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::string command = "'" + self + "' --peak-run '" + Pictures().dir.Path() + "' '" +
                              std::string(Pictures().dir / "out") + "' 2>/dev/null";
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return;
  unsigned long long rise = 0;
  const bool read = std::fscanf(child, "%llu", &rise) == 1;
  if (::pclose(child) != 0 || !read || rise == 0) return;
  TConvertSettings settings;
  settings.contrast = 60;
  const double images = double(std::min(Cores(), kPictures)) *
                        double(JobBytes(TPictureSize{kWidth, kHeight}, settings, DefaultFormats(), 1));
  state.counters["peak_MB"] = double(rise) / 1e6;
  state.counters["peak_vs_images"] = double(rise) / images;
#else
  (void)state;
#endif
}

void BM_AllCoresVsPlainReadWrite(benchmark::State& state) {
  Pictures();
  PlainReadWrite(Cores());
  RunFreshAgainstBaseline(
      state, [] { benchmark::DoNotOptimize(Run(Cores())); }, [] { PlainReadWrite(Cores()); });
  state.counters["cores"] = Cores();
  PeakMemoryOfARun(state);
}

// One big picture and its outputs' sizes (from a first run).
struct TBigPicture {
  static constexpr int kWidth = 6000;
  static constexpr int kHeight = 4000;
  TTempDirectory dir;
  std::vector<const TFormat*> formats = DefaultFormats();
  std::vector<TJob> jobs;
  std::vector<size_t> sizes;
  std::string out = dir / "out";

  TBigPicture() {
    std::mt19937 random(11);
    TBitmap picture = TBitmap::ForOverwrite(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < 3 * kWidth; ++x) row[x] = uint8_t((x / 7 + y / 5) / 8 + random() % 48);
    }
    picture.SaveToFile(dir / "big.bmp");
    EmptyDirectory(out);
    jobs = MakeJobList({dir / "big.bmp"}, formats, out).jobs;
    Run();
    for (const std::string& output : jobs.front().outputs)
      sizes.push_back(std::filesystem::file_size(output));
  }

  size_t Run() const {
    TOptions options;
    options.settings.contrast = 60;
    options.formats = formats;
    options.outputDir = out;
    options.jobs = 1;
    TMemoryGate gate(AvailableMemory);
    TProgress progress(stderr, false, jobs.size());
    return RunJobs(jobs, options, gate, progress);
  }

  // One thread: the file read whole, then each output's bytes written.
  void PlainReadWrite() const {
    static const std::vector<uint8_t> bytes(*std::max_element(sizes.begin(), sizes.end()), 0x5a);
    std::ifstream in(jobs.front().source, std::ios::binary);
    std::vector<char> input(std::filesystem::file_size(jobs.front().source));
    in.read(input.data(), std::streamsize(input.size()));
    benchmark::DoNotOptimize(input.data());
    for (size_t f = 0; f < sizes.size(); ++f) {
      TOutputFile file(jobs.front().outputs[f]);
      file.Write(bytes.data(), sizes[f]);
      file.Commit();
    }
  }
};

void BM_BigPictureOneJobVsPlainReadWrite(benchmark::State& state) {
  static const TBigPicture big;
  RunFreshAgainstBaseline(
      state, [] { benchmark::DoNotOptimize(big.Run()); }, [] { big.PlainReadWrite(); }, big.out,
      state.range(0) == 1, 1);
  state.counters["cores"] = Cores();
}

void BM_AllCoresVsOneJobReplacingEarlierFiles(benchmark::State& state) {
  Pictures();
  Run(1);
  RunAgainstBaseline(
      state, [] { benchmark::DoNotOptimize(Run(Cores())); }, [] { benchmark::DoNotOptimize(Run(1)); },
      kPictures);
  state.counters["cores"] = Cores();
  if (state.counters.count("vs_baseline")) state.counters["speedup"] = 1.0 / state.counters["vs_baseline"];
}

void BM_MemoryCopyAllCoresVsOne(benchmark::State& state) {
  const int cores = Cores();
  constexpr size_t kBytes = size_t(64) << 20;  // far beyond the caches
  std::vector<std::vector<uint8_t>> from(size_t(cores), std::vector<uint8_t>(kBytes, 1));
  std::vector<std::vector<uint8_t>> to(size_t(cores), std::vector<uint8_t>(kBytes, 0));
  const auto copy = [&](int t) {
    for (int pass = 0; pass < 4; ++pass) std::memcpy(to[size_t(t)].data(), from[size_t(t)].data(), kBytes);
  };
  RunAgainstBaseline(
      state,
      [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < cores; ++t) threads.emplace_back(copy, t);
        for (std::thread& thread : threads) thread.join();
        benchmark::DoNotOptimize(to[0].data());
      },
      [&] {
        copy(0);
        benchmark::DoNotOptimize(to[0].data());
      });
  state.counters["cores"] = cores;
  // The pool copies cores times as much: the speed-up a memory-bound job pool could reach.
  if (state.counters.count("vs_baseline"))
    state.counters["speedup_limit"] = cores / state.counters["vs_baseline"];
}

void BM_ConvertPictureVsReferenceStages(benchmark::State& state) {
  TBitmap source = LoadPicture(Pictures().jobs.front().source);
  source.SetPixelFormat(TPixelFormat::pf24bit);
  TConvertSettings settings;
  settings.contrast = 60;
  RunAgainstBaseline(
      state,
      [&] {
        TBitmap preview;
        ConvertPicture(source, preview, settings);
        benchmark::DoNotOptimize(preview.ScanLine(0));
      },
      [&] {
        TBitmap gray = TBitmap::ForOverwrite(source.Width(), source.Height());
        ApplyGrayscale(source, gray, kOffsetRange, kOffsetRange + 60);
        TBitmap preview(source.Width(), source.Height());
        ApplyMeanSplit(gray, preview);
        benchmark::DoNotOptimize(preview.ScanLine(0));
      });
}

BENCHMARK(BM_OneJobVsSerialSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_AllCoresVsOneJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_AllCoresVsPlainReadWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_AllCoresVsOneJobReplacingEarlierFiles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BigPictureOneJobVsPlainReadWrite)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ConvertPictureVsReferenceStages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MemoryCopyAllCoresVsOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
  if (argc == 4 && std::string(argv[1]) == "--peak-run") return PeakRun(argv[2], argv[3]);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
