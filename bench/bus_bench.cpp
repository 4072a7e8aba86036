// Packets routed per second through the three levels of a server connection:
// producers at the connector's level 80 send data messages up, past the
// monitor at 300 (control messages only), to a consumer at 1002 that keeps a
// receive pending at all times, as the bus services do.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
