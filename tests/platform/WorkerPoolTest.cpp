#include "platform/WorkerPool.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryPartOnceAndReturnsWhenAllAreDone) {
  for (int threads : {1, 2, 5, 16, 40}) {
    TWorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), std::min(threads, TWorkerPool::kMaxThreads));
    for (int parts : {0, 1, 3, 64, 1000}) {
      std::vector<std::atomic<int>> calls(static_cast<size_t>(parts));
      auto part = [&](int i) {
        if (i % 7 == 0) std::this_thread::yield();  // parts that end out of order
        calls[size_t(i)].fetch_add(1);
      };
      pool.Run(parts, part);
      for (int i = 0; i < parts; ++i) {
        ASSERT_EQ(calls[size_t(i)].load(), 1) << threads << " threads, part " << i << " of " << parts;
      }
    }
  }
}

TEST(WorkerPool, UsesMoreThanOneThreadWhereItHasThem) {
  TWorkerPool pool(4);
  std::atomic<int> waiting{0};
  std::atomic<bool> together{false};
  // Each part waits (bounded) for a second one to run beside it.
  auto part = [&](int) {
    waiting.fetch_add(1);
    for (int spin = 0; spin < 20'000'000 && waiting.load() < 2; ++spin) std::this_thread::yield();
    if (waiting.load() >= 2) together = true;
  };
  pool.Run(2, part);
  EXPECT_TRUE(together.load());
}

// A part that throws, on a worker or on the calling thread: Run throws that
// exception to its caller, and only once no part is running any more (the
// parts use the caller's locals); the pool then runs the next job whole.
TEST(WorkerPool, APartsExceptionReachesTheCallerOnceEveryPartHasStopped) {
  for (const bool onCaller : {true, false}) {
    SCOPED_TRACE(onCaller ? "thrown on the calling thread" : "thrown on a worker");
    TWorkerPool pool(4);
    ASSERT_GT(pool.Threads(), 1);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    std::atomic<bool> thrown{false};
    auto part = [&](int) {
      running.fetch_add(1);
      started.fetch_add(1);
      // Each part waits (bounded) for a second one, so the caller and a worker both hold one.
      for (int spin = 0; spin < 20'000'000 && started.load() < 2; ++spin) std::this_thread::yield();
      const bool here = (std::this_thread::get_id() == caller) == onCaller;
      if (here && !thrown.exchange(true)) {
        running.fetch_sub(1);
        throw std::runtime_error("part failed");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still at work when the throw comes
      running.fetch_sub(1);
    };
    try {
      pool.Run(64, part);
      ADD_FAILURE() << "Run returned";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "part failed");
      EXPECT_EQ(running.load(), 0);
    }
    EXPECT_TRUE(thrown.load());
    EXPECT_LT(started.load(), 64);  // the parts not yet started were not run

    std::vector<std::atomic<int>> calls(100);
    auto count = [&](int i) { calls[size_t(i)].fetch_add(1); };
    pool.Run(100, count);
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& n) { return n == 1; }));
  }
}

// A pool started small grows to the count asked (never past 16, never
// shrinking) and runs its next jobs on the new threads too.
TEST(WorkerPool, GrowsToTheThreadsAskedAndRunsOnThem) {
  TWorkerPool pool(1);
  pool.Grow(4);
  ASSERT_EQ(pool.Threads(), 4);
  pool.Grow(2);
  EXPECT_EQ(pool.Threads(), 4);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  auto part = [&](int) {
    const int now = running.fetch_add(1) + 1;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    for (int spin = 0; spin < 20'000'000 && most.load() < 4; ++spin) std::this_thread::yield();
    running.fetch_sub(1);
  };
  pool.Run(4, part);
  EXPECT_EQ(most.load(), 4);
  pool.Grow(40);
  EXPECT_EQ(pool.Threads(), TWorkerPool::kMaxThreads);
}

TEST(WorkerPool, DefaultIsTheCoresAtMostSixteen) {
  const int threads = TWorkerPool::DefaultThreads();
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, 16);
  EXPECT_EQ(TWorkerPool().Threads(), threads);
}

#ifndef _WIN32
// Limits the child's address space to what it maps and some; 0 on success.
int LimitAddressSpace(rlim_t room) {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  rlimit limit{};
  limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + room;
  limit.rlim_max = RLIM_INFINITY;
  return ::setrlimit(RLIMIT_AS, &limit);
}

// Exits 0 when a pool of 8 under a limit that leaves no room for a thread's
// stack runs every part once with the threads it got.
[[noreturn]] void RunUnderAddressSpaceLimit() {
  if (LimitAddressSpace(rlim_t(4) << 20) != 0) ::_exit(2);  // less than one 8 MiB stack
  TWorkerPool pool(8);
  std::vector<int> calls(100, 0);
  auto part = [&](int i) { ++calls[size_t(i)]; };
  pool.Run(100, part);
  const bool once = std::all_of(calls.begin(), calls.end(), [](int n) { return n == 1; });
  ::_exit(once && pool.Threads() >= 1 && pool.Threads() < 8 ? 0 : 1);
}

// The pool works with the threads the system gives, down to the calling
// thread alone, instead of aborting.
TEST(WorkerPool, WorksWithTheThreadsTheSystemGives) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than any limit leaves";
#endif
  EXPECT_EXIT(RunUnderAddressSpaceLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
