#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "lib_qv_protocol/bus/packet.h"
#include "lib_qv_protocol/bus/packet_end_point.h"

namespace qv::testing {

// Collects completion results that arrive on the bus thread, so that a test
// can wait for them with a time limit.
class Completions {
 public:
  PacketEndPoint::Callback callback() {
    return [this](const PacketEndPoint::ResultPtr& r) {
      // Notified under the lock: a waiter may destroy this object as soon as
      // it sees the result.
      std::lock_guard guard(lock_);
      results_.push_back(r);
      changed_.notify_all();
    };
  }

  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return results_.size() >= count; });
  }

  std::vector<PacketEndPoint::ResultPtr> results() const {
    std::lock_guard guard(lock_);
    return results_;
  }

  std::size_t size() const {
    std::lock_guard guard(lock_);
    return results_.size();
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<PacketEndPoint::ResultPtr> results_;
};

// Waits until the bus has handled every packet queued before this call: a
// packet sent end to end from `end_point` to itself completes only after all
// of them, since one thread routes a bus's packets in queue order. The marker
// stays in the end point's inbox.
inline bool settle(const std::shared_ptr<PacketEndPoint>& end_point) {
  Completions done;
  QVPacketPtr marker(new QVPacket(nullptr, QVPacket::kEndToEnd));
  marker->destination = end_point;
  end_point->beginSend(marker, done.callback());
  return done.wait_for(1);
}

}  // namespace qv::testing
