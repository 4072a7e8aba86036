// The content diff of a channel listener: how many whole-list notifications
// of a few thousand codes (5,000 among them) it turns into per-code calls
// each second, for one code inserted at the top, one code moved and the
// whole list reversed. The complexity fit shows the cost growing no faster
// than n log n. The yardstick is a plain loop over two standard hash sets
// that finds the codes that came and went; "vs_hash_sets" is the diff's time
// over the yardstick's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"

namespace {

using qv::channels::ChannelContentListener;
using qv::channels::CodeList;

class CountingListener : public ChannelContentListener {
 public:
  void on_code_added(const std::string&) override { ++calls; }
  void on_code_removed(const std::string&) override { ++calls; }
  long calls = 0;
};

CodeList codes(long n) {
  CodeList list;
  for (long i = 0; i < n; ++i) list.push_back("C" + std::to_string(100000 + i) + ".SI");
  return list;
}

enum Change { kInsertTop, kMoveOne, kReverse };

CodeList changed(const CodeList& base, Change change) {
  CodeList next = base;
  switch (change) {
    case kInsertTop:
      next.push_front("NEW.SI");
      break;
    case kMoveOne:
      std::rotate(next.begin(), next.begin() + 1, next.begin() + next.size() / 2);
      break;
    case kReverse:
      std::reverse(next.begin(), next.end());
      break;
  }
  return next;
}

// The codes of `to` missing from `from` and those of `from` missing from `to`.
long hash_set_changes(const CodeList& from, const CodeList& to) {
  const std::unordered_set<std::string_view> kept(from.begin(), from.end());
  const std::unordered_set<std::string_view> next(to.begin(), to.end());
  long changes = 0;
  for (const std::string& code : to) changes += kept.count(code) == 0;
  for (const std::string& code : from) changes += next.count(code) == 0;
  return changes;
}

void BM_ContentDiff(benchmark::State& state, Change change) {
  using Clock = std::chrono::steady_clock;
  const CodeList base = codes(state.range(0));
  const CodeList next = changed(base, change);
  CountingListener listener;
  listener.on_contents_changed(base);
  Clock::duration diff{}, yardstick{};
  long plain = 0;
  bool forward = true;
  for (auto _ : state) {
    const CodeList& from = forward ? base : next;
    const CodeList& to = forward ? next : base;
    const auto start = Clock::now();
    listener.on_contents_changed(to);
    const auto middle = Clock::now();
    plain += hash_set_changes(from, to);
    yardstick += Clock::now() - middle;
    diff += middle - start;
    // The fit and the reported time are the diff's alone.
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    forward = !forward;
  }
  benchmark::DoNotOptimize(listener.calls);
  benchmark::DoNotOptimize(plain);
  state.counters["diffs_per_s"] =
      static_cast<double>(state.iterations()) / std::chrono::duration<double>(diff).count();
  state.counters["vs_hash_sets"] = std::chrono::duration<double>(diff).count() /
                                   std::chrono::duration<double>(yardstick).count();
  state.SetComplexityN(state.range(0));
}

// 1,250 to 20,000 codes, doubling from 5,000 down and up.
void Sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1250L, 2500L, 5000L, 10000L, 20000L}) b->Arg(n);
}

BENCHMARK_CAPTURE(BM_ContentDiff, insert_top, kInsertTop)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_ContentDiff, move_one, kMoveOne)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_ContentDiff, reverse, kReverse)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
