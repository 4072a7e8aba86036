#pragma once

#include <memory>
#include <vector>

#include "lib_qv_protocol/bus/packet.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "testing/collector.h"

namespace qv::testing {

// Collects completion results that arrive on the bus thread.
class Completions : public Collector<PacketEndPoint::ResultPtr> {
 public:
  PacketEndPoint::Callback callback() {
    return [this](const PacketEndPoint::ResultPtr& r) { push(r); };
  }
  std::vector<PacketEndPoint::ResultPtr> results() const { return items(); }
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
