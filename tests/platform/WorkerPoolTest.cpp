#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(WorkerPool, DefaultIsTheCoresAtMostSixteen) {
  const int threads = TWorkerPool::DefaultThreads();
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, 16);
  EXPECT_EQ(TWorkerPool().Threads(), threads);
}

}  // namespace
