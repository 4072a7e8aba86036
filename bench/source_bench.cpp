// A server connection end to end over loopback, against the data-server
// stand-in: blocking query round trips, and subscription updates streamed
// from the server to the query's callback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/streaming_source.h"
#include "peers/data_server/data_server.h"

namespace {

constexpr int kQuotes = 4;
constexpr int kCode = 30;
constexpr int kPrice = 41;

peers::DataRow quote(int i, double price) {
  return {{kCode, std::to_string(1000 + i) + ".HK"}, {kPrice, price}};
}

// A server with a few quotes and a logged-in source connected to it.
struct Connection {
  Connection() {
    server.add_user("bench", "bench", 1);
    server.define_domain(kQuotes, kCode);
    for (int i = 0; i < 10; ++i) server.upsert_record(kQuotes, quote(i, 1.0 + i));
    server.start();
    source.connect("127.0.0.1:" + std::to_string(server.port()));
    source.login("bench", "bench");
  }
  peers::DataServer server;
  qv::StreamingSource source;
};

qv::Query quotes(bool subscribe) {
  qv::Query query(qv::HK);
  const std::vector<qv::FieldID> fields = {qv::FieldID(kCode), qv::FieldID(kPrice)};
  if (subscribe) {
    query.subscribe(fields);
  } else {
    query.select(fields);
  }
  query.domain(kQuotes);
  return query;
}

void BM_QueryRoundTrip(benchmark::State& state) {
  Connection connection;
  for (auto _ : state) {
    benchmark::DoNotOptimize(connection.source.query_sync(quotes(false)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryRoundTrip)->UseRealTime();

void BM_SubscriptionUpdates(benchmark::State& state) {
  Connection connection;
  std::mutex lock;
  std::condition_variable changed;
  long long delivered = 0;
  connection.source.query(quotes(true), [&](qv::AsyncQueryResult result) {
    std::lock_guard guard(lock);
    if (result.records) delivered += static_cast<long long>(result.records->size());
    changed.notify_all();
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return delivered >= 10; });  // the snapshot
  }
  long long expected = 10;
  constexpr int kBatch = 100;
  double price = 2.0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      connection.server.upsert_record(kQuotes, quote(i % 10, price += 0.01));
    expected += kBatch;
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return delivered >= expected; });
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SubscriptionUpdates)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As every main does: the protocol library's loggers from their configuration.
  qv::configure_protocol_logging();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
