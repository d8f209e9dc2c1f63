#include "cli/Runner.h"

#include "picture/PictureRead.h"
#include "pipeline/ConvertPicture.h"
#include "pipeline/Palettes.h"
#include "pipeline/RoutinePicture.h"
#include "platform/Exception.h"
#include "platform/ThreadStart.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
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

// Whether a failure's text is that of a want of memory: the system's
// refusal, or the bitmap's or the gate's.
bool MemoryFailure(const std::string& failure) {
  return failure == ExceptionMessage(std::bad_alloc()) || failure.rfind("Not enough memory", 0) == 0;
}

// How a step of a job ended: its failure's text ("" when it did not fail),
// and whether the failure was for want of memory.
struct TAttempt {
  std::string failure;
  bool shortOfMemory = false;
};

template <class Work>
TAttempt Attempt(Work&& work) {
  const std::string failure = FailureOf(work);
  return {failure, MemoryFailure(failure)};
}

std::string NotEnoughMemory(const TPictureSize& size) {
  return "Not enough memory for a picture of " + std::to_string(size.width) + " x " +
         std::to_string(size.height) + " pixels";
}

// A picture of more pixels than this takes all the cores for its conversion
// and its files: shared with the other jobs it would hold them up for long.
constexpr int64_t kWholePoolPixels = int64_t(1) << 24;

// The run's one pool of threads (the window's, one per core), started only
// when a picture needs it and only as far as its reservation covers: under a
// tight limit the new threads' stacks would take the room the pictures were
// promised. Pictures that use it take turns.
class TSharedPool {
 public:
  // The pool, grown to threads threads.
  TWorkerPool& Get(int threads) {
    std::lock_guard lock(mutex_);
    if (!pool_) {
      pool_ = std::make_unique<TWorkerPool>(threads);
    } else if (pool_->Threads() < threads) {
      pool_->Grow(threads);
    }
    return *pool_;
  }
  // Its threads so far; 0 before it is started.
  int Threads() {
    std::lock_guard lock(mutex_);
    return pool_ ? pool_->Threads() : 0;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<TWorkerPool> pool_;
};

// How many threads a picture's conversion runs on, and what its reservation
// covers. A picture that has the cores takes as many as the memory leaves
// room for: their buffers and the stacks of the threads still to start (each
// whole, as an address-space limit counts it). Where two do not fit it runs on
// its own thread, as it would beside other jobs, so that a run of one job at
// a time converts every picture a run of many converts. The room is what the
// system leaves now with the spare kept, whatever the other jobs hold: the
// reservation then waits for them as any other does.
struct TPlan {
  int threads = 1;  // 1: no pool
  uint64_t bytes = 0;
};

TPlan PlanJob(const TPictureSize& size, const TOptions& options, bool pooled, TSharedPool& shared,
              TMemoryGate& gate) {
  const TPlan single{1, JobBytes(size, options.settings, options.formats, 1)};
  if (!pooled) return single;
  const int started = std::max(shared.Threads(), 1);  // the calling thread has its stack
  const uint64_t room = gate.RoomAlone();
  for (int threads = TWorkerPool::DefaultThreads(); threads >= std::max(started, 2); --threads) {
    const uint64_t bytes = JobBytes(size, options.settings, options.formats, threads) +
                           uint64_t(threads - started) * kThreadStackBytes;
    if (bytes < TMemoryGate::kAskAbove || bytes <= room) return {threads, bytes};
  }
  return single;
}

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
  // Once the picture has gone to the kept pages and before its room goes
  // back: a job waiting for that room would find the pages still taken, and
  // be refused as if it could not fit alone.
  struct TLetGoForTheWaiting {
    TMemoryGate& gate;
    TConvertResult& result;
    ~TLetGoForTheWaiting() {
      if (gate.Waiting() == 0) return;
      result = TConvertResult();
      TBitmap::TKeepPages::Release();
    }
  } letGoForTheWaiting{run.gate, result};
  // Freed once the files are written (before the room is given back), into
  // the worker's kept pages, where the next picture is loaded.
  TBitmap source;
  TWorkerPool* pool = nullptr;
  std::optional<TPictureSize> size;
  bool loaded = false;
  struct TMarkLoaded {
    TLoaded& loaded;
    size_t index;
    bool& done;
    void Now() {
      if (!done) loaded.Set(index);
      done = true;
    }
    ~TMarkLoaded() { Now(); }
  } mark{run.loaded, index, loaded};
  // A picture that failed half made keeps nothing: its pages, perhaps many,
  // go back before its room does.
  const auto letGo = [&](bool keepSource) {
    if (!keepSource) source = TBitmap();
    result = TConvertResult();
    TBitmap::TKeepPages::Release();
  };
  // A picture of known size that ran short of memory beside other jobs (what
  // they held was more than they had reserved) waits for them all to end and
  // tries once more alone, so that it fails only where it would fail alone,
  // for any job count. The picture already read is kept: its file may have
  // been replaced since.
  const auto again = [&](const TAttempt& attempt, uint64_t bytes, bool keepImages) {
    if (!attempt.shortOfMemory || !size || !run.gate.OthersHold(room)) return false;
    if (!keepImages) letGo(loaded);
    room = TMemoryGate::TReservation();
    const uint64_t held = loaded ? source.Stride() * uint64_t(source.Height()) : 0;
    room = run.gate.ReserveAlone(bytes > held ? bytes - held : 0, size->width, size->height);
    return true;
  };
  const auto told = [&](const TAttempt& attempt) {
    // The system's refusal named as the gate names it, with the picture's size.
    return attempt.shortOfMemory && size ? NotEnoughMemory(*size) : attempt.failure;
  };

  std::optional<TFileInput> input;
  uint64_t bytes = 0;
  int threads = 1;
  TAttempt attempt = Attempt([&] {
    // One open file for the size and the read.
    input.emplace(job.source);
    size = PictureSize(*input);
    if (!size) return;
    // A big picture has the cores from its read on: they are started only
    // once its memory is had.
    const bool pooled = run.alone || int64_t(size->width) * size->height > kWholePoolPixels;
    TPlan plan = PlanJob(*size, options, pooled, run.shared, run.gate);
    for (;;) {
      threads = plan.threads;
      bytes = plan.bytes;
      // What the worker keeps and this picture can reuse is already taken
      // from the free figure: only the rest is asked for. What it cannot
      // reuse is let go first.
      uint64_t asked = bytes;
      // A preview kept beside a reader's own memory (a progressive JPEG's
      // coefficients) would be held through the read, the job's peak.
      if (reusable && size->readerBytes == 0 && preview.Width() == size->width &&
          preview.Height() == size->height && preview.PixelFormat() == TPixelFormat::pf8bit) {
        asked -= preview.Stride() * uint64_t(preview.Height());
      } else {
        result = TConvertResult();
      }
      const uint64_t sourceBytes = TBitmap::StrideFor(size->width) * uint64_t(size->height);
      if (TBitmap::TKeepPages::Covers(size_t(sourceBytes))) {
        asked -= sourceBytes;
      } else {
        TBitmap::TKeepPages::Release();
      }
      if (!run.gate.FitsNow(asked)) {
        // Kept pages are not in the gate's count: a job that has to wait
        // holds none, so the job served never finds memory taken by idle ones.
        result = TConvertResult();
        TBitmap::TKeepPages::Release();
        asked = bytes;
      }
      try {
        room = run.gate.Reserve(asked, size->width, size->height);
        break;
      } catch (const Exception&) {
        // The threads were counted before the jobs ahead had ended, and
        // these may have left less room than the plan saw: the picture
        // fails only where it does not fit on its own thread.
        if (plan.threads == 1) throw;
        plan = PlanJob(*size, options, false, run.shared, run.gate);
      }
    }
  });
  const auto readAndConvert = [&] {
    if (!loaded) {
      if (threads > 1) input->pool = [&] { return pool = &run.shared.Get(threads); };
      source = LoadPicture(*input);
      mark.Now();
      source.SetPixelFormat(TPixelFormat::pf24bit);
    }
    if (threads > 1) pool = &run.shared.Get(threads);
    if (options.settings.machine != TMachineModel::None) {
      result = ConvertRoutinePicture(source, options.settings, pool);  // the display routine's layout
    } else {
      ConvertPictureInto(source, options.settings, result, pool);
    }
  };
  if (attempt.failure.empty()) {
    attempt = Attempt(readAndConvert);
    if (again(attempt, bytes, false)) attempt = Attempt(readAndConvert);
  }
  input.reset();
  if (!attempt.failure.empty()) {
    run.progress.Failed(job.source, told(attempt));
    letGo(false);
    return false;
  }
  // Each file on its own, as the window's buttons: one that cannot be written
  // does not keep the others from being written. A large picture's files are
  // written side by side, a big file by several threads; failures are told
  // in the formats' order.
  for (size_t f = 0; f < options.formats.size(); ++f) {
    assert(job.outputs[f] == OutputFor(job.source, *options.formats[f], options.outputDir));
  }
  std::vector<std::string> failures;
  const auto write = [&] {
    failures = WriteOutputs(result, options.settings, options.formats, job.source, options.outputDir, pool);
  };
  attempt = Attempt(write);
  if (std::any_of(failures.begin(), failures.end(), MemoryFailure)) attempt.shortOfMemory = true;
  // The images are made: what the files need beside them is in the free figure's
  // hands once the others are done.
  if (again(attempt, 0, true)) attempt = Attempt(write);
  if (!attempt.failure.empty()) {
    run.progress.Failed(job.source, told(attempt));
    return false;
  }
  // An output directory that could not be made fails every file the same
  // way: one line says so.
  const size_t failed = size_t(std::count_if(failures.begin(), failures.end(),
                                             [](const std::string& failure) { return !failure.empty(); }));
  std::error_code error;
  if (failed > 1 && !options.outputDir.empty() &&
      !std::filesystem::is_directory(std::filesystem::path(options.outputDir), error)) {
    run.progress.Failed(job.source, "Cannot create directory " + options.outputDir);
    return false;
  }
  for (const std::string& failure : failures) {
    if (!failure.empty()) run.progress.Failed(job.source, failure);
  }
  return failed == 0;
}

}  // namespace

uint64_t JobBytes(const TPictureSize& size, const TConvertSettings& settings,
                  const std::vector<const TFormat*>& formats, int threads) {
  const int width = size.width;
  const int height = size.height;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t colour = TBitmap::StrideFor(width);
  const uint64_t gray = TBitmap::StrideFor(width, TPixelFormat::pf8bit);
  const uint64_t picture = colour * uint64_t(height);
  // The images the conversion makes (of 256 x 192 pixels after a fit) and its
  // files' sizes.
  const bool fitted = settings.fit != TFit::None;
  const int shownWidth = fitted ? kScreenWidth : width;
  const uint64_t shown = fitted ? uint64_t(kScreenWidth) * kScreenHeight : pixels;
  uint64_t images = 0;
  if (fitted) {
    // The fit's filter holds a few rows of the picture in floats per band;
    // what follows is of 256 x 192 pixels.
    images = 64 * uint64_t(width) * 4 * 8 + (uint64_t(1) << 20);
  } else if (OnePassSettings(settings)) {
    images = gray * uint64_t(height);
  } else {
    // The stage, the screen's pixels and its cells, the preview.
    const uint64_t cells = pixels / 8 * sizeof(TCellAttribute);
    images = settings.palette == TPaletteKind::Gray ? 2 * gray * uint64_t(height) + pixels + cells
                                                    : 2 * picture + pixels + cells;
    // A gigascreen's second screen, and the padded copy of a short last row.
    if (settings.palette == TPaletteKind::Gigascreen) images += pixels + cells + picture;
  }
  const bool spectrum = settings.palette == TPaletteKind::Spectrum;
  uint64_t writing = 0;
  for (const TFormat* format : formats) {
    uint64_t file = 64 << 10;  // a screen or a tape, and the output file's buffer
    if (format->id == TFormatId::Bmp) file += TBitmap::StrideFor(shownWidth) * (shown / uint64_t(shownWidth));
    if (format->id == TFormatId::Raw) file += shown;
    if (format->id == TFormatId::Mlt) file += shown / 4;
    // One thread writes the files one after another, and holds no more than
    // the MLT file made whole; several write them all at once, each big one
    // mapped whole.
    writing = threads > 1 ? writing + file
                          : std::max(writing, format->id == TFormatId::Mlt ? file : uint64_t(320) << 10);
  }
  // Each thread's rows of the diffusion (three channels at most, four bytes
  // each) and tiles of the refinement.
  uint64_t rows = uint64_t(settings.cellHeight + 1) * (3 * uint64_t(shownWidth) + 6) * 4;
  // The gigascreen and ULAplus diffusion holds a stripe of four cell rows.
  if (PaletteRowOf(settings.palette).cellHeight != 0) rows = 32 * 3 * uint64_t(shownWidth) * 4;
  const uint64_t perThread = settings.dither == TDither::Diffusion || spectrum
                                 ? rows + (160 << 10)
                                 : 0;  // a refiner: 7 x 3 x 40 x 40 values
  return std::max(picture + size.readerBytes, picture + images + writing) + uint64_t(threads) * perThread;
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
