#include "platform/WorkerPool.h"

#include <algorithm>
#include <system_error>

int TWorkerPool::DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();  // 0 where unknown
  return std::clamp(int(cores), 1, kMaxThreads);
}

TWorkerPool::TWorkerPool(int threads) { Grow(threads <= 0 ? DefaultThreads() : threads); }

void TWorkerPool::Grow(int threads) {
  const int count = std::min(threads, kMaxThreads);
  std::lock_guard<std::mutex> running(runMutex_);
  workers_.reserve(size_t(std::max(count - 1, 0)));
  while (int(workers_.size()) + 1 < count) {
    // Under a limit on threads or address space the system may refuse one:
    // the pool works with those it got, down to the calling thread alone.
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  threads_.store(int(workers_.size()) + 1, std::memory_order_release);
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

void TWorkerPool::Drain(TJob& job) {
  for (int i = job.next.fetch_add(1); i < job.parts; i = job.next.fetch_add(1)) {
    // After a failure the parts left are counted done without running: the
    // job is lost anyway, and its caller hears of it sooner.
    if (!job.failed.load(std::memory_order_acquire)) {
      try {
        job.part(job.context, i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(job.failing);
        if (!job.failure) job.failure = std::current_exception();
        job.failed.store(true, std::memory_order_release);
      }
    }
    job.done.fetch_add(1, std::memory_order_acq_rel);
  }
}

void TWorkerPool::Run(int parts, TPart part, void* context) {
  if (parts <= 0) {
    return;
  }
  if (parts == 1 || Threads() == 1) {
    for (int i = 0; i < parts; ++i) {
      part(context, i);  // a throw stops the rest here too
    }
    return;
  }
  std::lock_guard<std::mutex> running(runMutex_);
  TJob job;
  job.part = part;
  job.context = context;
  job.parts = parts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    ++generation_;
  }
  wake_.notify_all();
  Drain(job);
  // The job lives on this stack: it ends only once every part has returned and
  // no worker still holds it; only then may its failure unwind the caller,
  // whose locals the parts use.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job.done.load() == parts && inside_ == 0; });
    job_ = nullptr;
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

void TWorkerPool::Work() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) {
      return;
    }
    seen = generation_;
    TJob* job = job_;
    if (job == nullptr) {
      continue;  // woke after that job had ended
    }
    ++inside_;
    lock.unlock();
    Drain(*job);
    lock.lock();
    if (--inside_ == 0 && job->done.load() == job->parts) {
      finished_.notify_one();
    }
  }
}
