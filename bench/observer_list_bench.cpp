// The notification walk of the observer lists, which every live quote goes
// through, against the plainest fan-out: a loop over a vector of pointers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"

namespace {

// The walk and the plain loop both end in this virtual call, so its cost is on both sides and the
// ratio tells apart only how the next listener is reached.
struct Listener : LinkableObject<0> {
  virtual ~Listener() = default;
  virtual void on_quote(double price) = 0;
};

// Each pass adds to the sum, so a call leaves a result in memory and the order of the calls does
// not matter.
struct Row final : Listener {
  void on_quote(double price) override { last += price; }
  double last = 0;
};

struct Subject : SubjectSourceImpl<Listener> {
  void notify(double price) {
    for_each([price](Listener* l) { l->on_quote(price); });
  }
};

using Clock = std::chrono::steady_clock;

void BM_NotifyWalk(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // Owning pointers keep a row's address fixed while the vector grows, which the attached pointers
  // rely on. Declared before the subject, the rows also outlive it.
  std::vector<std::unique_ptr<Row>> rows;
  Subject subject;
  std::vector<Listener*> plain;
  for (std::size_t i = 0; i < n; ++i) {
    rows.push_back(std::make_unique<Row>());
    subject.attach(rows.back().get());
    plain.push_back(rows.back().get());
  }
  Clock::duration walk{}, loop{};
  double price = 1.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    subject.notify(price);
    const auto t1 = Clock::now();
    for (auto* l : plain) l->on_quote(price);
    const auto t2 = Clock::now();
    walk += t1 - t0;
    loop += t2 - t1;
    price += 0.01;
    // Makes the compiler treat the sums in the rows as read by others, so it must carry out the
    // writes of both passes.
    benchmark::ClobberMemory();
  }
  // The times are per full pass over n listeners, not per listener.
  const double iterations = static_cast<double>(state.iterations());
  state.counters["walk_ns"] = std::chrono::duration<double, std::nano>(walk).count() / iterations;
  state.counters["vector_ns"] = std::chrono::duration<double, std::nano>(loop).count() / iterations;
  state.counters["walk_vs_vector"] =
      std::chrono::duration<double>(walk).count() / std::chrono::duration<double>(loop).count();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_NotifyWalk)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// Attaching and detaching one listener at the end of a list of n.
void BM_AttachDetach(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<Row>> rows;
  Subject subject;
  for (std::size_t i = 0; i < n; ++i) {
    rows.push_back(std::make_unique<Row>());
    subject.attach(rows.back().get());
  }
  // Attached and detached within one iteration, it leaves the list at n entries, so later
  // iterations measure the same length.
  Row extra;
  for (auto _ : state) {
    subject.attach(&extra);
    subject.detach(&extra);
  }
}
BENCHMARK(BM_AttachDetach)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
