// Cutting and parsing trade-hub execution-report frames, against a plain
// memchr scan over the same bytes (frame ends, then field separators) as the
// yardstick of the machine; the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "qv_orbisk/trading/trade_wire.h"

namespace {

constexpr int kFrames = 10000;

// A stream of execution reports as the hub sends them: about 25 fields each.
const std::string& report_stream() {
  static const std::string stream = [] {
    std::string bytes;
    for (int i = 0; i < kFrames; ++i) {
      trading::TradeBodyWriter body;
      const std::string n = std::to_string(i);
      body.add("11", "6F9619FF-8B86-D011-B42D-00C04FC9" + std::to_string(1000 + i % 9000))
          .add("37", "H" + n)
          .add("17", "E" + n)
          .add("1", i % 2 ? "A123" : "B456")
          .add("54", i % 2 ? "1" : "2")
          .add("55", "FCPO")
          .add("107", "FCPO 0320")
          .add("38", "1000")
          .add("40", "2")
          .add("44", "2456.50")
          .add("59", "0")
          .add("39", "1")
          .add("150", "1")
          .add("14", std::to_string(i % 1000))
          .add("151", std::to_string(1000 - i % 1000))
          .add("60", "20240315-09:30:15.123")
          .add("75", "20240315")
          .add("31", "2456.50")
          .add("32", "10")
          .add("167", "FUT")
          .add("207", "XKLS")
          .add("5009", "alice")
          .add("5010", "N")
          .add("20", "0")
          .add("48", "FCPO.MD");
      bytes += trading::build_trade_frame("8", body.text());
    }
    return bytes;
  }();
  return stream;
}

// Bytes per second of each run, for the ratios printed at the end.
std::map<std::string, double>& rates() {
  static std::map<std::string, double> measured;
  return measured;
}

template <class Pass>
void run(benchmark::State& state, const char* name, Pass&& pass) {
  const std::string& stream = report_stream();
  std::size_t fields = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    fields = pass(stream);
    benchmark::DoNotOptimize(fields);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(stream.size());
  rates()[name] = seconds > 0 ? bytes / seconds : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                  benchmark::Counter::kIsRate);
  state.counters["fields/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(fields),
                         benchmark::Counter::kIsRate);
}

// The yardstick: every frame end found with memchr, then every "|" of each frame.
std::size_t memchr_pass(const std::string& stream) {
  std::size_t fields = 0;
  const char* at = stream.data();
  const char* end = at + stream.size();
  while (at < end) {
    const char* frame_end = static_cast<const char*>(std::memchr(at, trading::kFrameEnd, end - at));
    if (frame_end == nullptr) break;
    for (const char* bar = at; bar != nullptr && bar < frame_end;) {
      bar = static_cast<const char*>(std::memchr(bar, '|', frame_end - bar));
      if (bar != nullptr) ++bar;
      ++fields;
    }
    at = frame_end + 1;
  }
  return fields;
}

// Frames cut from the stream by the splitter and unframed; each record goes
// to `count_fields`, which returns how many fields it read.
template <class CountFields>
std::size_t unframe_pass(const std::string& stream, CountFields&& count_fields) {
  trading::TradeFrameSplitter splitter(1 << 20);
  splitter.append(stream);
  std::size_t fields = 0;
  while (auto frame = splitter.next_frame()) {
    const auto unframed = trading::unframe_trade_frame(*frame);
    for (std::string_view record : unframed->records) {
      fields += count_fields(record);
    }
  }
  return fields;
}

// Every field visited in place.
std::size_t visit_pass(const std::string& stream) {
  return unframe_pass(stream, [](std::string_view record) {
    return trading::for_each_trade_field(record, [](std::string_view tag, std::string_view value) {
      benchmark::DoNotOptimize(tag.data());
      benchmark::DoNotOptimize(value.data());
    });
  });
}

// Each record parsed into the field list the reply handlers take.
std::size_t field_list_pass(const std::string& stream) {
  return unframe_pass(
      stream, [](std::string_view record) { return trading::parse_trade_body(record).size(); });
}

void BM_MemchrBaseline(benchmark::State& state) { run(state, "memchr", memchr_pass); }
BENCHMARK(BM_MemchrBaseline);

void BM_UnframeAndVisitFields(benchmark::State& state) { run(state, "visit", visit_pass); }
BENCHMARK(BM_UnframeAndVisitFields);

void BM_UnframeAndParseFieldLists(benchmark::State& state) {
  run(state, "field lists", field_list_pass);
}
BENCHMARK(BM_UnframeAndParseFieldLists);

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& measured = rates();
  if (const auto base = measured.find("memchr"); base != measured.end() && base->second > 0) {
    for (const auto& [name, rate] : measured) {
      if (name == "memchr" || rate <= 0) continue;
      std::printf("memchr scan / %s: %.2f times as fast (%.0f MB/s against %.0f MB/s)\n",
                  name.c_str(), base->second / rate, base->second / 1e6, rate / 1e6);
    }
  }
  return 0;
}
