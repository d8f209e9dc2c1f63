#include "cli/Runner.h"

#include "convert/Convert.h"
#include "picture/PictureRead.h"
#include "platform/Exception.h"
#include "platform/ThreadStart.h"
#include "platform/WorkerPool.h"
#include "screen/Layout.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Which jobs have read their picture (or failed to).
class TLoaded {
 public:
  explicit TLoaded(size_t count) : loaded_(count, false) {}
  void Set(size_t job) {
    {
      std::lock_guard lock(mutex_);
      loaded_[job] = true;
    }
    changed_.notify_all();
  }
  void WaitFor(const std::vector<size_t>& jobs) {
    std::unique_lock lock(mutex_);
    changed_.wait(
        lock, [&] { return std::all_of(jobs.begin(), jobs.end(), [&](size_t j) { return loaded_[j]; }); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> loaded_;
};

template <class Work>
bool Report(const std::string& path, TProgress& progress, Work&& work) {
  const std::string failure = FailureOf(work);
  if (!failure.empty()) progress.Failed(path, failure);
  return failure.empty();
}

// A picture of more pixels than this takes all the cores for its conversion
// and its files: shared with the other jobs it would hold them up for long.
constexpr int64_t kWholePoolPixels = int64_t(1) << 24;

// The run's one pool of threads on every core (the window's), started only
// when a picture needs it. Pictures that use it take turns.
class TSharedPool {
 public:
  TWorkerPool& Get() {
    std::call_once(started_, [this] { pool_ = std::make_unique<TWorkerPool>(); });
    return *pool_;
  }

 private:
  std::once_flag started_;
  std::unique_ptr<TWorkerPool> pool_;
};

// What a worker keeps from one picture to the next: the preview is written in
// place when the next picture has its size, so a batch of same-sized pictures
// asks the system for its pages once per worker, not once per picture.
struct TWorkerImages {
  TConvertResult result;
};

struct TRun {
  const TOptions& options;
  TMemoryGate& gate;
  TLoaded& loaded;
  TProgress& progress;
  TSharedPool& shared;
  bool alone;  // one job at a time: every picture has all the cores
};

bool RunJob(const TJob& job, size_t index, TRun& run, TWorkerImages& images) {
  const TOptions& options = run.options;
  run.loaded.WaitFor(job.readers);
  run.progress.Started(job.source);
  TConvertResult& result = images.result;
  TBitmap& preview = result.preview;
  // Only the one pass writes its preview in place.
  const bool reusable = OnePassSettings(options.settings) && options.settings.fit == TFit::None;
  TMemoryGate::TReservation room;  // held until the files are written
  // Freed once the files are written (before the room is given back), into
  // the worker's kept pages, where the next picture is loaded.
  TBitmap source;
  TWorkerPool* pool = nullptr;
  const bool converted = Report(job.source, run.progress, [&] {
    struct TMarkLoaded {
      TLoaded& loaded;
      size_t index;
      ~TMarkLoaded() { loaded.Set(index); }
    } mark{run.loaded, index};
    // One open file for the size and the read.
    TFileInput input(job.source);
    const std::optional<TPictureSize> size = PictureSize(input);
    if (size) {
      // What the worker keeps and this picture can reuse is already taken from
      // the free figure: only the rest is asked for. What it cannot reuse is
      // let go first.
      uint64_t bytes = JobBytes(size->width, size->height, options.settings);
      if (reusable && preview.Width() == size->width && preview.Height() == size->height &&
          preview.PixelFormat() == TPixelFormat::pf8bit) {
        bytes -= preview.Stride() * uint64_t(preview.Height());
      } else {
        result = TConvertResult();
      }
      const uint64_t sourceBytes = TBitmap::StrideFor(size->width) * uint64_t(size->height);
      if (TBitmap::TKeepPages::Bytes() >= sourceBytes) {
        bytes -= sourceBytes;
      } else {
        TBitmap::TKeepPages::Release();
      }
      if (!run.gate.FitsNow(bytes)) {
        // Kept pages are not in the gate's count: a job that has to wait
        // holds none, so the job served never finds memory taken by idle ones.
        result = TConvertResult();
        TBitmap::TKeepPages::Release();
        bytes = JobBytes(size->width, size->height, options.settings);
      }
      room = run.gate.Reserve(bytes, size->width, size->height);
    }
    // A big picture may have the cores from its read on: they are started
    // only once its memory is had.
    const bool big = size && int64_t(size->width) * size->height > kWholePoolPixels;
    if (run.alone || big) input.pool = [&] { return pool = &run.shared.Get(); };
    source = LoadPicture(input);
    run.loaded.Set(index);
    source.SetPixelFormat(TPixelFormat::pf24bit);
    if (run.alone || int64_t(source.Width()) * source.Height() > kWholePoolPixels) pool = &run.shared.Get();
    if (options.settings.machine != TMachineModel::None) {
      result = ConvertRoutinePicture(source, options.settings, pool);  // the display routine's layout
    } else {
      ConvertPictureInto(source, options.settings, result, pool);
    }
  });
  if (!converted) {
    // A picture that failed half made keeps nothing: its pages, perhaps many,
    // go back before its room does.
    source = TBitmap();
    result = TConvertResult();
    TBitmap::TKeepPages::Release();
    return false;
  }
  // Each file on its own, as the window's buttons: one that cannot be written
  // does not keep the others from being written. A large picture's files are
  // written side by side, a big file by several threads; failures are told
  // in the formats' order.
  for (size_t f = 0; f < options.formats.size(); ++f) {
    assert(job.outputs[f] == OutputFor(job.source, *options.formats[f], options.outputDir));
  }
  const std::vector<std::string> failures =
      WriteOutputs(result, options.settings, options.formats, job.source, options.outputDir, pool);
  bool written = true;
  for (const std::string& failure : failures) {
    if (failure.empty()) continue;
    run.progress.Failed(job.source, failure);
    written = false;
  }
  return written;
}

}  // namespace

uint64_t JobBytes(int width, int height, const TConvertSettings& settings) {
  const uint64_t colour = TBitmap::StrideFor(width);
  const uint64_t gray = TBitmap::StrideFor(width, TPixelFormat::pf8bit);
  const uint64_t picture = colour * uint64_t(height);
  if (settings.fit != TFit::None) {
    // The fit's filter holds a few rows of the picture in floats per band;
    // what follows is of 256 x 192 pixels.
    return picture + 64 * uint64_t(width) * 4 * 8 + (uint64_t(1) << 20);
  }
  // The one pass makes only the conversion asked for, and no gray image.
  if (OnePassSettings(settings)) return picture + gray * uint64_t(height);
  // The stage, the screen's pixels and its cells, the preview.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t cells = pixels / 8 * sizeof(TCellAttribute);
  if (settings.palette == TPaletteKind::Spectrum) return 3 * picture + pixels + cells;
  return picture + 2 * gray * uint64_t(height) + pixels + cells;
}

size_t RunJobs(const std::vector<TJob>& jobs, const TOptions& options, TMemoryGate& gate,
               TProgress& progress) {
  TLoaded loaded(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  const int count = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  const size_t threads = std::min(jobs.size(), size_t(count));
  TSharedPool shared;
  TRun run{options, gate, loaded, progress, shared, threads <= 1};
  const auto work = [&] {
    // The pages of one picture serve the next: fresh ones cost more than the
    // conversion at 1024 x 768.
    const TBitmap::TKeepPages keep;
    TWorkerImages images;
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      if (!RunJob(jobs[i], i, run, images)) ++failed;
      progress.Finished();
    }
  };
  std::vector<std::thread> pool = StartThreads(threads > 1 ? threads - 1 : 0, work);
  work();
  for (std::thread& thread : pool) thread.join();
  return failed;
}
