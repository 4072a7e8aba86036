// Writing and parsing wire frames: a live quote update (one partial record)
// and a 500-record instrument snapshot.
#include <benchmark/benchmark.h>

#include <string>

#include "counting_allocator.h"

#include "lib_qv_protocol/wire/qv_msg.h"

namespace {

void add_quote_fields(qv::QVMsg::Record& record, int i) {
  std::string code = std::to_string(1000 + i);
  code += ".SI";
  record.add(30, std::move(code))
      .add(41, 12.34 + i * 0.01)
      .add(42, static_cast<long long>(1000 + i))
      .add(74, 12.33)
      .add(75, 25000LL)
      .add(76, 12.35)
      .add(77, 18000LL)
      .add(81, 1234567LL + i)
      .add(80, 15234567.5)
      .add(70, -0.05)
      .add(71, -0.4)
      .add(18, std::string("20240601093005"));
}

qv::QVDataMsg quote_update() {
  qv::QVDataMsg msg(false, false);
  msg.set_query_id(1234);
  add_quote_fields(msg.add_record(1), 0);
  return msg;
}

qv::QVDataMsg snapshot(int records) {
  qv::QVDataMsg msg(true, true);
  msg.set_query_id(1234);
  for (int i = 0; i < records; ++i) {
    qv::QVMsg::Record& record = msg.add_record(0);
    add_quote_fields(record, i);
    record.add(31, std::string("Quorvex Sample Holdings Ltd")).add(36, std::string("EQ"));
  }
  return msg;
}

void run_write(benchmark::State& state, const qv::QVMsg& msg) {
  std::string frame;
  for (auto _ : state) {
    frame.clear();
    qv::QVMsg::write(msg, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void run_parse(benchmark::State& state, const qv::QVMsg& msg) {
  std::string frame;
  qv::QVMsg::write(msg, frame);
  const long long before = bench_alloc::allocations;
  for (auto _ : state) {
    qv::QVMsgPtr parsed = qv::QVMsg::parse(frame);
    benchmark::DoNotOptimize(parsed.get());
  }
  state.counters["allocs_per_msg"] = static_cast<double>(bench_alloc::allocations - before) /
                                     static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_WriteQuoteUpdate(benchmark::State& state) { run_write(state, quote_update()); }
void BM_ParseQuoteUpdate(benchmark::State& state) { run_parse(state, quote_update()); }
void BM_WriteSnapshot500(benchmark::State& state) { run_write(state, snapshot(500)); }
void BM_ParseSnapshot500(benchmark::State& state) { run_parse(state, snapshot(500)); }

BENCHMARK(BM_WriteQuoteUpdate);
BENCHMARK(BM_ParseQuoteUpdate);
BENCHMARK(BM_WriteSnapshot500);
BENCHMARK(BM_ParseSnapshot500);

}  // namespace

BENCHMARK_MAIN();
