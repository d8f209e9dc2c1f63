#include "cli/Runner.h"

#include "convert/Convert.h"
#include "picture/PictureRead.h"
#include "platform/Exception.h"
#include "platform/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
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

// The error texts, as the window's error box words them.
template <class Work>
bool Report(const std::string& path, TProgress& progress, Work&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    progress.Failed(path, ExceptionMessage(e));
  }
  return false;
}

bool RunJob(const TJob& job, size_t index, const TOptions& options, TMemoryGate& gate, TLoaded& loaded,
            TProgress& progress) {
  loaded.WaitFor(job.readers);
  progress.Started(job.source);
  TConvertResult result;
  // Kept until the files are written, though no longer read: freed earlier,
  // the allocator gives its pages back to the system and the next picture
  // faults them in again (a fifth of a job's time at 1024 x 768).
  TBitmap source;
  TMemoryGate::TReservation room;  // held until the files are written
  const bool converted = Report(job.source, progress, [&] {
    struct TMarkLoaded {
      TLoaded& loaded;
      size_t index;
      ~TMarkLoaded() { loaded.Set(index); }
    } mark{loaded, index};
    const std::optional<TPictureSize> size = PictureSize(job.source);
    if (size) {
      room = gate.Reserve(JobBytes(size->width, size->height, options.settings), size->width, size->height);
    }
    source = LoadPicture(job.source);
    loaded.Set(index);
    source.SetPixelFormat(TPixelFormat::pf24bit);
    result = ConvertPicture(source, options.settings);
  });
  if (!converted) return false;
  // Each file on its own, as the window's buttons: one that cannot be written
  // does not keep the others from being written.
  bool written = true;
  for (size_t f = 0; f < options.formats.size(); ++f) {
    written &= Report(job.source, progress, [&] {
      assert(job.outputs[f] == OutputFor(job.source, *options.formats[f], options.outputDir));
      WriteOutput(result, options.settings, *options.formats[f], job.source, options.outputDir);
    });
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
  if (OnePassSettings(settings)) return picture + 3 * gray * uint64_t(height);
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
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      if (!RunJob(jobs[i], i, options, gate, loaded, progress)) ++failed;
      progress.Finished();
    }
  };
  const int count = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  const size_t threads = std::min(jobs.size(), size_t(count));
  std::vector<std::thread> pool = StartThreads(threads > 1 ? threads - 1 : 0, work);
  work();
  for (std::thread& thread : pool) thread.join();
  return failed;
}
