// The fast path of the service getters, which quote observers call for every
// update: one acquire load once the object exists. Yardsticks run beside it:
// a plain pointer read and a function-local static (the compiler's guarded
// initialisation). Run with 1 and 8 threads, real time, so that the rate is
// the total over all threads; `vs_plain` is the time per call over the plain
// read's on the same thread.
#include <benchmark/benchmark.h>

#include <chrono>

#include "qv_orbisk/panels/singleton.h"

namespace {

struct Service : qv::Singleton<Service> {
  int value = 1;
};

Service g_plain_object;
Service* volatile g_plain = &g_plain_object;

Service& local_static() {
  static Service s;
  return s;
}

constexpr int kCallsPerIteration = 64;

using Clock = std::chrono::steady_clock;

// Nanoseconds per plain pointer read, measured on the calling thread.
double plain_ns_per_call() {
  constexpr long kCalls = 20'000'000;
  long long sum = 0;
  const auto start = Clock::now();
  for (long i = 0; i < kCalls; ++i) {
    Service& s = *g_plain;
    benchmark::DoNotOptimize(&s);
    sum += s.value;
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

template <class Get>
void run(benchmark::State& state, Get get) {
  const double plain = plain_ns_per_call();
  long long sum = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerIteration; ++i) {
      Service& s = get();
      benchmark::DoNotOptimize(&s);
      sum += s.value;
    }
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                    (static_cast<double>(state.iterations()) * kCallsPerIteration);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
  state.counters["vs_plain"] = benchmark::Counter(ns / plain, benchmark::Counter::kAvgThreads);
}

void BM_Getter(benchmark::State& state) {
  run(state, []() -> Service& { return qv::get_instance<Service>(); });
}
void BM_PlainPointer(benchmark::State& state) {
  run(state, []() -> Service& { return *g_plain; });
}
void BM_LocalStatic(benchmark::State& state) {
  run(state, []() -> Service& { return local_static(); });
}

BENCHMARK(BM_Getter)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_PlainPointer)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LocalStatic)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
