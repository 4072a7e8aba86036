#include "lib_qv_protocol/wire/msg_type_table.h"

#include "lib_qv_protocol/wire/sorted_id_table.h"

namespace qv {
namespace {

// Control messages are made with a placeholder code; the parsed header
// replaces it.
constexpr int unset_control_code = 2048;

// Parsed messages come from the wire blocks, as their fields do.
template <class Msg, class... Args>
QVMsgPtr make(Args... args) {
  return std::allocate_shared<Msg>(wire_detail::BlockAllocator<Msg>(), args...);
}

QVMsgPtr make_data() { return make<QVDataMsg>(true, true); }

QVMsgPtr make_control() { return make<QVControlMsg>(unset_control_code); }

std::vector<MsgTypeEntry> make_msg_factory() {
  std::vector<MsgTypeEntry> table;
  auto insert = [&table](int type, MsgCreator create) {
    wire_detail::insert_id(table, type, create, wire_detail::OnDuplicate::keep_first);
  };
  insert(MT_DATA_FIRST, make_data);
  insert(MT_DATA_LAST, make_data);
  insert(MT_DATA_MORE, make_data);
  insert(MT_DATA_ONLY, make_data);
  insert(MT_ACK_NO, make<QVAckNoMsg>);
  insert(MT_ACK_YES, make<QVAckYesMsg>);
  insert(MT_SUBSCRIBE, make<QVSubscribeMsg>);
  insert(MT_UNSUBSCRIBE, make<QVUnsubscribeMsg>);
  insert(MT_SELECT, make<QVSelectMsg>);
  insert(MT_UPDATE, make<QVUpdateMsg>);
  insert(MT_CONTROL, make_control);
  return table;
}

}  // namespace

const std::vector<MsgTypeEntry>& msg_type_table() {
  static const std::vector<MsgTypeEntry> table = make_msg_factory();
  return table;
}

QVMsgPtr make_msg_for_type(int type) {
  // Every parsed frame makes one: the creator of each byte value is looked
  // up directly, others are searched.
  static const std::array<MsgCreator, 256> by_byte = [] {
    std::array<MsgCreator, 256> creators{};
    for (const auto& [byte, create] : msg_type_table()) {
      if (byte >= 0 && byte < 256) creators[static_cast<std::size_t>(byte)] = create;
    }
    return creators;
  }();
  MsgCreator create = nullptr;
  if (type >= 0 && type < 256) {
    create = by_byte[static_cast<std::size_t>(type)];
  } else {
    const auto& table = msg_type_table();
    auto it = wire_detail::find_id(table, type);
    if (it != table.end()) create = it->second;
  }
  if (create == nullptr) return make<QVUnknownMsg>(static_cast<MessageType>(type));
  QVMsgPtr msg = create();
  msg->set_type(static_cast<MessageType>(type));
  return msg;
}

}  // namespace qv
