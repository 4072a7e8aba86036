// The content diff of a channel listener: how many whole-list notifications
// of a few thousand codes it turns into per-code calls each second, for one
// code inserted at the top, one code moved and the whole list reversed. The
// complexity fit shows the cost growing no faster than n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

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

void BM_ContentDiff(benchmark::State& state, Change change) {
  const CodeList base = codes(state.range(0));
  const CodeList next = changed(base, change);
  CountingListener listener;
  listener.on_contents_changed(base);
  bool forward = true;
  for (auto _ : state) {
    listener.on_contents_changed(forward ? next : base);
    forward = !forward;
  }
  benchmark::DoNotOptimize(listener.calls);
  state.counters["diffs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(BM_ContentDiff, insert_top, kInsertTop)
    ->RangeMultiplier(2)->Range(1250, 20000)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_ContentDiff, move_one, kMoveOne)
    ->RangeMultiplier(2)->Range(1250, 20000)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_ContentDiff, reverse, kReverse)
    ->RangeMultiplier(2)->Range(1250, 20000)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
