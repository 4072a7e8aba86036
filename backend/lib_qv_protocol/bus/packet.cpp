#include "lib_qv_protocol/bus/packet.h"

#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/bus/packet_filter.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

void QVPacket::read_routing() {
  market = kNoMarket;
  domain = kNoDomain;
  if (auto* query = dynamic_cast<const QVQueryMsg*>(message.get())) {
    domain = query->get_domain();
    market = query->get_market();
  }
}

std::string QVPacket::text() const {
  std::string out = "[";
  out += std::to_string(source ? source->id() : 0);
  out += "-->";
  out += std::to_string(destination ? destination->id() : 0);
  out += "] Dir(";
  out += std::to_string(direction);
  out += ") ";
  if (message) QVMsg::dump(*message, out);
  out += '\n';
  return out;
}

bool MsgTypeFilter::accept(const QVPacket& packet) const {
  return packet.message && packet.message->type() == type_;
}

}  // namespace qv
