#pragma once
// The frame parser, without the failure reports of QVMsg::parse: it tells
// the caller why and where a frame was refused.
//
// Frame: 0x02, type byte, header fields (0x05 id value, value >= 1 byte),
// records (0x04 kind '0'..'2', then one or more 0x01 id value, value >= 0
// bytes), 0x03, and nothing after it. A value byte is any byte but 0x01..0x06
// (is_value_byte).

#include <cstddef>
#include <string_view>

#include "lib_qv_protocol/wire/field_codec.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

inline constexpr unsigned char frame_start = 0x02;
inline constexpr unsigned char frame_end = 0x03;
inline constexpr unsigned char record_field_mark = 0x01;
inline constexpr unsigned char record_mark = 0x04;
inline constexpr unsigned char header_field_mark = 0x05;

struct ParseFailure {
  std::size_t offset = 0;   // where the frame stopped matching
  const char* reason = "";  // a short fixed text, never frame content
};

class MsgParser {
 public:
  // The message, or an empty pointer (and `failure` filled when given) when
  // `frame` is empty or not exactly one frame. Never throws for bad input.
  static QVMsgPtr parse(std::string_view frame, ParseFailure* failure = nullptr);
};

}  // namespace qv
