// The display strips under a live market: six strips (431 and 150 pixels
// with 30 units, four of 1920 with 60 price, fundamental, text and icon
// units) moving one pixel a tick while 1,000 quote updates a second reach
// their units (20 in a 20 ms tick). Each tick lays out and paints all six,
// once each. Counters: the tick's time ("tick_ms", budget 2), heap
// allocations of the layouts ("layout_allocations", none expected), and the
// yardstick: the same texts drawn at fixed places straight on the six
// pictures ("strips_vs_plain" is the strips' time over the yardstick's).
#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/counting_allocator.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/desktop/ui/display_container.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv2::CDisplayContainer;
using qv2::CDisplayUnit;
using qv2::DisplayTape;

struct StripSpec {
  int width;
  int units;
  bool mixed;  // price, fundamental, text and icon units in turn
};

void BM_SixStripsATick(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "strips");
  const StripSpec specs[] = {{431, 30, false}, {150, 30, false}, {1920, 60, true},
                             {1920, 60, true}, {1920, 60, true}, {1920, 60, true}};
  std::vector<CDisplayContainer*> strips;
  std::vector<std::unique_ptr<kit::OffscreenImage>> pictures;
  std::vector<std::shared_ptr<CDisplayUnit>> priced;
  for (const StripSpec& spec : specs) {
    auto* strip = new CDisplayContainer(
        [](DisplayTape::UnitMaker maker) { return std::make_unique<DisplayTape>(false, maker); });
    strip->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(spec.width, 20));
    strip->tape().OnSize(spec.width, 20);
    for (int i = 0; i < spec.units; ++i) {
      const int kind = spec.mixed ? i % 4 : 0;
      const int unit_kind = kind == 2 ? qv2::kUnitText : kind == 3 ? qv2::kUnitIcon : qv2::kUnitInstrument;
      auto unit = std::static_pointer_cast<CDisplayUnit>(strip->tape().AddUnit(
          {kind == 1 ? qv2::kDisplayFundamental : qv2::kDisplayPrice, "", unit_kind,
           unit_kind == qv2::kUnitText ? "Headline number " + std::to_string(i) : ""}));
      unit->SetQuote("CODE" + std::to_string(i), 1.0 + i * 0.25, (i % 3 - 1) * 0.005);
      if (unit_kind == qv2::kUnitInstrument) priced.push_back(unit);
    }
    strip->tape().SetTimerControl({});  // the bench ticks the strips itself
    strip->tape().SetScrollDirection(qv2::kScrollToLeft);
    strips.push_back(strip);
    pictures.push_back(std::make_unique<kit::OffscreenImage>(wxSize(spec.width, 20), *wxWHITE));
  }
  // A first paint gives every unit its width.
  for (std::size_t s = 0; s < strips.size(); ++s)
    pictures[s]->Draw([&](kit::Canvas& canvas) { strips[s]->Render(canvas, pictures[s]->Size()); });

  Clock::duration strips_time{}, plain_time{};
  long long layout_allocations = 0;
  std::size_t next = 0;
  std::deque<Instrument> record(1);
  const wxFont font(wxFontInfo(10).FaceName("Arial"));
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    const auto t0 = Clock::now();
    // 20 updates of the 1,000 a second in this 20 ms tick.
    for (int u = 0; u < 20; ++u) {
      Instrument& r = record.front();
      r.short_name = "CODE";
      r.last_price = 1.0 + (tick + u) % 50 * 0.005;
      r.change = ((tick + u) % 3 - 1) * 0.005;
      priced[next++ % priced.size()]->on_records(record.begin(), record.end(), 1);
    }
    for (std::size_t s = 0; s < strips.size(); ++s) {
      strips[s]->tape().OnTimer(false);
      const long long before = bench_alloc::allocations;
      strips[s]->tape().LayoutUnits();
      layout_allocations += bench_alloc::allocations - before;
      pictures[s]->Draw([&](kit::Canvas& canvas) { strips[s]->Render(canvas, pictures[s]->Size()); });
    }
    const auto t1 = Clock::now();
    // The yardstick: the same number of texts at fixed places.
    for (std::size_t s = 0; s < strips.size(); ++s) {
      pictures[s]->Draw([&](kit::Canvas& canvas) {
        canvas.FillRect(wxRect(pictures[s]->Size()), *wxWHITE);
        canvas.SetFont(font, *wxBLACK);
        int x = 0;
        for (const auto& unit : strips[s]->tape().units()) {
          if (!unit->IsVisible()) continue;
          canvas.Text(format_number(1.0 + tick * 0.005, 3), x, 2);
          x += 60;
        }
      });
    }
    const auto t2 = Clock::now();
    strips_time += t1 - t0;
    plain_time += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tick_ms"] = std::chrono::duration<double, std::milli>(strips_time).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain_time).count() / n;
  state.counters["layout_allocations"] = static_cast<double>(layout_allocations);
  state.counters["strips_vs_plain"] = std::chrono::duration<double>(strips_time).count() /
                                      std::chrono::duration<double>(plain_time).count();
  frame->Destroy();
}
BENCHMARK(BM_SixStripsATick)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "display_strip_bench");
}
