/*
 * Fills in a packet's routing from its message, renders the packet as text, either with the full
 * message dump or as a short summary, and matches packets by message type. A packet without a
 * message is accepted throughout.
 */
#include "lib_qv_protocol/bus/packet.h"

#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/bus/packet_filter.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

void QVPacket::read_routing() {
  // The defaults stay for a message that is no query and for a null one, on which dynamic_cast
  // yields null.
  market = kNoMarket;
  domain = kNoDomain;
  if (auto* query = dynamic_cast<const QVQueryMsg*>(message.get())) {
    domain = query->get_domain();
    market = query->get_market();
  }
}

namespace {

// "[<source id>--><destination id>] Dir(<direction>)".
std::string route_text(const QVPacket& packet) {
  // A downward packet with neither end set gives "[0-->0] Dir(1)".
  return "[" + std::to_string(packet.source ? packet.source->id() : 0) + "-->" +
         std::to_string(packet.destination ? packet.destination->id() : 0) + "] Dir(" +
         std::to_string(packet.direction) + ")";
}

}  // namespace

std::string QVPacket::text() const {
  std::string out = route_text(*this) + " ";
  if (message) QVMsg::dump(*message, out);
  out += '\n';
  return out;
}

std::string QVPacket::summary() const {
  std::string out = route_text(*this);
  if (!message) return out;
  out += " Type:" + std::to_string(static_cast<int>(message->type()));
  const auto key = [&](int id, const char* name) {
    const auto& header = message->header();
    const auto found = header.find(id);
    if (found == header.end()) return;
    try {
      // The getter runs before anything is appended, so a throw leaves no name without its number.
      // Every id other than 14 prints the query id.
      out += std::string(" ") + name + " " +
             std::to_string(id == 14 ? message->get_domain() : message->get_query_id());
    } catch (const std::exception&) {
      // A key that is no number is left out.
    }
  };
  key(14, "domain");
  key(201, "query");
  out += ", " + std::to_string(message->records().size()) + " record(s)";
  return out;
}

bool MsgTypeFilter::accept(const QVPacket& packet) const {
  return packet.message && packet.message->type() == type_;
}

}  // namespace qv
