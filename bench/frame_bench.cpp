// A code entered in a stock frame's caption, relayed to the frame's twelve
// linked panels and recorded by the frame itself, at least 100,000 changes a
// second; against the plain fan-out of the same code to thirteen observers
// held in a vector.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/panels/recording_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

// The yardstick's observer: keeps the code it is handed, as a panel does.
struct PlainObserver {
  virtual ~PlainObserver() = default;
  virtual void show(const std::string& code) {
    if (code != shown) shown = code;
  }
  std::string shown;
};

void BM_CaptionCodeToLinkedPanels(benchmark::State& state) {
  constexpr int kPanels = 12;
  frames_test::RecordingFactory factory;
  frames_test::TestFrame<GeneralStockFrame> frame;
  if (!frame.create()) {
    state.SkipWithError("the frame was not made");
    return;
  }
  // Intraday charts: a stock frame takes any number of them.
  for (int i = 0; i < kPanels; ++i) frame.AddPanelet(7, 0, GeneralFrame::kBottom);
  qv2::LinkableObserver* caption = frame.GetCaptionObserver();
  const std::vector<std::string> codes = {"D05.SG", "O39.SG", "U11.SG", "Z74.SG"};
  std::vector<std::unique_ptr<PlainObserver>> plain;
  for (int i = 0; i <= kPanels; ++i) plain.push_back(std::make_unique<PlainObserver>());

  Clock::duration relayed{}, looped{};
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& code = codes[next++ % codes.size()];
    const auto t0 = Clock::now();
    caption->attach_code(code);
    const auto t1 = Clock::now();
    for (auto& observer : plain) observer->show(code);
    const auto t2 = Clock::now();
    relayed += t1 - t0;
    looped += t2 - t1;
    benchmark::ClobberMemory();
  }
  if (frame.current_code() != caption->code()) state.SkipWithError("the frame missed a code");
  const double seconds = std::chrono::duration<double>(relayed).count();
  const double changes_per_second =
      seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
  state.counters["changes_per_s"] = changes_per_second;
  state.counters["relay_vs_plain"] = seconds / std::chrono::duration<double>(looped).count();
  state.counters["at_least_100k_per_s"] = changes_per_second >= 100'000;
}
BENCHMARK(BM_CaptionCodeToLinkedPanels);

}  // namespace

BENCHMARK_MAIN();
