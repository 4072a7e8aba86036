// The fast path of the service getters, which quote observers call for every
// update: one acquire load once the object exists. Run with 1 and 8 threads,
// real time, so that the rate is the total over all threads; "ns_per_call"
// is the processor time of one call on its thread and "vs_budget" that over the
// budget of 2 ns, a few loads: quote observers call a getter or two per
// update, and a getter must stay far below the update's own work. Beside it,
// for reference, a plain pointer read and a function-local static (the
// compiler's guarded initialisation), timed alike. No ratio: a call of a
// nanosecond against a pointer read of a fraction of one mostly compares
// the loops around them, and the two reads were timed in loops of their
// own.
#include <benchmark/benchmark.h>
#include <time.h>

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
constexpr double kBudgetNs = 2;

// The processor time this thread has used, in nanoseconds: threads that
// share a core (the benchmarks run pinned to one) count only their own turns.
double thread_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

template <class Get>
void run(benchmark::State& state, Get get) {
  long long sum = 0;
  const double start = thread_ns();
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerIteration; ++i) {
      Service& s = get();
      benchmark::DoNotOptimize(&s);
      sum += s.value;
    }
  }
  const double ns =
      (thread_ns() - start) / (static_cast<double>(state.iterations()) * kCallsPerIteration);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
  state.counters["ns_per_call"] = benchmark::Counter(ns, benchmark::Counter::kAvgThreads);
  state.counters["vs_budget"] = benchmark::Counter(ns / kBudgetNs, benchmark::Counter::kAvgThreads);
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
