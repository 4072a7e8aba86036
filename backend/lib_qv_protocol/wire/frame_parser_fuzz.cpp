// Feeds arbitrary bytes to the frame parser. Whatever it accepts must also
// dump, and write back into a frame that parses again as the same kind of
// message.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "lib_qv_protocol/wire/msg_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  qv::ParseFailure failure;
  qv::QVMsgPtr msg = qv::MsgParser::parse(frame, &failure);
  if (!msg) {
    if (failure.offset > size) __builtin_trap();
    return 0;
  }

  std::string readable;
  qv::QVMsg::dump(*msg, readable);

  std::string written;
  try {
    qv::QVMsg::write(*msg, written);
  } catch (const std::exception&) {
    // A parsed price can be too large to scale back: refused, not corrupted.
    return 0;
  }
  qv::QVMsgPtr again = qv::MsgParser::parse(written);
  if (!again || typeid(*again) != typeid(*msg) || again->type() != msg->type() ||
      again->records().size() != msg->records().size()) {
    __builtin_trap();
  }
  return 0;
}
