#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "lib_qv_protocol/base/async_activity.h"
#include "lib_qv_protocol/bus/packet.h"
#include "lib_qv_protocol/bus/packet_filter.h"
#include "lib_qv_protocol/bus/sync_queue.h"

namespace qv {

class PacketEndPoint;

// Routes the packets of one bus, one at a time in the order they were queued,
// on its own thread. A packet sent up goes to the next higher level that takes
// it, one sent down to the next lower one, an end-to-end packet to the end
// point it names. Logs to "qv.pump.service_impl".
class BusTransmitter : public std::enable_shared_from_this<BusTransmitter> {
 public:
  BusTransmitter() = default;
  BusTransmitter(const BusTransmitter&) = delete;
  BusTransmitter& operator=(const BusTransmitter&) = delete;
  ~BusTransmitter();

  void start();
  // Ends the routing thread and waits for it; packets still queued stay unrouted.
  void stop();

  // id = level x 2^32 + a per-bus counter that starts at 1.
  std::shared_ptr<PacketEndPoint> open_end_point(std::int32_t level,
                                                 std::shared_ptr<const PacketFilter> filter);
  void remove_end_point(const PacketEndPoint& end_point);
  void push(QVPacketPtr packet) { transmit_queue_.push(std::move(packet)); }

 private:
  void run();
  void pass_up(const QVPacketPtr& packet);
  void pass_down(const QVPacketPtr& packet);
  void pass_end_to_end(const QVPacketPtr& packet);
  // Hands an upward or downward packet to its target, or reports that it found none.
  void finish_route(const QVPacketPtr& packet, PacketEndPoint& source, PacketEndPoint* target,
                    const char* direction);
  void hand_over(const QVPacketPtr& packet, PacketEndPoint& source, PacketEndPoint& target);

  AsyncActivity activity_;
  SyncQueue<QVPacketPtr> transmit_queue_;
  std::mutex list_lock_;                                    // guards end_points_ and id_counter_
  std::deque<std::shared_ptr<PacketEndPoint>> end_points_;  // ascending id order
  std::uint64_t id_counter_ = 0;
};

// The owner's handle on a packet bus: starts the transmitter on creation and
// stops it, waiting for its thread, on destruction.
class QVPacketBus {
 public:
  QVPacketBus();
  QVPacketBus(const QVPacketBus&) = delete;
  QVPacketBus& operator=(const QVPacketBus&) = delete;
  ~QVPacketBus();

  std::shared_ptr<PacketEndPoint> open_end_point(std::int32_t level,
                                                 std::shared_ptr<const PacketFilter> filter = {});

 private:
  std::shared_ptr<BusTransmitter> transmitter_;
};

}  // namespace qv
