#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "lib_qv_protocol/bus/async_io_base.h"
#include "lib_qv_protocol/bus/packet.h"
#include "lib_qv_protocol/bus/packet_filter.h"

namespace qv {

class BusTransmitter;

// A component's attachment to the packet bus: it sends packets into the bus
// and receives the packets the bus routes to it. Made only by the bus.
//
// Send completions and deliveries are called by the bus transmitter thread;
// a receive satisfied from the inbox completes on the caller's thread. No
// callback is ever called while an end point lock is held.
class PacketEndPoint : public AsyncIOBase<QVPacketPtr>,
                       public std::enable_shared_from_this<PacketEndPoint> {
 public:
  PacketEndPoint(std::weak_ptr<BusTransmitter> bus, std::shared_ptr<const PacketFilter> filter,
                 std::int64_t id);
  PacketEndPoint(const PacketEndPoint&) = delete;
  PacketEndPoint& operator=(const PacketEndPoint&) = delete;

  ResultPtr beginSend(QVPacketPtr packet, Callback callback) override;
  void endSend(const ResultPtr& result) override;
  ResultPtr beginReceive(QVPacketPtr placeholder, Callback callback) override;
  void endReceive(const ResultPtr& result) override;
  // Leaves the bus and drops every pending operation without calling its callback.
  void close() override;

  bool is_open() const { return !closed_.load(std::memory_order_acquire); }
  bool has_pending_send() const;

  std::int64_t id() const { return id_; }
  // The upper 32 bits of the id.
  std::int32_t level() const { return static_cast<std::int32_t>(id_ >> 32); }

  // For the bus transmitter only.
  bool has_pending_receive() const;
  bool accepts(const QVPacket& packet) const { return !filter_ || filter_->accept(packet); }
  void complete_send(const QVPacketPtr& packet, bool ok);
  void deliver(QVPacketPtr packet);

 private:
  using Pending = std::pair<ResultPtr, Callback>;

  mutable std::mutex send_lock_;
  std::deque<Pending> pending_sends_;
  mutable std::mutex receive_lock_;
  std::deque<Pending> pending_receives_;
  std::deque<QVPacketPtr> inbox_;
  std::atomic<bool> closed_{false};
  // Weak, so that an end point that outlives its bus finds it gone instead of
  // calling into freed memory.
  std::weak_ptr<BusTransmitter> bus_;
  std::shared_ptr<const PacketFilter> filter_;
  std::int64_t id_;
};

}  // namespace qv
