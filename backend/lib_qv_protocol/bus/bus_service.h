#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib_qv_protocol/base/async_activity.h"
#include "lib_qv_protocol/base/callback_gate.h"
#include "lib_qv_protocol/bus/packet.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/bus/service_base.h"
#include "lib_qv_protocol/bus/sync_queue.h"

namespace qv {

class QVMsg;
class QVPacketBus;

// A component that lives on the packet bus through one end point and handles
// the packets routed to it on a worker thread of its own. While started it
// keeps a receive pending, queues every received packet for the worker, and
// turns send completions into on_packet_delivered / on_packet_rejected (on the
// bus transmitter thread). Logs to "qv.pump.service" at ERROR.
class BusService : public RepositService {
 public:
  enum State : int { kStarting = 0, kStarted = 1, kStopped = 3 };

  explicit BusService(QVPacketBus& bus);
  // Subclasses call shut_down() first in their own destructor, so that
  // neither the worker nor a bus callback reaches a half-destroyed subclass.
  ~BusService() override;

  void initialize(void*) override {}
  void start() override;
  // Ends receiving and the worker, and waits for the worker to finish the
  // packet it is processing (unless called from the worker itself). Packets
  // still queued are not processed.
  void stop() override;
  int status() override { return state_.load(std::memory_order_acquire); }

  // Opens the service's end point at `level` and names the service.
  void setup(const std::string& name, std::int32_t level,
             std::shared_ptr<const PacketFilter> filter);
  void send_packet(QVPacketPtr packet);
  // Wraps the message in a new downward packet with its routing and sends it.
  void post_message(std::shared_ptr<QVMsg> message);

  const std::shared_ptr<PacketEndPoint>& end_point() const { return end_point_; }

 protected:
  // Ends every call into the service: shuts the bus callbacks out (waiting
  // for one in progress), stops the worker and closes the end point.
  // Idempotent; the destructor calls it too.
  void shut_down();

  virtual void process_packet(const QVPacketPtr& packet) = 0;
  virtual void on_packet_delivered(const QVPacketPtr&) {}
  virtual void on_packet_rejected(const QVPacketPtr&) {}

 private:
  void on_receive(const PacketEndPoint::ResultPtr& result);
  void on_send_complete(const PacketEndPoint::ResultPtr& result);
  void run_worker();
  void issue_receive();

  std::atomic<int> state_{kStopped};
  std::shared_ptr<PacketEndPoint> end_point_;
  CallbackGate<BusService> gate_{
      this};  // the bus's callbacks reach the service only while it lives
  PacketEndPoint::Callback receive_handler_;
  PacketEndPoint::Callback send_handler_;
  QVPacketBus* bus_;
  SyncQueue<QVPacketPtr> packet_queue_;
  std::atomic<std::thread::id> worker_thread_{};
  AsyncActivity worker_;  // last: destroyed first, while the queue still exists
};

}  // namespace qv
