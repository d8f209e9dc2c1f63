// Every figure is reported beside a baseline measured in the same run: each
// iteration runs the work and then the baseline, the work's own time is the
// benchmark's time, and the counter vs_baseline is work time / baseline time.
// Register such a benchmark with ->UseManualTime().
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

template <class Work, class Baseline>
void RunAgainstBaseline(benchmark::State& state, Work&& work, Baseline&& baseline,
                        int64_t itemsPerIteration = 0) {
  using Clock = std::chrono::steady_clock;
  double workSeconds = 0;
  double baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    baseline();
    const auto t2 = Clock::now();
    const double w = std::chrono::duration<double>(t1 - t0).count();
    workSeconds += w;
    baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(w);
  }
  if (baselineSeconds > 0) {
    state.counters["vs_baseline"] = workSeconds / baselineSeconds;
  }
  if (itemsPerIteration > 0 && state.iterations() > 0) {
    const double perItem = 1e9 * workSeconds / double(state.iterations()) / double(itemsPerIteration);
    state.counters["ns_per_item"] = perItem;
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
  }
}

// The same with a second baseline, run after the first each iteration and
// reported as the counter vs_<secondName> (work time / its time).
template <class Work, class Baseline, class Second>
void RunAgainstBaselines(benchmark::State& state, Work&& work, Baseline&& baseline, const char* secondName,
                         Second&& second, int64_t itemsPerIteration = 0) {
  using Clock = std::chrono::steady_clock;
  double workSeconds = 0;
  double baselineSeconds = 0;
  double secondSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    baseline();
    const auto t2 = Clock::now();
    second();
    const auto t3 = Clock::now();
    const double w = std::chrono::duration<double>(t1 - t0).count();
    workSeconds += w;
    baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    secondSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(w);
  }
  if (baselineSeconds > 0) state.counters["vs_baseline"] = workSeconds / baselineSeconds;
  if (secondSeconds > 0) state.counters[std::string("vs_") + secondName] = workSeconds / secondSeconds;
  if (itemsPerIteration > 0 && state.iterations() > 0) {
    state.counters["ns_per_item"] =
        1e9 * workSeconds / double(state.iterations()) / double(itemsPerIteration);
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
  }
}
