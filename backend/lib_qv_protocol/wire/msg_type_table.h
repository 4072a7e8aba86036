#pragma once
// Which message class each type byte makes, and the characters of the record kinds.

#include <array>
#include <utility>
#include <vector>

#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

// Record kinds 0, 1 and 2 travel as these characters.
inline constexpr std::array<char, 3> record_kind_chars{'0', '1', '2'};

using MsgCreator = QVMsgPtr (*)();

// (type byte, creator), sorted by type byte.
using MsgTypeEntry = std::pair<int, MsgCreator>;

// The table, built on first use, then read-only.
const std::vector<MsgTypeEntry>& msg_type_table();

// A new, empty message of the class for the type byte: the table's creator
// with the type set, or a QVUnknownMsg of that type.
QVMsgPtr make_msg_for_type(int type);

}  // namespace qv
