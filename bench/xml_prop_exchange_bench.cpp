// Loading and storing an enumerated list through the XML property exchange:
// loading against a plain walk over the same children of the document,
// storing against writing the same document text with plain string appends.
// The exchange must stay within a small factor of its yardstick at every size
// (linear); the "ratio" counter is exchange time over yardstick time, and the
// complexity fit is left to choose the curve (a quadratic path shows as N^2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

std::string list_document(std::size_t items) {
  std::string out = "<Settings>";
  for (std::size_t i = 0; i < items; ++i)
    out += "<Item Value=\"" + std::to_string(i) + "\" Name=\"row\"/>";
  out += "</Settings>";
  return out;
}

XmlDocument::Pos root(XmlDocument& doc) {
  doc.reset_position();
  doc.find_element();
  return doc.current();
}

long long load_through_exchange(XmlDocument& doc) {
  XmlPropExchange px(doc, root(doc), true);
  auto list = px.GetEnumerator("Item");
  const std::size_t n = list.Begin();
  long long total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int value = 0;
    list.Item(i)->Exchange("Value", value);
    total += value;
  }
  return total;
}

long long load_by_walk(XmlDocument& doc) {
  doc.set_position(0, root(doc), 0);
  long long total = 0;
  while (doc.find_child_element("Item"))
    total += std::stoll(doc.get_attribute(doc.child(), "Value"));
  return total;
}

template <class F>
double seconds_of(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(f());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the exchange (the benchmark's own time) and, paused, its yardstick,
// over the state's range of items; "ratio" is the one over the other.
template <class Exchange, class Yardstick>
void time_against(benchmark::State& state, Exchange exchange, Yardstick yardstick) {
  double measured = 0;
  double plain = 0;
  for (auto _ : state) {
    measured += seconds_of(exchange);
    state.PauseTiming();
    plain += seconds_of(yardstick);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["ratio"] = plain > 0 ? measured / plain : 0;
}

void BM_LoadList(benchmark::State& state) {
  XmlDocument doc;
  doc.set_document(list_document(static_cast<std::size_t>(state.range(0))));
  time_against(state, [&] { return load_through_exchange(doc); }, [&] { return load_by_walk(doc); });
}
BENCHMARK(BM_LoadList)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

std::size_t store_through_exchange(std::size_t items) {
  XmlDocument doc;
  doc.set_document("<Settings/>");
  {
    XmlPropExchange px(doc, root(doc), false);
    auto list = px.GetEnumerator("Item");
    list.Begin(items);
    for (std::size_t i = 0; i < items; ++i) {
      int value = static_cast<int>(i);
      list.Item(i)->Exchange("Value", value);
    }
  }
  return doc.text().size();
}

// The same text written by appending to a string.
std::size_t store_by_appending(std::size_t items) {
  std::string out = "<Settings>";
  for (std::size_t i = 0; i < items; ++i)
    out.append("<Item Value=\"").append(std::to_string(i)).append("\"/>");
  out += "</Settings>";
  return out.size();
}

void BM_StoreList(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  time_against(state, [&] { return store_through_exchange(items); },
               [&] { return store_by_appending(items); });
}
BENCHMARK(BM_StoreList)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

}  // namespace

BENCHMARK_MAIN();
