// The frame writer (QVMsg::write).
#include "lib_qv_protocol/wire/msg_parser.h"
#include "lib_qv_protocol/wire/msg_type_table.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {
namespace {

void append_field(std::string& out, unsigned char mark, const MsgField& field) {
  out += static_cast<char>(mark);
  out += static_cast<char>(field.id() & 0xFF);
  field.append_text(out);
}

}  // namespace

void QVMsg::write(const QVMsg& msg, std::string& out) {
  const std::size_t start = out.size();
  try {
    out.reserve(start + 1024);
    out += static_cast<char>(frame_start);
    out += static_cast<char>(msg.type() & 0xFF);
    for (const MsgFieldPtr& field : msg.header()) {
      const std::size_t before = out.size();
      append_field(out, header_field_mark, *field);
      // A header value must not be empty (only an unknown field or an empty
      // text gives one): such a field is left out rather than spoiling the frame.
      if (out.size() == before + 2) out.resize(before);
    }
    for (const Record& record : msg.records()) {
      // A record needs at least one field on the wire; an empty one is left out.
      if (record.empty()) continue;
      if (record.kind() < 0 || record.kind() >= static_cast<int>(record_kind_chars.size())) {
        throw MalformatedMsg();
      }
      out += static_cast<char>(record_mark);
      out += record_kind_chars[static_cast<std::size_t>(record.kind())];
      for (const MsgFieldPtr& field : record) {
        append_field(out, record_field_mark, *field);
      }
    }
    out += static_cast<char>(frame_end);
  } catch (...) {
    out.resize(start);
    throw;
  }
}

}  // namespace qv
