// The memory a reply body of unknown length takes: a loopback server sends
// 40 or 64 MiB as chunks of 1 MiB without a Content-Length, and the terminal's
// HTTP session (raised bound) reads it. Counters: the body's size
// ("body_mib"), the heap the session held at most while reading it
// ("session_peak_mib", "session_over_body"), and the yardstick: the same
// chunks appended to a plain std::string as they come ("plain_peak_mib",
// "plain_over_body"); "session_vs_plain" is the session's peak over the
// yardstick's. Only what the program allocates through operator new is
// counted (the transfer library's own small buffers are not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "qv_orbisk/common/http_session.h"
#include "testing/raw_tcp_peer.h"

namespace bench_heap {
// Bytes held through operator new now, and the most since the last reset.
inline std::atomic<long long> held{0};
inline std::atomic<long long> peak{0};
inline void reset_peak() { peak = held.load(); }
}  // namespace bench_heap

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Each block carries its size in a header of its own: the allocator's size
// query may itself allocate while it starts.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* operator new(std::size_t size) {
  if (auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader))) {
    *reinterpret_cast<std::size_t*>(block) = size;
    const long long now = bench_heap::held.fetch_add(static_cast<long long>(size)) +
                          static_cast<long long>(size);
    long long seen = bench_heap::peak.load();
    while (now > seen && !bench_heap::peak.compare_exchange_weak(seen, now)) {
    }
    return block + kHeader;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  bench_heap::held.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(block)));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr std::size_t kChunk = 1u << 20;
constexpr double kMiB = 1024.0 * 1024.0;

void BM_ChunkedBodyWithoutLength(benchmark::State& state) {
  const int chunks = static_cast<int>(state.range(0));
  const std::string chunk(kChunk, 'x');
  qv::testing::RawTcpPeer peer([&chunk, chunks](qv::testing::RawTcpPeer::Connection& conn) {
    conn.ReadUntil("\r\n\r\n");
    conn.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < chunks; ++i) {
      if (!conn.Write("100000\r\n") || !conn.Write(chunk) || !conn.Write("\r\n")) return;
    }
    conn.Write("0\r\n\r\n");
  });
  const std::string url = "http://" + peer.Address() + "/body";
  const double body = static_cast<double>(kChunk) * chunks;
  long long session_peak = 0;
  long long plain_peak = 0;
  for (auto _ : state) {
    {
      CHttpSession session;
      session.SetMaxBodyBytes(2 * kChunk * static_cast<std::size_t>(chunks));
      std::string reply;
      const long long before = bench_heap::held;
      bench_heap::reset_peak();
      const int result = session.Get(url, reply);
      session_peak = std::max(session_peak, bench_heap::peak - before);
      // 1: a reply of 200.
      if (result != 1 || reply.size() != kChunk * static_cast<std::size_t>(chunks)) {
        state.SkipWithError("the body did not arrive whole");
        return;
      }
      benchmark::DoNotOptimize(reply.data());
    }
    {
      // The yardstick: the chunks appended as they would come off the wire.
      const long long before = bench_heap::held;
      bench_heap::reset_peak();
      std::string plain;
      for (int i = 0; i < chunks; ++i) plain += chunk;
      plain_peak = std::max(plain_peak, bench_heap::peak - before);
      benchmark::DoNotOptimize(plain.data());
    }
  }
  state.counters["body_mib"] = body / kMiB;
  state.counters["session_peak_mib"] = static_cast<double>(session_peak) / kMiB;
  state.counters["plain_peak_mib"] = static_cast<double>(plain_peak) / kMiB;
  state.counters["session_over_body"] = static_cast<double>(session_peak) / body;
  state.counters["plain_over_body"] = static_cast<double>(plain_peak) / body;
  state.counters["session_vs_plain"] =
      static_cast<double>(session_peak) / static_cast<double>(std::max(plain_peak, 1LL));
}
// 40 MiB: a size between two of a growing string's steps; 64 MiB: on one,
// the yardstick's best case.
BENCHMARK(BM_ChunkedBodyWithoutLength)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
