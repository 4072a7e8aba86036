// The small analytic charts: a 1,000-trade batch over 300 prices folded into
// the matrix chart's rows and the chart drawn off-screen (within 3 ms),
// against the plain loop of adding the trades to a std::map of prices and
// filling the same bars; and the volume distribution rebuilt from 50,000
// stored trades after a threshold change (within 20 ms), against the plain
// loop that sums the same trades into four bands. Needs a display:
// scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/widgets/analytic_charts.h"
#include "qv_orbisk/widgets/ui/analytic_chart.h"

namespace {

using Clock = std::chrono::steady_clock;
using Trade = data_module::TimeSalesRecord;

std::deque<Trade> Trades(int count, int prices) {
  std::deque<Trade> trades;
  for (int i = 0; i < count; ++i) {
    Trade t;
    t.id = i;
    t.type = 1 + i % 2;
    t.price = 1.0 + (i * 7919 % prices) * 0.005;
    t.volume = 100 * (1 + i % 9);
    // The last factor spreads the values from 100 to over a million, so that the trades reach all
    // four bands under either set of thresholds.
    t.value = t.price * t.volume * (1 + i % 500);
    t.time = 1'800'000'000 + i;
    trades.push_back(t);
  }
  return trades;
}

// Mean milliseconds per iteration; call it after the loop, when the iteration count is final.
double Ms(Clock::duration d, benchmark::IterationCount n) {
  return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(n);
}

void BM_MatrixChartBatchAndDraw(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "analytic chart bench", wxDefaultPosition,
                            wxSize(520, 700));
  auto* chart = new widget::CTSMChart();
  chart->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(500, 680));
  chart->SetBreakdown(true);
  const std::deque<Trade> batch = Trades(1000, 300);
  kit::OffscreenImage image({500, 680}, *wxWHITE);
  Clock::duration ours{}, plain{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      // The clock starts inside the callback, so preparing the image counts for neither side.
      const auto t0 = Clock::now();
      chart->on_records(batch.begin(), batch.end(), 3);
      chart->Draw(canvas);
      const auto t1 = Clock::now();
      std::map<int, std::array<double, 2>> levels;
      // Rounding to thousandths gives equal prices one integer key: 1.005 becomes 1005 even if the
      // product falls just below it. The type must be 1 or 2, as it picks the array slot.
      for (const Trade& t : batch) levels[static_cast<int>(t.price * 1000 + 0.5)][t.type - 1] += t.volume;
      int y = 0;
      for (const auto& [key, sides] : levels) {
        // The remainder keeps bars 1 to 400 pixels wide, and 300 prices at two rows each take 600
        // of the 680 rows, so the bars stay inside the image.
        canvas.FillRect(wxRect(60, y, static_cast<int>(sides[0]) % 400 + 1, 1), *wxRED);
        canvas.FillRect(wxRect(60, y + 1, static_cast<int>(sides[1]) % 400 + 1, 1), *wxBLUE);
        y += 2;
      }
      benchmark::DoNotOptimize(y);
      const auto t2 = Clock::now();
      ours += t1 - t0;
      plain += t2 - t1;
    });
  }
  state.counters["chart_ms"] = Ms(ours, state.iterations());
  state.counters["plain_ms"] = Ms(plain, state.iterations());
  state.counters["chart_vs_plain"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
  state.counters["within_3ms"] = Ms(ours, state.iterations()) <= 3.0;
  // The chart is a child of the frame and goes with it, so it is not deleted here.
  frame->Destroy();
}
// The benchmark's own time column covers both loops; only the counters tell them apart.
BENCHMARK(BM_MatrixChartBatchAndDraw)->Unit(benchmark::kMillisecond);

void BM_ThresholdRebuild(benchmark::State& state) {
  const std::deque<Trade> trades = Trades(50000, 300);
  widget::VolumeDistribution distribution;
  // Loading the trades stays outside the timing.
  distribution.OnRecords(trades.begin(), trades.end(), 3);
  const std::vector<double> a{15000, 50000, 150000}, b{1000, 20000, 300000};
  Clock::duration ours{}, plain{};
  bool flip = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    distribution.SetThresholds(flip ? a : b);
    // Reading the buckets is timed too, so work put off until then would still count.
    benchmark::DoNotOptimize(distribution.buckets());
    const auto t1 = Clock::now();
    std::array<double, 8> sums{};
    const std::vector<double>& t = flip ? a : b;
    for (const Trade& trade : trades) {
      const int band = trade.value < t[0] ? 0 : trade.value < t[1] ? 1 : trade.value < t[2] ? 2 : 3;
      // Two slots per band: under the first thresholds a trade worth 30,000 is in band 1, so type
      // 1 adds to slot 3 and type 2 to slot 2.
      sums[static_cast<std::size_t>(2 * band + (trade.type == 1))] += trade.volume;
    }
    benchmark::DoNotOptimize(sums);
    const auto t2 = Clock::now();
    ours += t1 - t0;
    plain += t2 - t1;
    // Alternating the sets makes every pass a real change of thresholds.
    flip = !flip;
  }
  state.counters["rebuild_ms"] = Ms(ours, state.iterations());
  state.counters["plain_ms"] = Ms(plain, state.iterations());
  state.counters["rebuild_vs_plain"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
  state.counters["within_20ms"] = Ms(ours, state.iterations()) <= 20.0;
}
BENCHMARK(BM_ThresholdRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

// The toolkit must be running before a frame is created, which the stock benchmark main would not
// see to.
int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "analytic_chart_bench");
}
