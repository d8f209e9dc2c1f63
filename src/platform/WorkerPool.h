// A small pool of worker threads that runs the parts of one job side by side.
// Run returns only once every part is done, so to its caller a job is one call
// like any other. The calling thread works on the job too: a pool of n threads
// starts n - 1 workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
 public:
  // threads <= 0: the number of cores, at most kMaxThreads; 1 runs every job
  // on the calling thread. Threads the system refuses to start are done
  // without: Threads() says how many the pool has.
  explicit TWorkerPool(int threads = 0);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  static constexpr int kMaxThreads = 16;
  static int DefaultThreads();

  int Threads() const { return threads_.load(std::memory_order_acquire); }

  // Starts workers until the pool has threads threads (at most kMaxThreads),
  // as far as the system lets it: for a pool started small because memory was
  // short. Waits for a running job to end; a pool never shrinks.
  void Grow(int threads);

  // Calls part(context, i) once for every i in 0..parts-1, spread over the
  // threads, and returns when all have returned. A part that throws, on any
  // thread, keeps the parts not yet started from starting; once every part
  // has stopped, Run throws the first exception to its caller.
  using TPart = void (*)(void* context, int part);
  void Run(int parts, TPart part, void* context);

  template <class Function>
  void Run(int parts, Function& function) {
    Run(
        parts, [](void* f, int i) { (*static_cast<Function*>(f))(i); }, &function);
  }

 private:
  struct TJob {
    TPart part = nullptr;
    void* context = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::mutex failing;
    std::exception_ptr failure;  // the first part's that threw
  };
  void Work();
  static void Drain(TJob& job);

  std::mutex runMutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  TJob* job_ = nullptr;
  uint64_t generation_ = 0;
  int inside_ = 0;  // workers that hold job_
  bool stop_ = false;
  std::vector<std::thread> workers_;  // changed only under runMutex_
  std::atomic<int> threads_{1};
};
