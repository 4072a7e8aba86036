#pragma once

#include <cstdint>

namespace qv {

class QVPacket;

// Decides which upward and downward packets an end point takes. Filters are
// immutable and are asked while the bus holds its list lock, so `accept` must
// neither block nor call back into the bus.
class PacketFilter {
 public:
  virtual ~PacketFilter() = default;
  virtual bool accept(const QVPacket& packet) const = 0;
};

class AcceptAllFilter final : public PacketFilter {
 public:
  bool accept(const QVPacket&) const override { return true; }
};

// Takes packets whose message has the given type (42: control messages).
class MsgTypeFilter final : public PacketFilter {
 public:
  explicit MsgTypeFilter(std::int32_t type) : type_(type) {}
  bool accept(const QVPacket& packet) const override;

 private:
  std::int32_t type_;
};

}  // namespace qv
