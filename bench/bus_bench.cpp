// Packets routed per second through the three levels of a server connection:
// producers at the connector's level 80 send data messages up, past the
// monitor at 300 (control messages only), to a consumer at 1002 that keeps a
// receive pending at all times, as the bus services do. Also the reader's
// frame cutting: a stream of frames in socket-sized reads, cut with and
// without resyncing at the frame start, against a plain memchr loop over the
// same bytes (the yardstick: the least any cutter must do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib_qv_protocol/bus/frame_cutter.h"
#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace {

using namespace qv;

class Consumer {
 public:
  explicit Consumer(std::shared_ptr<PacketEndPoint> end_point) : end_point_(std::move(end_point)) {
    handler_ = [this](const PacketEndPoint::ResultPtr&) {
      if (received_.fetch_add(1, std::memory_order_relaxed) + 1 >= target_.load()) {
        std::lock_guard guard(lock_);
        done_.notify_all();
      }
      end_point_->beginReceive({}, handler_);
    };
    end_point_->beginReceive({}, handler_);
  }

  void expect(std::int64_t total) { target_ = received_.load() + total; }
  void wait() {
    std::unique_lock guard(lock_);
    done_.wait(guard, [this] { return received_.load() >= target_.load(); });
  }

 private:
  std::shared_ptr<PacketEndPoint> end_point_;
  PacketEndPoint::Callback handler_;
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> target_{0};
  std::mutex lock_;
  std::condition_variable done_;
};

void BM_RouteUp(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  constexpr int kPerProducer = 2000;
  QVPacketBus bus;
  std::vector<std::shared_ptr<PacketEndPoint>> sources;
  for (int i = 0; i < producers; ++i) sources.push_back(bus.open_end_point(80));
  auto monitor = bus.open_end_point(300, std::make_shared<MsgTypeFilter>(42));
  Consumer consumer(bus.open_end_point(1002, std::make_shared<AcceptAllFilter>()));
  auto message = std::make_shared<QVDataMsg>(true, true);
  const PacketEndPoint::Callback sent = [](const PacketEndPoint::ResultPtr&) {};

  for (auto _ : state) {
    consumer.expect(std::int64_t{producers} * kPerProducer);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&, p] {
        for (int i = 0; i < kPerProducer; ++i) {
          sources[p]->beginSend(QVPacketPtr(new QVPacket(message, QVPacket::kUp)), sent);
        }
      });
    }
    for (auto& t : threads) t.join();
    consumer.wait();
  }
  state.SetItemsProcessed(state.iterations() * producers * kPerProducer);
  state.counters["packets/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * producers * kPerProducer),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RouteUp)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Frames of `size` bytes (STX ... ETX), as many as fill 4 MiB.
std::string frame_stream(std::size_t size) {
  std::string frame(size, 'x');
  frame.front() = '\x02';
  frame.back() = '\x03';
  std::string stream;
  while (stream.size() < (4u << 20)) stream += frame;
  return stream;
}

void BM_CutFrames(benchmark::State& state, bool resync) {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kRead = 65536;
  const std::string stream = frame_stream(static_cast<std::size_t>(state.range(0)));
  Clock::duration cutting{}, yardstick{};
  std::size_t frames = 0, ends = 0;
  for (auto _ : state) {
    FrameCutter cutter('\x03', 64u << 20, resync ? std::optional<char>('\x02') : std::nullopt);
    const auto start = Clock::now();
    for (std::size_t at = 0; at < stream.size(); at += kRead) {
      const std::size_t count = std::min(kRead, stream.size() - at);
      std::memcpy(cutter.prepare(kRead), stream.data() + at, count);
      cutter.commit(count);
      while (cutter.next()) ++frames;
    }
    const auto middle = Clock::now();
    const char* end = stream.data() + stream.size();
    for (const char* p = stream.data();
         (p = static_cast<const char*>(std::memchr(p, '\x03', end - p))) != nullptr; ++p)
      ++ends;
    yardstick += Clock::now() - middle;
    cutting += middle - start;
    // The reported time is the cutter's alone.
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  benchmark::DoNotOptimize(frames);
  benchmark::DoNotOptimize(ends);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["vs_memchr"] = std::chrono::duration<double>(cutting).count() /
                                std::chrono::duration<double>(yardstick).count();
}
BENCHMARK_CAPTURE(BM_CutFrames, plain, false)->Arg(60)->Arg(400)->UseManualTime();
BENCHMARK_CAPTURE(BM_CutFrames, resync, true)->Arg(60)->Arg(400)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
