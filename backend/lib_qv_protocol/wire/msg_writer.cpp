// The frame writer (QVMsg::write).
#include "lib_qv_protocol/wire/field_codec.h"
#include "lib_qv_protocol/wire/msg_parser.h"
#include "lib_qv_protocol/wire/msg_type_table.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {
namespace {

// Collects the frame in a block on the stack and appends it to the output
// a block at a time, so that a field costs no call into the string. A field
// whose text does not fit a block (a long text) goes to the string itself.
class FrameBlock {
 public:
  explicit FrameBlock(std::string& out) noexcept : out_(out) {}
  FrameBlock(const FrameBlock&) = delete;
  FrameBlock& operator=(const FrameBlock&) = delete;

  void put(char byte) {
    if (at_ == end()) flush();
    *at_++ = byte;
  }

  // The mark, the id and the text of a field. A header field (`keep_empty`
  // false) whose text is empty (only an unknown field or an empty text
  // gives one) is left out rather than spoiling the frame.
  void put_field(unsigned char mark, const RecordField& field, bool keep_empty) {
    if (static_cast<std::size_t>(end() - at_) < 2 + number_text_room) flush();
    char* text = at_ + 2;
    char* text_end = field.write_text(text, static_cast<std::size_t>(end() - text));
    if (text_end == nullptr && at_ != bytes_) {
      flush();  // a text longer than the room left: try a whole block
      text = at_ + 2;
      text_end = field.write_text(text, static_cast<std::size_t>(end() - text));
    }
    if (text_end == nullptr) {
      flush();
      const std::size_t before = out_.size();
      out_ += static_cast<char>(mark);
      out_ += static_cast<char>(field.id() & 0xFF);
      field.append_text(out_);
      if (!keep_empty && out_.size() == before + 2) out_.resize(before);
      return;
    }
    if (!keep_empty && text_end == text) return;
    at_[0] = static_cast<char>(mark);
    at_[1] = static_cast<char>(field.id() & 0xFF);
    at_ = text_end;
  }

  void flush() {
    out_.append(bytes_, static_cast<std::size_t>(at_ - bytes_));
    at_ = bytes_;
  }

 private:
  char* end() noexcept { return bytes_ + sizeof bytes_; }

  std::string& out_;
  char bytes_[1024];
  char* at_ = bytes_;
};

}  // namespace

void QVMsg::write(const QVMsg& msg, std::string& out) {
  const std::size_t start = out.size();
  try {
    out.reserve(start + 1024);
    FrameBlock block(out);
    block.put(static_cast<char>(frame_start));
    block.put(static_cast<char>(msg.type() & 0xFF));
    for (const RecordField& field : msg.header()) {
      block.put_field(header_field_mark, field, /*keep_empty=*/false);
    }
    for (const Record& record : msg.records()) {
      // A record needs at least one field on the wire; an empty one is left out.
      if (record.empty()) continue;
      if (record.kind() < 0 || record.kind() >= static_cast<int>(record_kind_chars.size())) {
        throw MalformatedMsg();
      }
      block.put(static_cast<char>(record_mark));
      block.put(record_kind_chars[static_cast<std::size_t>(record.kind())]);
      for (const RecordField& field : record) {
        block.put_field(record_field_mark, field, /*keep_empty=*/true);
      }
    }
    block.put(static_cast<char>(frame_end));
    block.flush();
  } catch (...) {
    out.resize(start);
    throw;
  }
}

}  // namespace qv
