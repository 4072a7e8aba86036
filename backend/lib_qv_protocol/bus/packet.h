#pragma once

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class QVMsg;
class PacketEndPoint;

// The unit the packet bus moves: one message plus routing attributes.
// Packets are held only through counted references (`QVPacketPtr`); the bus
// identifies a pending send by the packet object, not by its content.
class QVPacket {
 public:
  enum Direction : std::int32_t { kUp = 0, kDown = 1, kEndToEnd = 2 };
  static constexpr std::int32_t kNoMarket = 2047;
  static constexpr std::int32_t kNoDomain = 255;

  QVPacket() = default;
  QVPacket(std::shared_ptr<QVMsg> message, std::int32_t direction)
      : message(std::move(message)), direction(direction) {}
  QVPacket(const QVPacket&) = delete;
  QVPacket& operator=(const QVPacket&) = delete;

  // Market 2047 and domain 255, or the domain (header 14) and market
  // (header 9) of a query message. The message getters' errors pass on.
  void read_routing();

  // "[<source id>--><destination id>] Dir(<direction>) <message dump>\n";
  // an absent end point is written as 0.
  std::string text() const;
  // The route, the message type and its keys (domain, query), without a
  // field value: what a log line may say of a packet it could not deliver.
  std::string summary() const;

  std::shared_ptr<QVMsg> message;
  std::shared_ptr<PacketEndPoint> source;
  std::shared_ptr<PacketEndPoint> destination;
  std::int32_t direction = kUp;
  std::int32_t market = kNoMarket;
  std::int32_t domain = kNoDomain;

 private:
  friend void intrusive_ptr_add_ref(QVPacket* packet) {
    packet->references_.fetch_add(1, std::memory_order_relaxed);
  }
  friend void intrusive_ptr_release(QVPacket* packet) {
    if (packet->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete packet;
  }

  std::atomic<std::uint32_t> references_{0};
};

using QVPacketPtr = boost::intrusive_ptr<QVPacket>;

}  // namespace qv
